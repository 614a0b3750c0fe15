/*
 * Exercises AppRegistry, a store of keys and typed values with a machine scope and a user scope,
 * the user's being kept in a JSON file. Tests work inside a SettingsSandbox, which redirects both
 * scopes to files of its own while it lives, so it has to be built before the store is used and
 * outlive that use. Values get in through the sandbox's setters, through the store's own writes,
 * or as raw bytes put in the user file; results are read back through the store or from the bytes
 * on disk. An AppRegistry whose root is not set works on the user scope.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "platform/registry/AppRegistry.h"
#include "support/SettingsSandbox.h"

namespace {

// The leading backslash makes the path absolute, so it can be opened whatever key the registry
// object has open; without it the name is taken as relative to the open key.
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
const QString Initialization = ProgramKey + QStringLiteral("\\Initialization");
// Has no leading backslash, so it is a relative path: the tests open it on a registry object that
// has no key open yet, where it starts at the root.
const QString LanmanServer = QStringLiteral("System\\CurrentControlSet\\Services\\LanmanServer\\Parameters");

// Gives an empty array for a missing or unopenable file as well as for an empty one, so a
// before-and-after comparison proves little unless the first reading is known to hold something.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How the preferences read a value: the machine scope first, then the user's.
QString ReadMachineThenUser(const QString &key, const QString &name)
{
    // A new registry object per scope keeps a key opened under one root from being carried over to
    // the other.
    for (AppRegistry::Root root : {AppRegistry::LocalMachine, AppRegistry::CurrentUser}) {
        AppRegistry registry;
        registry.SetRoot(root);
        // Has to be the read-only open: the machine scope refuses OpenKey even for a key that
        // exists. A key missing in one scope just passes the search on to the next.
        if (registry.OpenKeyReadOnly(key)) {
            const QString value = registry.ReadString(name);
            // Empty text counts as absent, so a blank machine value does not hide the user's. The
            // caller therefore cannot tell a value stored empty in both scopes from one that is
            // missing.
            if (!value.isEmpty())
                return value;
        }
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. There is no shared fixture: a test builds its own sandbox, so rows and
// tests leave no settings to one another.
class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    // Covers the four cases of the lookup order: HourFormat is in both scopes and the machine's
    // wins, ToolBar is blank for the machine so the user's 2 shows, EmpDisplay is the user's
    // alone, and Missing is in neither.
    void machineValuesWinOverUserValues()
    {
        SettingsSandbox sandbox;
        sandbox.SetMachineValue(Initialization, QStringLiteral("HourFormat"), QStringLiteral("#,##0.00"));
        sandbox.SetMachineValue(Initialization, QStringLiteral("ToolBar"), QString());   // empty = absent
        AppRegistry user;
        QVERIFY(user.OpenKey(Initialization, true));
        user.WriteString(QStringLiteral("HourFormat"), QStringLiteral("0.0"));
        user.WriteString(QStringLiteral("ToolBar"), QStringLiteral("2"));
        user.WriteString(QStringLiteral("EmpDisplay"), QStringLiteral("1"));

        QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("HourFormat")), QStringLiteral("#,##0.00"));
        QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("ToolBar")), QStringLiteral("2"));
        QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("EmpDisplay")), QStringLiteral("1"));
        QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("Missing")), QString());
        // The user's own value is stored, just never read back past the machine's.
        AppRegistry check;
        QVERIFY(check.OpenKeyReadOnly(Initialization));
        QCOMPARE(check.ReadString(QStringLiteral("HourFormat")), QStringLiteral("0.0"));
    }

    // Goes through the refusals twice, first with no machine file at all, then with one holding a
    // value, since a write could do harm by creating the file or by changing it.
    void machineScopeIsNeverWrittenOrCreated()
    {
        SettingsSandbox sandbox;
        AppRegistry machine;
        machine.SetRoot(AppRegistry::LocalMachine);
        // Asking for creation must fail here rather than make the key; the file checks below
        // confirm that the attempt left nothing on disk.
        QVERIFY(!machine.OpenKey(LanmanServer, true));
        QVERIFY(!machine.OpenKey(Initialization, true));
        QVERIFY(!machine.OpenKeyReadOnly(LanmanServer));
        QVERIFY(!machine.DeleteKey(ProgramKey));
        QVERIFY(!QFileInfo::exists(sandbox.MachineFile()));
        // The folder counts too: a refused open that had already made the directory would pass the
        // check on the file alone.
        QVERIFY(!QFileInfo::exists(QFileInfo(sandbox.MachineFile()).absolutePath()));

        // The sandbox plants the value because the registry object cannot write to this scope.
        sandbox.SetMachineValue(Initialization, QStringLiteral("HourFormat"), QStringLiteral("0.00"));
        const QByteArray before = FileBytes(sandbox.MachineFile());
        // Guards the comparison further down: if the file could not be read, both readings would
        // be empty and match.
        QVERIFY(!before.isEmpty());
        QVERIFY(!machine.OpenKey(Initialization, false));   // not even an existing key, for writing
        QVERIFY(machine.OpenKeyReadOnly(Initialization));
        // The key is open at this point, but read-only, so the write raises. The deletions below
        // report their refusal by returning false instead.
        QVERIFY_THROWS_EXCEPTION(ERegistryException,
                                 machine.WriteString(QStringLiteral("HourFormat"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, machine.WriteInteger(QStringLiteral("New"), 1));
        QVERIFY(!machine.DeleteValue(QStringLiteral("HourFormat")));
        QVERIFY(!machine.DeleteKey(Initialization));
        // Comparing bytes rather than values also catches a file that was rewritten with the same
        // contents in another layout.
        QCOMPARE(FileBytes(sandbox.MachineFile()), before);
        // The refused writes and deletions must leave the open key usable and its value readable.
        QCOMPARE(machine.ReadString(QStringLiteral("HourFormat")), QStringLiteral("0.00"));
    }

    void valueTypes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("type");
        QTest::newRow("string") << QVariant(QStringLiteral("No")) << int(AppRegistry::String);
        QTest::newRow("empty string") << QVariant(QString()) << int(AppRegistry::String);
        // The type follows how the value was stored, not what its text looks like: "0" stays a
        // string, while the integer 0 in the next row does not.
        QTest::newRow("text that looks like a number") << QVariant(QStringLiteral("0")) << int(AppRegistry::String);
        QTest::newRow("integer 0") << QVariant(0) << int(AppRegistry::Integer);
        QTest::newRow("negative integer") << QVariant(-7) << int(AppRegistry::Integer);
        // The length is passed because the data holds a zero byte; without it the array would end
        // there and keep one byte instead of three.
        QTest::newRow("binary") << QVariant(QByteArray("\x01\x00\xff", 3)) << int(AppRegistry::Binary);
    }
    // The network check tells an integer stored as text from a real integer; a wrong type must raise
    // rather than read as some number.
    void valueTypes()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, type);
        SettingsSandbox sandbox;
        sandbox.SetMachineValue(LanmanServer, QStringLiteral("EnableOpLocks"), stored);
        AppRegistry registry;
        registry.SetRoot(AppRegistry::LocalMachine);
        QVERIFY(registry.OpenKeyReadOnly(LanmanServer));
        QVERIFY(registry.ValueExists(QStringLiteral("EnableOpLocks")));
        QCOMPARE(int(registry.GetDataType(QStringLiteral("EnableOpLocks"))), type);

        // Runs one read and turns its outcome into text: the exception's message if it raised, an
        // empty string if it returned. That lets the success and failure of the three readers be
        // compared in the same way.
        auto message = [&](auto read) -> QString {
            try {
                read();
            } catch (const ERegistryException &e) {
                return e.Message();
            }
            return {};
        };
        const QString invalid = QStringLiteral("Invalid data type for 'EnableOpLocks'");
        const QString asString = message([&] { registry.ReadString(QStringLiteral("EnableOpLocks")); });
        const QString asInteger = message([&] { registry.ReadInteger(QStringLiteral("EnableOpLocks")); });
        const QString asBinary = message([&] { registry.ReadBinaryData(QStringLiteral("EnableOpLocks")); });
        // Exactly one reader may succeed per row. For "integer 0", asInteger is empty while
        // asString and asBinary both carry the invalid-type message.
        QCOMPARE(asString, type == AppRegistry::String ? QString() : invalid);
        QCOMPARE(asInteger, type == AppRegistry::Integer ? QString() : invalid);
        QCOMPARE(asBinary, type == AppRegistry::Binary ? QString() : invalid);
        // The value is read again only under its own type, because the other two readers would
        // raise here and end the test.
        if (type == AppRegistry::String)
            QCOMPARE(registry.ReadString(QStringLiteral("EnableOpLocks")), stored.toString());
        if (type == AppRegistry::Integer)
            QCOMPARE(registry.ReadInteger(QStringLiteral("EnableOpLocks")), stored.toInt());
        if (type == AppRegistry::Binary)
            QCOMPARE(registry.ReadBinaryData(QStringLiteral("EnableOpLocks")), stored.toByteArray());
    }

    // The readers differ on a missing value: text and binary come back empty, but an integer
    // raises. Zero can be a stored value, so returning it would hide the difference.
    void missingValues()
    {
        SettingsSandbox sandbox;
        AppRegistry registry;
        QVERIFY(registry.OpenKey(Initialization, true));
        QVERIFY(!registry.ValueExists(QStringLiteral("Nothing")));
        QCOMPARE(int(registry.GetDataType(QStringLiteral("Nothing"))), int(AppRegistry::None));
        QCOMPARE(registry.ReadString(QStringLiteral("Nothing")), QString());
        QCOMPARE(registry.ReadBinaryData(QStringLiteral("Nothing")), QByteArray());
        try {
            registry.ReadInteger(QStringLiteral("Nothing"));
            // Reached only if the read returned normally; QFAIL then records the failure and
            // leaves the test.
            QFAIL("a missing integer must raise");
        } catch (const ERegistryException &e) {
            // The wording differs from the wrong-type message, so a value that is missing can be
            // told from one stored with another type.
            QCOMPARE(e.Message(), QStringLiteral("Failed to get data for 'Nothing'"));
        }
    }

    void typesSurviveOnDisk()
    {
        SettingsSandbox sandbox;
        {
            // The writer is gone before the reader is made, so nothing held in that object can
            // supply the values.
            AppRegistry writer;
            QVERIFY(writer.OpenKey(ProgramKey + QStringLiteral("\\State"), true));
            writer.WriteInteger(QStringLiteral("SortOrder"), 3);
            writer.WriteString(QStringLiteral("BalancesSettings"), QStringLiteral("120,80,80"));
            // Starts with a zero byte, so the length must be given; taken as a C string it would
            // be empty.
            writer.WriteBinaryData(QStringLiteral("Blob"), QByteArray("\x00\x01", 2));
        }
        AppRegistry reader;
        QVERIFY(reader.OpenKeyReadOnly(ProgramKey + QStringLiteral("\\State")));
        QCOMPARE(reader.ReadInteger(QStringLiteral("SortOrder")), 3);
        QCOMPARE(reader.ReadString(QStringLiteral("BalancesSettings")), QStringLiteral("120,80,80"));
        QCOMPARE(reader.ReadBinaryData(QStringLiteral("Blob")), QByteArray("\x00\x01", 2));
        // Shows that the default root wrote to the user file, with the value's name readable in
        // it.
        QVERIFY(FileBytes(sandbox.UserFile()).contains("BalancesSettings"));
    }

    // Tries to write in three states: with no key open, with the key open for writing, and with
    // the same key reopened read-only. Only the second may succeed.
    void writesNeedAWritableKey()
    {
        SettingsSandbox sandbox;
        AppRegistry registry;
        try {
            registry.WriteString(QStringLiteral("Orphan"), QStringLiteral("x"));
            QFAIL("writing without an open key must raise");
        } catch (const ERegistryException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Failed to set data for 'Orphan'"));
        }
        QVERIFY(!registry.OpenKeyReadOnly(Initialization));   // does not exist yet
        // With the second argument false, OpenKey does not create a missing key; the same call
        // with true succeeds below.
        QVERIFY(!registry.OpenKey(Initialization, false));
        // Neither the refused write nor the two failed opens may have created the user file.
        QVERIFY(!QFileInfo::exists(sandbox.UserFile()));
        QVERIFY(registry.OpenKey(Initialization, true));
        registry.WriteString(QStringLiteral("FirstTime"), QStringLiteral("N"));
        // Reopening through the same object replaces the writable key, so write access does not
        // linger from the earlier open.
        QVERIFY(registry.OpenKeyReadOnly(Initialization));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.WriteString(QStringLiteral("FirstTime"), QString()));
    }

    // A user file that cannot be read is never overwritten by what the program writes next; the start-up
    // sets it aside once, with a report, and the settings start afresh beside it.
    void unreadableUserFileIsKeptAndSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Stops after a comma with the object still open, as a file cut short would.
        QTest::newRow("syntax error") << QByteArray("{\n  \"Folders/DaysawayDataDir\": \"/srv/leave\",\n");
        // This is valid JSON, so checking for parse errors is not enough: the top level must also
        // be an object.
        QTest::newRow("not a settings object") << QByteArray("[\"/srv/leave\"]");
        // The literal is split because a hex escape takes in all hex digits that follow, and E is
        // one; joined up, it would no longer start with the byte 7f.
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01", 6);
    }
    void unreadableUserFileIsKeptAndSetAside()
    {
        QFETCH(QByteArray, content);
        SettingsSandbox sandbox;
        const QString folders = ProgramKey + QStringLiteral("\\Folders");
        sandbox.SetUserValue(folders, QStringLiteral("Other"), QStringLiteral("x"));   // makes the folder
        QFile file(sandbox.UserFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the buffered bytes, so the registry calls below see the whole content.
        file.close();

        QVERIFY(!AppRegistry::UserFileUnreadableReason().isEmpty());
        AppRegistry registry;
        // Opening fails even with creation asked for: treating the damaged file as empty would let
        // the next write replace it.
        QVERIFY(!registry.OpenKey(folders, true));
        QVERIFY(!registry.DeleteKey(folders));
        QCOMPARE(FileBytes(sandbox.UserFile()), content);

        QString keptAs;
        // The report is for people and the out parameter for the program. The path in the report
        // has native separators, so it is converted before the search, while keptAs is compared as
        // it stands.
        const QString report = AppRegistry::SetAsideUnreadableUserFile(&keptAs);
        const QString aside = sandbox.UserFile() + QStringLiteral(".unreadable");
        QVERIFY2(report.contains(QDir::toNativeSeparators(aside)), qPrintable(report));
        QCOMPARE(keptAs, aside);
        QVERIFY(!QFileInfo::exists(sandbox.UserFile()));
        QCOMPARE(FileBytes(aside), content);
        // The file has been moved away, so a second call finds nothing to set aside and gives an
        // empty report. The out parameter may be left out.
        QCOMPARE(AppRegistry::SetAsideUnreadableUserFile(), QString());   // reported once

        // The registry object that was refused earlier works again once the file is out of the
        // way; it need not be rebuilt.
        QVERIFY(registry.OpenKey(folders, true));
        registry.WriteString(QStringLiteral("DaysawayDataDir"), QStringLiteral("/home/leave"));
        QCOMPARE(registry.ReadString(QStringLiteral("DaysawayDataDir")), QStringLiteral("/home/leave"));
        // Starting afresh must not touch the copy that was set aside.
        QCOMPARE(FileBytes(aside), content);
    }

    // Saving one setting writes only that value: every other value stays as it was written, one this
    // program cannot read included, and a key that holds a value carries no empty marker.
    void writesKeepWhatTheyDidNotChange()
    {
        SettingsSandbox sandbox;
        sandbox.SetUserValue(Initialization, QStringLiteral("Seed"), QStringLiteral("x"));   // makes the folder
        // Spellings that parsing and writing out again could alter: 1.50 could become 1.5, the
        // escapes could be resolved, and the spacing and mixed-case hex could be normalised. "zz"
        // is not hex, so that entry cannot be read as binary.
        const QByteArray kept[] = {"{\"binary\":\"zz\"}", "true", "1.50", "[1, \"two\", {\"x\": null}]",
                                   "\"caf\\u00e9 \\/ x\"", "7", "{ \"binary\" : \"0A0b\" }"};
        // Names in the file leave out the program key: a value is stored under its sub-key, a
        // slash and its own name. The last entry, named with a dot, is the mark of an empty key,
        // placed here although the key already holds Name.
        const QByteArray original = "{\"Folders/TempDataDir\": " + kept[0] + ",\n \"Folders/Flag\": " + kept[1]
                                    + ",\n \"Folders/Ratio\": " + kept[2] + ",\n \"Folders/List\": " + kept[3]
                                    + ",\n \"Initialization/Name\": " + kept[4] + ",\n \"State/Count\": " + kept[5]
                                    + ",\n \"State/Blob\": " + kept[6] + ",\n \"Initialization/.\": \"\"}\n";
        QFile file(sandbox.UserFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        file.close();

        AppRegistry registry;
        QVERIFY(registry.OpenKey(Initialization, true));
        // Reading resolves the escapes, yet the file must keep them as they were spelled.
        QCOMPARE(registry.ReadString(QStringLiteral("Name")), QStringLiteral("caf\u00e9 / x"));
        registry.WriteString(QStringLiteral("FirstTime"), QStringLiteral("N"));

        const QByteArray written = FileBytes(sandbox.UserFile());
        // Looks for the original spelling of the values, not just for equal ones.
        for (const QByteArray &text : kept)
            QVERIFY2(written.contains(text), written.constData());
        const QJsonObject object = QJsonDocument::fromJson(written).object();
        QCOMPARE(object.value(QStringLiteral("Initialization/FirstTime")).toString(), QStringLiteral("N"));
        QVERIFY2(!object.contains(QStringLiteral("Initialization/.")), written.constData());
        // The file began with eight entries, the seven kept values and the mark. Writing FirstTime
        // adds one and drops the mark, so the total is eight again.
        QCOMPARE(object.size(), 8);
        QVERIFY(registry.OpenKeyReadOnly(ProgramKey + QStringLiteral("\\State")));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Count")), 7);
        // The spaced, mixed-case entry is readable binary: 0A0b gives the two bytes 0a and 0b.
        QCOMPARE(registry.ReadBinaryData(QStringLiteral("Blob")), QByteArray("\x0a\x0b"));

        // A value the program writes is written anew; the others still stay as they were.
        QVERIFY(registry.OpenKey(Initialization, false));
        registry.WriteString(QStringLiteral("Name"), QStringLiteral("Plain"));
        const QByteArray rewritten = FileBytes(sandbox.UserFile());
        // The old spelling has to disappear; if it were still there, the new value would have been
        // added beside it.
        QVERIFY(!rewritten.contains(kept[4]));
        QCOMPARE(QJsonDocument::fromJson(rewritten).object().value(QStringLiteral("Initialization/Name")).toString(),
                 QStringLiteral("Plain"));
        // Leaves out kept[4], the value just replaced.
        for (const QByteArray &text : {kept[0], kept[1], kept[2], kept[3], kept[5], kept[6]})
            QVERIFY2(rewritten.contains(text), rewritten.constData());
    }

    // A key is marked only while it holds nothing: opening and writing a key leaves no empty name, and
    // the mark comes back only when the last value goes.
    void writtenKeysCarryNoMarker()
    {
        SettingsSandbox sandbox;
        // The first run creates the key; the second opens one that already holds a value, where
        // asking for creation must not bring the mark back.
        for (int run = 0; run < 2; ++run) {
            AppRegistry registry;
            QVERIFY(registry.OpenKey(Initialization, true));
            registry.WriteString(QStringLiteral("AutoCreateDatabase"), QStringLiteral("N"));
        }
        // Comparing the full list of names shows that no mark is stored beside the value.
        QCOMPARE(QJsonDocument::fromJson(FileBytes(sandbox.UserFile())).object().keys(),
                 QStringList(QStringLiteral("Initialization/AutoCreateDatabase")));
        AppRegistry registry;
        QVERIFY(registry.OpenKey(Initialization, false));
        QVERIFY(registry.DeleteValue(QStringLiteral("AutoCreateDatabase")));
        // With its last value deleted, the key still has to exist, which is what the mark is for.
        QVERIFY(registry.KeyExists(Initialization));
        registry.WriteString(QStringLiteral("FirstTime"), QStringLiteral("N"));
        // The next write takes the mark away again, leaving the new value's name alone.
        QCOMPARE(QJsonDocument::fromJson(FileBytes(sandbox.UserFile())).object().keys(),
                 QStringList(QStringLiteral("Initialization/FirstTime")));
    }

    // What the start can still learn from a file it set aside: a string value that stands whole.
    void stringInADamagedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("found");
        // The closing quote is there, so the value is whole although the file breaks off in the
        // next name.
        QTest::newRow("cut off after it") << QByteArray("{\n  \"Folders/DaysawayDataDir\": \"/srv/leave\",\n  \"Folders/Te")
                                          << QStringLiteral("/srv/leave");
        // An escaped quote does not end the string, escapes are resolved, and neither the space
        // before the colon nor the extra brace at the end gets in the way.
        QTest::newRow("escapes") << QByteArray("{\"Folders/DaysawayDataDir\" : \"/srv/caf\\u00e9 \\\"x\\\"\"}}")
                                 << QStringLiteral("/srv/caf\u00e9 \"x\"");
        // For a repeated name the later value counts.
        QTest::newRow("the last of two") << QByteArray("{\"Folders/DaysawayDataDir\": \"/a\", \"Folders/DaysawayDataDir\": \"/b\"")
                                         << QStringLiteral("/b");
        // Without a closing quote the text may be incomplete: /srv/lea would name a different
        // folder, so nothing is returned.
        QTest::newRow("cut off inside it") << QByteArray("{\"Folders/DaysawayDataDir\": \"/srv/lea") << QString();
        QTest::newRow("not a string") << QByteArray("{\"Folders/DaysawayDataDir\": 12,") << QString();
        // The group must match as well as the value's name.
        QTest::newRow("another group") << QByteArray("{\"State/DaysawayDataDir\": \"/x\",") << QString();
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\0\0", 8) << QString();
    }
    void stringInADamagedFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, found);
        SettingsSandbox sandbox;
        // An ordinary path in the sandbox, not the user file: the function is told which file to
        // search.
        const QString path = sandbox.Path() + QStringLiteral("/damaged.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(AppRegistry::StringInDamagedFile(path, ProgramKey + QStringLiteral("\\Folders"),
                                                  QStringLiteral("DaysawayDataDir")),
                 found);
    }

    // Covers both cases with nothing to set aside, no user file and a readable one. The report is
    // empty in each, and the readable file keeps its bytes.
    void readableUserFileIsLeftAlone()
    {
        SettingsSandbox sandbox;
        QCOMPARE(AppRegistry::SetAsideUnreadableUserFile(), QString());   // none yet
        sandbox.SetUserValue(Initialization, QStringLiteral("FirstTime"), QStringLiteral("N"));
        const QByteArray before = FileBytes(sandbox.UserFile());
        QCOMPARE(AppRegistry::UserFileUnreadableReason(), QString());
        QCOMPARE(AppRegistry::SetAsideUnreadableUserFile(), QString());
        QCOMPARE(FileBytes(sandbox.UserFile()), before);
    }

    void keysAndPaths()
    {
        SettingsSandbox sandbox;
        AppRegistry registry;
        QVERIFY(registry.OpenKey(ProgramKey, true));
        QVERIFY(registry.OpenKey(QStringLiteral("Folders"), true));   // relative to the open key
        // The current path is reported without the leading backslash, even though the key was
        // reached from an absolute one.
        QCOMPARE(registry.CurrentPath(), QStringLiteral("Software\\Quellmark\\Daysaway 2\\Folders"));
        QVERIFY(registry.KeyExists(QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders")));
        QVERIFY(registry.GetValueNames().isEmpty());   // created empty, and it exists
        registry.WriteString(QStringLiteral("DaysawayDataDir"), QStringLiteral("/srv/daysaway"));
        registry.WriteString(QStringLiteral("TempDataDir"), QStringLiteral("/tmp/x"));
        QCOMPARE(registry.GetValueNames(), QStringList({QStringLiteral("DaysawayDataDir"),
                                                        QStringLiteral("TempDataDir")}));
        QVERIFY(registry.DeleteValue(QStringLiteral("TempDataDir")));
        // A second deletion finds nothing and returns false, so the result tells whether a value
        // was really removed.
        QVERIFY(!registry.DeleteValue(QStringLiteral("TempDataDir")));
        QVERIFY(registry.DeleteValue(QStringLiteral("DaysawayDataDir")));
        QVERIFY(registry.KeyExists(ProgramKey + QStringLiteral("\\Folders")));   // the key outlives its values

        // A key written by the program is the group of the same name in the settings.
        QVERIFY(registry.OpenKey(ProgramKey + QStringLiteral("\\State\\Sub"), true));
        registry.WriteString(QStringLiteral("V"), QStringLiteral("1"));
        QVERIFY(registry.OpenKeyReadOnly(ProgramKey));
        // Lists direct children: State appears though only its sub-key Sub was opened, Sub itself
        // does not, and Folders is there with no values left.
        QCOMPARE(registry.GetKeyNames(), QStringList({QStringLiteral("Folders"), QStringLiteral("State")}));
        // The parent of the program key counts as existing too, though it was never opened by
        // itself.
        QVERIFY(registry.KeyExists(QStringLiteral("\\Software\\Quellmark")));

        // Deleting a key takes its values and sub-keys; a missing key cannot be deleted.
        QVERIFY(registry.DeleteKey(ProgramKey + QStringLiteral("\\State")));
        // Checks the sub-key, since removing just State's own values would leave it behind.
        QVERIFY(!registry.KeyExists(ProgramKey + QStringLiteral("\\State\\Sub")));
        QVERIFY(!registry.DeleteKey(ProgramKey + QStringLiteral("\\State")));
        // Deleting State must not reach its sibling.
        QVERIFY(registry.KeyExists(ProgramKey + QStringLiteral("\\Folders")));
    }

    // Stores one value outside the program key and one beneath it in the same scope, then checks
    // that neither shows up when the other's key is listed.
    void keysOutsideTheProgramKeyStayApart()
    {
        SettingsSandbox sandbox;
        sandbox.SetMachineValue(LanmanServer, QStringLiteral("CachedOpenLimit"), 0);
        sandbox.SetMachineValue(Initialization, QStringLiteral("HourFormat"), QStringLiteral("0.0"));
        AppRegistry registry;
        registry.SetRoot(AppRegistry::LocalMachine);
        QVERIFY(registry.OpenKeyReadOnly(LanmanServer));
        QCOMPARE(registry.GetValueNames(), QStringList(QStringLiteral("CachedOpenLimit")));
        QCOMPARE(registry.ReadInteger(QStringLiteral("CachedOpenLimit")), 0);
        // Absolute on purpose, as LanmanServer is now the open key. Its sibling was not stored, so
        // sharing a parent with an existing key is not enough to open it.
        QVERIFY(!registry.OpenKeyReadOnly(QStringLiteral("\\System\\CurrentControlSet\\Services\\NetWareWorkstation")));
        QVERIFY(registry.OpenKeyReadOnly(ProgramKey));
        QCOMPARE(registry.GetKeyNames(), QStringList(QStringLiteral("Initialization")));
    }

    void sandboxesIsolateTests()
    {
        // Taken before any sandbox exists, so the end of the test can check that the original file
        // names are back.
        const QString outsideUser = AppRegistry::UserFileName();
        const QString outsideMachine = AppRegistry::MachineFileName();
        QString firstFile;
        {
            SettingsSandbox first;
            firstFile = first.UserFile();
            QVERIFY(firstFile.startsWith(first.Path()));
            QVERIFY(first.MachineFile().startsWith(first.Path()));
            QVERIFY(first.MachineFile() != first.UserFile());
            first.SetUserValue(Initialization, QStringLiteral("FirstTime"), QStringLiteral("N"));
            QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("FirstTime")), QStringLiteral("N"));
            {
                // An inner sandbox hides the outer one's settings instead of adding to them.
                SettingsSandbox nested;
                QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("FirstTime")), QString());
            }
            // When the inner one ends, the outer one's file is current again, not the original:
            // sandboxes nest, so they must end in the reverse order of their creation.
            QCOMPARE(AppRegistry::UserFileName(), firstFile);
        }
        // A sandbox takes its files with it when it ends.
        QVERIFY(!QFileInfo::exists(firstFile));
        QCOMPARE(AppRegistry::UserFileName(), outsideUser);
        QCOMPARE(AppRegistry::MachineFileName(), outsideMachine);
        // A new sandbox starts empty, although the first one had stored the same value.
        SettingsSandbox second;
        QCOMPARE(ReadMachineThenUser(Initialization, QStringLiteral("FirstTime")), QString());
    }
};

// Sets up an application object without a GUI, so the tests need no display. The generated file
// included next is needed because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_Registry.moc"
