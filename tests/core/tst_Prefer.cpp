// Preferences: where each one is read from, its default, how it is saved back, and the settings globals.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/settings/TPrefer.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/registry/AppRegistry.h"
#include "support/MessageRecorder.h"
#include "support/FileHold.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "core/settings/AppSettings.h"

namespace {
const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
const QString StateKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\State");
const QString User = QStringLiteral("TestUser");
} // namespace

// The tests share one test database, emptied before each of them. A test plants raw values with
// SetRow, SetUserValue or SetMachineValue, runs the preference classes or LoadSettings and
// SaveSettings over them, then reads the result back with Row and UserValue. Those two helpers
// query the table and the registry directly, so a mistake in the preference classes cannot hide
// itself.
class TestPrefer : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;
    // Holds the lookup that initTestCase replaces, so that cleanupTestCase can put it back.
    DefaultPrinterLookup m_previousLookup;

    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }
    // The row's value, "<absent>" without a row; "|" + holder when asked.
    QString Row(const QString &key, bool withHolder = false)
    {
        db::Query query(m_db.DataMod().DaysawayDB);
        query.AddLine(QStringLiteral("SELECT PreferValue, LockedBy FROM Prefer WHERE PreferID = :K"));
        query.SetParam(QStringLiteral("K"), key);
        query.Open();
        if (query.IsEmpty())
            return QStringLiteral("<absent>");
        // A row without a holder reads as an empty LockedBy, so "1|" means value 1 and unlocked,
        // while "2|Other" means value 2 held by Other. An empty stored value comes back as "",
        // which keeps it apart from "<absent>".
        return query.AsString(QStringLiteral("PreferValue"))
               + (withHolder ? QLatin1Char('|') + query.AsString(QStringLiteral("LockedBy")) : QString());
    }
    // Plants a row behind the preference classes' back. An empty value or holder is passed as an
    // invalid QVariant instead of empty text, so leaving out the holder gives an unlocked row.
    void SetRow(const QString &key, const QString &value, const QString &holder = QString())
    {
        Exec(QStringLiteral("INSERT OR REPLACE INTO Prefer (PreferID, PreferValue, LockedBy) VALUES (:K, :V, :H)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("V"), value.isEmpty() ? QVariant() : value},
              {QStringLiteral("H"), holder.isEmpty() ? QVariant() : holder}});
    }
    // Looks in the CurrentUser root alone, so a machine-wide value does not show up here. A
    // missing key and a missing value both give "<absent>"; a value that exists but is empty gives
    // "".
    QString UserValue(const QString &key, const QString &name)
    {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        if (!registry.OpenKeyReadOnly(key))
            return QStringLiteral("<absent>");
        return registry.ValueExists(name) ? registry.ReadString(name) : QStringLiteral("<absent>");
    }
    // Clears the places a preference can be read from: the machine file as a whole, the two user
    // keys and the Prefer table. The settings globals keep what the previous test left in them, so
    // a test that depends on a global's starting value has to set it itself.
    void Reset()
    {
        QFile::remove(AppRegistry::MachineFileName());
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        registry.DeleteKey(InitKey);
        registry.DeleteKey(StateKey);
        Exec(QStringLiteral("DELETE FROM Prefer"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.Open());
        CurrentUserName = User;
        // A fixed printer name makes the results independent of the printers installed where the
        // tests run. loadSettingsFillsGlobals expects exactly this name.
        m_previousLookup = SetDefaultPrinterLookup([]() { return std::optional<QString>(QStringLiteral("Office")); });
    }
    void cleanupTestCase() { SetDefaultPrinterLookup(m_previousLookup); }
    void init() { Reset(); }

    // Where a preference comes from, what it defaults to, and what SaveAll writes back where.
    void loadAndSaveBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("machine");   // "" = absent
        QTest::addColumn<QString>("user");      // "<absent>" = absent
        QTest::addColumn<QString>("row");       // "<absent>" = no row
        QTest::addColumn<QString>("recordTime");// RecordTime row, "<absent>" = none
        QTest::addColumn<QString>("value");
        // True where the value is a default rather than something read from a store. A default
        // therefore counts as a pending change, and SaveAll writes it out.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("savedUser");
        QTest::addColumn<QString>("savedRow");
        const QString absent = QStringLiteral("<absent>");
        QTest::newRow("registry default") << "HourFormat" << "" << absent << absent << absent << "#,##0.0" << true << "#,##0.0" << absent;
        QTest::newRow("user value") << "HourFormat" << "" << "0.00" << absent << absent << "0.00" << false << "0.00" << absent;
        // The machine's 0.0 is the value in effect, but it is not modified, so saving leaves the
        // user's own 0.00 in place instead of copying 0.0 over it.
        QTest::newRow("machine before user") << "HourFormat" << "0.0" << "0.00" << absent << absent << "0.0" << false << "0.00" << absent;
        // A value read from the machine does not create a user value when it is saved.
        QTest::newRow("machine only") << "ToolBar" << "1" << absent << absent << absent << "1" << false << absent << absent;
        // In the registry an empty text counts as missing, so the default 0 applies and is written
        // back. The table behaves differently, as the empty EmpDaysPast row below shows.
        QTest::newRow("empty user value is absent") << "EmpDisplay" << "" << "" << absent << absent << "0" << true << "0" << absent;
        QTest::newRow("table default") << "AdminSecLevel" << "" << absent << absent << absent << "2047" << true << absent << "2047";
        QTest::newRow("table row") << "EmpSecLevel" << "" << absent << "5" << absent << "5" << false << absent << "5";
        // A row that exists with an empty value is a real answer: no default replaces it and it is
        // not marked modified.
        QTest::newRow("empty table value stays") << "EmpDaysPast" << "" << absent << "" << absent << "" << false << absent << "";
        QTest::newRow("hours by default") << "DefaultHours" << "" << absent << absent << absent << "8" << true << "8" << absent;
        // The default of DefaultHours depends on another preference: with RecordTime at 1 it is 1,
        // without a RecordTime row it is 8.
        QTest::newRow("hours when recording days") << "DefaultHours" << "" << absent << absent << "1" << "1" << true << "1" << absent;
        // A stored 7.5 wins even while RecordTime is 1; that dependency affects the default alone.
        QTest::newRow("hours set") << "DefaultHours" << "" << "7.5" << absent << "1" << "7.5" << false << "7.5" << absent;
        QTest::newRow("table row month") << "UserMonth" << "" << absent << "4" << absent << "4" << false << absent << "4";
        // The expected text is built from ScreenDPI at run time, because the default follows the
        // resolution of the screen in use.
        QTest::newRow("screen resolution default") << "FontSettings" << "" << absent << absent << absent
                                                   << QString::number(ScreenDPI) << true << QString::number(ScreenDPI) << absent;
    }
    void loadAndSaveBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, machine);
        QFETCH(QString, user);
        QFETCH(QString, row);
        QFETCH(QString, recordTime);
        QFETCH(QString, value);
        QFETCH(bool, modified);
        QFETCH(QString, savedUser);
        QFETCH(QString, savedRow);
        if (!machine.isEmpty())
            m_db.Settings().SetMachineValue(InitKey, key, machine);
        if (user != QLatin1String("<absent>"))
            m_db.Settings().SetUserValue(InitKey, key, user);
        if (row != QLatin1String("<absent>"))
            SetRow(key, row);
        if (recordTime != QLatin1String("<absent>"))
            SetRow(QStringLiteral("RecordTime"), recordTime);

        TPreferenceListClass list;
        QVERIFY(list.LoadAll());
        // LoadAll has to produce an entry for every global key, including those for which nothing
        // is stored.
        QCOMPARE(list.Keys(), TPreferenceListClass::GlobalKeys());
        QCOMPARE(list.GetValue(key), value);
        QCOMPARE(list.Item(key)->Modified(), modified);

        // Created after LoadAll, so the zero count below speaks for the lock, save and unlock
        // steps.
        MessageRecorder messages;
        // The order matters: the rows are locked under the user's name, written, then released.
        // The last check of this test would find a holder after the "|" if the release had not
        // worked.
        QVERIFY(list.LockAll(User));
        QVERIFY(list.SaveAll());
        QVERIFY(list.UnlockAll(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(UserValue(InitKey, key), savedUser);
        QCOMPARE(Row(key), savedRow);
        if (savedRow != QLatin1String("<absent>"))
            QCOMPARE(Row(key, true), savedRow + QLatin1Char('|'));   // unlocked again
    }

    // The user's own change is stored but the machine-wide value keeps winning.
    void machineValueCannotBeChangedByUser()
    {
        m_db.Settings().SetMachineValue(InitKey, QStringLiteral("HourFormat"), QStringLiteral("0.0"));
        TPreferenceListClass list;
        list.LoadAll();
        QVERIFY(list.SetValue(QStringLiteral("HourFormat"), QStringLiteral("#.##")));
        QVERIFY(list.Item(QStringLiteral("HourFormat"))->Modified());
        // LockAll is not called first here, and the save must still succeed, although the list
        // also holds table defaults waiting to be written.
        QVERIFY(list.SaveAll());
        QCOMPARE(UserValue(InitKey, QStringLiteral("HourFormat")), QStringLiteral("#.##"));
        // Loading again is the point of the test: the user store now holds "#.##", yet the
        // machine's 0.0 is what comes out.
        list.LoadAll();
        QCOMPARE(list.GetValue(QStringLiteral("HourFormat")), QStringLiteral("0.0"));
    }

    // Each row stores one preference text and names the one global it must end up in, so a failure
    // points at a single conversion.
    void loadSettingsFillsGlobals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("global");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("all employees") << "EmpDisplay" << "0" << "EmpDisplayMode" << QVariant(0);
        QTest::newRow("current employees") << "EmpDisplay" << "1" << "EmpDisplayMode" << QVariant(1);
        // Texts 0 and 1 have their own modes; "x" is neither and lands on 2 without an error.
        QTest::newRow("other display is former") << "EmpDisplay" << "x" << "EmpDisplayMode" << QVariant(2);
        // The stored text runs opposite to the global: "0" turns ButtonBorders on and "1" turns it
        // off. Saving has to invert it again, which saveSettingsWritesGlobalsBack checks.
        QTest::newRow("borders when 0") << "ShowButtonBorder" << "0" << "ButtonBorders" << QVariant(true);
        QTest::newRow("flat otherwise") << "ShowButtonBorder" << "1" << "ButtonBorders" << QVariant(false);
        QTest::newRow("tool bar 2") << "ToolBar" << "2" << "ToolBarStyle" << QVariant(2);
        // 7 is not kept as it is; it becomes style 3.
        QTest::newRow("tool bar other is 3") << "ToolBar" << "7" << "ToolBarStyle" << QVariant(3);
        QTest::newRow("days") << "RecordTime" << "1" << "RecordInDays" << QVariant(true);
        // No DefaultHours is stored in this row or the next, so the amount comes from its default:
        // 1 when recording days, 8 when recording hours.
        QTest::newRow("default amount in days") << "RecordTime" << "1" << "DefaultAmount" << QVariant(1.0f);
        QTest::newRow("default amount in hours") << "RecordTime" << "0" << "DefaultAmount" << QVariant(8.0f);
        QTest::newRow("amount text") << "DefaultHours" << "7.25" << "DefaultAmount" << QVariant(7.25f);
        // "abc" is no number, so the amount becomes 8, the same as with nothing stored.
        QTest::newRow("unreadable amount falls back") << "DefaultHours" << "abc" << "DefaultAmount" << QVariant(8.0f);
        QTest::newRow("admin rights") << "AdminSecLevel" << "1023" << "AdminRights" << QVariant(1023);
        // An unreadable security level ends as the fallback 23, not as 0.
        QTest::newRow("unreadable rights fall back") << "ManagerSecLevel" << "x" << "ManagerRights" << QVariant(23);
        QTest::newRow("year month") << "UserMonth" << "7" << "UserYearMonth" << QVariant(7);
        QTest::newRow("year day") << "UserDay" << "15" << "UserYearDay" << QVariant(15);
        QTest::newRow("hour format") << "HourFormat" << "0.00" << "HourDisplayFormat" << QVariant(QStringLiteral("0.00"));
        QTest::newRow("landscape") << "Printer" << "1" << "PrinterLandscape" << QVariant(true);
    }
    void loadSettingsFillsGlobals()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, global);
        QFETCH(QVariant, expected);
        // Place 2 is the shared table, the same number that SetPreferType(2) selects in the tests
        // further down. Other keys go to the user's registry, so each text is planted where
        // LoadSettings looks for it.
        if (TPreferenceListClass::GlobalPlace(key) == 2)
            SetRow(key, text);
        else
            m_db.Settings().SetUserValue(InitKey, key, text);
        // A load can leave PrinterLandscape untouched, as noPrinterLeavesOrientationAlone shows.
        // Without this line a true left by an earlier test could make the landscape row pass by
        // accident.
        PrinterLandscape = false;
        LoadSettings();
        // The hash copies the globals at this moment, so it has to be built after LoadSettings.
        const QHash<QString, QVariant> globals = {
            {QStringLiteral("EmpDisplayMode"), EmpDisplayMode}, {QStringLiteral("ButtonBorders"), ButtonBorders},
            {QStringLiteral("ToolBarStyle"), ToolBarStyle},     {QStringLiteral("RecordInDays"), RecordInDays},
            {QStringLiteral("DefaultAmount"), DefaultAmount},   {QStringLiteral("AdminRights"), AdminRights},
            {QStringLiteral("ManagerRights"), ManagerRights},   {QStringLiteral("UserYearMonth"), UserYearMonth},
            {QStringLiteral("UserYearDay"), UserYearDay},       {QStringLiteral("HourDisplayFormat"), HourDisplayFormat},
            {QStringLiteral("PrinterLandscape"), PrinterLandscape},
        };
        // A misspelt name in the data table yields an invalid QVariant here and fails the
        // comparison instead of passing unnoticed.
        QCOMPARE(globals.value(global), expected);
        QVERIFY(!NoPrinter);
        QCOMPARE(PrinterName, QStringLiteral("Office"));
    }

    void saveSettingsWritesGlobalsBack()
    {
        // Loading from the emptied stores first gives every setting that is not assigned below its
        // default, so the rows expected at the end are predictable.
        LoadSettings();
        HourDisplayFormat = QStringLiteral("0.000");
        EmpDisplayMode = 1;
        RecordInDays = true;
        // 0.1 has no exact float representation; widened to double it reads 0.10000000149. The
        // saved text must still be the short "0.1".
        DefaultAmount = 0.1f;
        ButtonBorders = true;
        ToolBarStyle = 0;
        UserYearMonth = 4;
        AdminRights = 99;
        PrinterLandscape = true;
        StartupStateProvider = []() { return QStringLiteral("10,20,800,600"); };
        // The result is kept and the provider cleared before QVERIFY, because a failing QVERIFY
        // returns at once and would leave the provider active for later tests.
        const bool saved = SaveSettings();
        StartupStateProvider = nullptr;
        QVERIFY(saved);
        QCOMPARE(UserValue(InitKey, QStringLiteral("HourFormat")), QStringLiteral("0.000"));
        QCOMPARE(UserValue(InitKey, QStringLiteral("EmpDisplay")), QStringLiteral("1"));
        QCOMPARE(UserValue(InitKey, QStringLiteral("DefaultHours")), QStringLiteral("0.1"));
        // ButtonBorders is true, so the inverted text "0" is stored.
        QCOMPARE(UserValue(InitKey, QStringLiteral("ShowButtonBorder")), QStringLiteral("0"));
        QCOMPARE(UserValue(InitKey, QStringLiteral("ToolBar")), QStringLiteral("0"));
        QCOMPARE(UserValue(InitKey, QStringLiteral("Printer")), QStringLiteral("1"));
        QCOMPARE(UserValue(InitKey, QStringLiteral("StartupState")), QStringLiteral("10,20,800,600"));
        QCOMPARE(UserValue(InitKey, QStringLiteral("FontSettings")), QString::number(ScreenDPI));
        QCOMPARE(Row(QStringLiteral("RecordTime"), true), QStringLiteral("1|"));
        QCOMPARE(Row(QStringLiteral("UserMonth"), true), QStringLiteral("4|"));
        QCOMPARE(Row(QStringLiteral("AdminSecLevel"), true), QStringLiteral("99|"));
        // EmpSecLevel was not changed by the test. It had no row, so its default 3 is written too,
        // and the row is left unlocked like the others.
        QCOMPARE(Row(QStringLiteral("EmpSecLevel"), true), QStringLiteral("3|"));
    }

    // Another copy holds one shared row: nothing at all is saved, and the held row keeps its holder.
    void saveSettingsSkippedWhileRowHeld()
    {
        SetRow(QStringLiteral("UserMonth"), QStringLiteral("2"), QStringLiteral("Other"));
        LoadSettings();
        UserYearMonth = 9;
        AdminRights = 5;
        HourDisplayFormat = QStringLiteral("0");
        MessageRecorder messages;
        QVERIFY(!SaveSettings());
        // One message for the whole save, although three settings were changed.
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record lock error"));
        QCOMPARE(messages.Last().helpContext, 7100);
        QCOMPARE(Row(QStringLiteral("UserMonth"), true), QStringLiteral("2|Other"));
        // RecordTime had no row before and has none now: even rows that nobody holds stay
        // unwritten once a single lock is refused.
        QCOMPARE(Row(QStringLiteral("RecordTime"), true), QStringLiteral("<absent>"));
        // The registry part is held back as well, so the user's settings and the shared ones
        // cannot drift apart after a refused save.
        QCOMPARE(UserValue(InitKey, QStringLiteral("HourFormat")), QStringLiteral("<absent>"));
    }

    // A shared row that cannot be read is no absent row: the failure is reported, the run goes on with
    // the defaults, and the save at the close writes none of them over the organisation's values.
    void unreadableRowsAreReportedAndNeverOverwritten()
    {
        // The planted values differ from the defaults, for instance month 4 against 1 and level
        // 1023 against 2047, so a default written over one of them would be noticed.
        SetRow(QStringLiteral("RecordTime"), QStringLiteral("1"));
        SetRow(QStringLiteral("UserMonth"), QStringLiteral("4"));
        SetRow(QStringLiteral("UserDay"), QStringLiteral("15"));
        SetRow(QStringLiteral("AdminSecLevel"), QStringLiteral("1023"));
        MessageRecorder messages;
        {
            // The hold lasts for this block alone, which limits the read failure to LoadSettings.
            // The file is free again for the checks and the save below.
            FileHold hold(m_db.Folder(), m_db.DataMod());
            LoadSettings();
        }
        // Several rows fail, but the user sees one message, and its text lists the affected keys
        // together.
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Preference read error"));
        QVERIFY(messages.Last().content.contains(QStringLiteral("RecordTime, EmpDaysPast, UserMonth, UserDay")));
        QCOMPARE(UserYearMonth, 1);
        QVERIFY(!RecordInDays);

        // A value the user really changes is still saved; the rest stay as stored.
        EmpDaysPastCount = 30;
        QVERIFY(SaveSettings());
        QCOMPARE(Row(QStringLiteral("RecordTime"), true), QStringLiteral("1|"));
        QCOMPARE(Row(QStringLiteral("UserMonth"), true), QStringLiteral("4|"));
        QCOMPARE(Row(QStringLiteral("UserDay"), true), QStringLiteral("15|"));
        QCOMPARE(Row(QStringLiteral("AdminSecLevel"), true), QStringLiteral("1023|"));
        // This key had no row, and still none is created. With a readable table its default would
        // have been saved; after a failed read the program cannot tell absent from unreadable, so
        // it writes nothing.
        QCOMPARE(Row(QStringLiteral("ManagerSecLevel"), true), QStringLiteral("<absent>"));
        QCOMPARE(Row(QStringLiteral("EmpDaysPast"), true), QStringLiteral("30|"));
        // Still the single message from the load: the save skips the unread values without a
        // further report.
        QCOMPARE(messages.Count(), 1);

        // The next start reads them all again.
        LoadSettings();
        QCOMPARE(UserYearMonth, 4);
        QVERIFY(RecordInDays);
    }

    // A save that cannot get through another copy's hold says so and loses nothing: the value stays
    // pending and is written once the file is free.
    void saveBlockedByAnotherCopyKeepsTheValue()
    {
        SetRow(QStringLiteral("Organization"), QStringLiteral("Old name"));
        TPreferenceRecClass pref;
        // Type 2 places the preference in the shared table; registryPreferenceDelete sets no type
        // and works on the registry.
        pref.SetPreferType(2);
        pref.SetKey(QStringLiteral("Organization"));
        QVERIFY(pref.Load());
        // The lock is taken while the file is still free, so the row already carries TestUser as
        // holder when the save is blocked.
        QVERIFY(pref.Lock(User));
        pref.SetPreferValue(QStringLiteral("New name"));
        MessageRecorder messages;
        {
            FileHold hold(m_db.Folder(), m_db.DataMod());
            QVERIFY(!pref.Save(User));
        }
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record save error"));
        QVERIFY(messages.Last().content.contains(QStringLiteral("in use by another user")));
        QVERIFY(pref.Modified());
        QCOMPARE(pref.PreferValue(), QStringLiteral("New name"));
        // The blocked save changed neither the value nor the lock, so the user still holds the row
        // for the retry.
        QCOMPARE(Row(QStringLiteral("Organization"), true), QStringLiteral("Old name|") + User);
        // The table must be back in browse state; a half-finished edit left open on it would get
        // in the way of the next operation.
        QCOMPARE(m_db.DataMod().tblPreferences.State(), db::Dataset::DatasetState::Browse);
        // The same object is saved again without setting the value anew. Success writes the
        // pending text and releases the lock in one go.
        QVERIFY2(pref.Save(User), qPrintable(messages.Last().content));
        QCOMPARE(Row(QStringLiteral("Organization"), true), QStringLiteral("New name|"));
    }

    // An engine error inside a caller's write transaction waits until that transaction has ended: no other
    // copy is kept out of the file while the box is open.
    void saveErrorInsideCallersTransactionWaitsForItsEnd()
    {
        const QString schema = m_db.DataMod().DaysawayDB.QuotedSchema();
        // The trigger makes the engine itself refuse the insert with the text "refused", a failure
        // that has nothing to do with locks or a busy file.
        Exec(QStringLiteral("CREATE TRIGGER %1.RefusePrefer BEFORE INSERT ON Prefer BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(schema));
        TPreferenceRecClass pref;
        pref.SetPreferType(2);
        pref.SetKey(QStringLiteral("Organization"));
        pref.SetPreferValue(QStringLiteral("New name"));
        MessageRecorder messages;
        messages.WatchTransaction(m_db.DataMod().DaysawayDB);
        {
            // Stands for a caller that has its own write transaction open around the save. The
            // guard ends it when the block is left.
            db::TransactionGuard callers{&m_db.DataMod().DaysawayDB};
            QVERIFY(!pref.Save(User));
            // Save has already returned false, but its message is still being held back at this
            // point.
            QCOMPARE(messages.Count(), 0);
        }
        // Dropped ahead of the remaining checks, so that one of them failing cannot leave the
        // trigger behind for the tests that follow.
        Exec(QStringLiteral("DROP TRIGGER %1.RefusePrefer").arg(schema));
        QCOMPARE(messages.ShownInTransaction(), QStringList());
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record save error"));
        QVERIFY(messages.Last().content.contains(QStringLiteral("refused")));
        QCOMPARE(Row(QStringLiteral("Organization")), QStringLiteral("<absent>"));
    }

    void noPrinterLeavesOrientationAlone()
    {
        m_db.Settings().SetUserValue(InitKey, QStringLiteral("Printer"), QStringLiteral("1"));
        // An empty optional is how the lookup says that there is no default printer.
        const DefaultPrinterLookup previous = SetDefaultPrinterLookup([]() { return std::optional<QString>(); });
        PrinterLandscape = false;
        LoadSettings();
        QVERIFY(NoPrinter);
        QVERIFY(!PrinterLandscape);
        QVERIFY(SaveSettings());
        SetDefaultPrinterLookup(previous);
        // PrinterLandscape is false at the save, so writing it would have turned the stored 1 into
        // 0. Without a printer the user's choice is left as it was.
        QCOMPARE(UserValue(InitKey, QStringLiteral("Printer")), QStringLiteral("1"));
    }

    void changedResolutionDropsColumnLayouts_data()
    {
        QTest::addColumn<bool>("sameResolution");
        QTest::addColumn<bool>("stateExists");
        QTest::addColumn<bool>("stateAfter");
        QTest::newRow("same resolution keeps layouts") << true << true << true;
        QTest::newRow("changed resolution drops them") << false << true << false;
        QTest::newRow("changed resolution, nothing saved") << false << false << false;
    }
    void changedResolutionDropsColumnLayouts()
    {
        QFETCH(bool, sameResolution);
        QFETCH(bool, stateExists);
        QFETCH(bool, stateAfter);
        // Adding 24 guarantees a stored resolution different from the current one, whatever screen
        // the test runs on.
        m_db.Settings().SetUserValue(InitKey, QStringLiteral("FontSettings"),
                                     QString::number(sameResolution ? ScreenDPI : ScreenDPI + 24));
        if (stateExists)
            m_db.Settings().SetUserValue(StateKey, QStringLiteral("grdRecList"), QStringLiteral("10,20"));
        MessageRecorder messages;
        LoadSettings();
        // The layouts are dropped without telling the user.
        QCOMPARE(messages.Count(), 0);
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        QCOMPARE(registry.KeyExists(StateKey), stateAfter);
    }

    void organizationName()
    {
        // Starting from an old name proves that a missing row empties the global instead of
        // leaving the previous name in it.
        OrganizationName = QStringLiteral("stale");
        LoadOrganizationName();
        QCOMPARE(OrganizationName, QString());
        SetRow(QStringLiteral("Organization"), QStringLiteral("Quellmark Test Works"));
        LoadOrganizationName();
        QCOMPARE(OrganizationName, QStringLiteral("Quellmark Test Works"));
    }

    void tablePreferenceHolderCheckAndDelete()
    {
        SetRow(QStringLiteral("Organization"), QStringLiteral("Old"), QStringLiteral("Other"));
        TPreferenceRecClass pref;
        pref.SetPreferType(2);
        pref.SetKey(QStringLiteral("Organization"));
        QVERIFY(pref.Load());
        QCOMPARE(pref.Holder(), QStringLiteral("Other"));
        pref.SetPreferValue(QStringLiteral("New"));
        MessageRecorder messages;
        // The row is held by Other, so a save by TestUser is refused, and the message names the
        // holder.
        QVERIFY(!pref.Save(User));
        QCOMPARE(messages.Last().content, QStringLiteral("An error occurred saving the Preferences record.  The record is "
                                                         "locked by Other.\n\nPlease try your changes again later."));
        QCOMPARE(Row(QStringLiteral("Organization")), QStringLiteral("Old"));

        QVERIFY(pref.Delete(User));
        QCOMPARE(Row(QStringLiteral("Organization")), QStringLiteral("<absent>"));
        // Delete reports whether there was a row to remove: the second call finds none and returns
        // false, and Load answers the same way.
        QVERIFY(!pref.Delete(User));
        QVERIFY(!pref.Load());
        // A row that does not exist yet: Lock only notes the holder; Save creates the row unlocked.
        QVERIFY(pref.Lock(User));
        pref.SetPreferValue(QStringLiteral("Fresh"));
        QVERIFY(pref.Save(User));
        QCOMPARE(Row(QStringLiteral("Organization"), true), QStringLiteral("Fresh|"));
    }

    void registryPreferenceDelete()
    {
        m_db.Settings().SetUserValue(InitKey, QStringLiteral("ShowTips"), QStringLiteral("1"));
        TPreferenceRecClass pref;
        // No type is set, and the value is still found under the user's key, so a new object works
        // on the registry until told otherwise.
        pref.SetKey(QStringLiteral("ShowTips"));
        QVERIFY(pref.Load());
        QCOMPARE(pref.PreferValue(), QStringLiteral("1"));
        QVERIFY(pref.Delete(User));
        QCOMPARE(UserValue(InitKey, QStringLiteral("ShowTips")), QStringLiteral("<absent>"));
        QVERIFY(!pref.Load());
    }

    // A value that could not be written must not be reported as saved.
    void registrySaveFailureIsReported()
    {
        const QString userFile = AppRegistry::UserFileName();
        QFile file(userFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The user file is kept in memory so that the test can put it back after replacing it with
        // a folder.
        const QByteArray saved = file.readAll();
        file.close();
        QVERIFY(QFile::remove(userFile));
        QVERIFY(QDir().mkpath(userFile));   // a folder where the file should be: nothing can be written
        TPreferenceRecClass pref;
        pref.SetPreferType(1);
        pref.SetKey(QStringLiteral("LastBackup"));
        pref.SetPreferValue(QStringLiteral("/tmp/backup.zip"));
        // The result is checked only after the folder is gone and the file restored. A failing
        // QVERIFY here would return early and break registry access for later tests.
        const bool result = pref.Save(User);
        QDir(userFile).removeRecursively();
        QFile restore(userFile);
        QVERIFY(restore.open(QIODevice::WriteOnly));
        restore.write(saved);
        restore.close();
        QVERIFY(!result);
        // The value stays pending after the failure, so a later save can still write it.
        QVERIFY(pref.Modified());
    }
};

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestPrefer)
#include "tst_Prefer.moc"
