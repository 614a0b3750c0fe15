/*
 * Tests how export and import plug-ins are found in a folder, loaded into a list, refused and
 * unloaded again, and how a failing export reaches the host. LoadPlugins fills a
 * TEIPluginListClass for mode "E" or "I"; the checks then read its records and ask IsMapped
 * whether a library is still mapped into this process. Tests that need a folder of their own build
 * it with TempDataFolder and CopyInto, which keeps the mapped paths of one test apart from
 * another's. The last test covers the temporary transfer file, which goes away with the object
 * that holds it.
 */
#include <QtTest>

#include "exchange/EIPlugin.h"
#include "support/TempDataFolder.h"

#include <QLibrary>
#include <QTemporaryFile>

namespace {

// Both folders come in as string macros that must be defined when this file is compiled.
const QString kTransferDir = QStringLiteral(DAYSAWAY_TRANSFER_DIR);
const QString kFixtureDir = QStringLiteral(PLUGIN_FIXTURE_DIR);

// Whether the process has a library mapped from exactly this file.
bool IsMapped(const QString &path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The kernel lists mapped files by their resolved path, so a folder reached through a symbolic
    // link would not match as given. The file must still exist: for a missing one the canonical
    // path is empty, and an empty text is found in anything.
    const QByteArray canonical = QFileInfo(path).canonicalFilePath().toUtf8();
    return maps.readAll().contains(canonical);
}

bool CopyInto(const QString &from, const TempDataFolder &folder, const QString &name)
{
    // QFile::copy does not overwrite, so a name already present in the folder gives false.
    return QFile::copy(from, folder.FilePath(name));
}

} // namespace

class TestPluginHost : public QObject {
    Q_OBJECT
private slots:
    void shippedPlugins_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected"); // file|description|ext|filter|prompt|flag|number
        // The file filter contains bars itself, so such a line cannot be split back into its
        // fields; it is built and compared as one text.
        const QString csv = QStringLiteral("EICommaSep.plg|CSV (Comma Delimited)|csv|CSV Text (*.csv)|*.csv|Any file (*.*)|*.*||1|1");
        const QString split = QStringLiteral("EISplitRows.plg|Delimited Text|txt|Text Files (*.txt)|*.txt|Any file (*.*)|*.*|Record Delimiter|1|1");
        const QString fixed = QStringLiteral("EIColumnar.plg|Fixed Length Text|txt|Text Files (*.txt)|*.txt|Any file (*.*)|*.*||0|0");
        QTest::newRow("export") << QStringLiteral("E") << QStringList{csv, split, fixed};
        // EISplitRows.plg is expected in both modes, the other two for export alone.
        QTest::newRow("import") << QStringLiteral("I") << QStringList{split};
    }
    void shippedPlugins()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        TEIPluginListClass list;
        LoadPlugins(list, kTransferDir, mode);

        QStringList found;
        for (int i = 0; i < list.Count(); ++i) {
            const TEIPluginRecClass *rec = list.Items(i);
            QVERIFY(rec->LibHandle && rec->LibHandle->isLoaded());
            // A record carries the procedure of the mode it was loaded for and leaves the other
            // one null, even for the plug-in that offers both.
            QCOMPARE(bool(rec->ExportProc), mode == u"E");
            QCOMPARE(bool(rec->ImportProc), mode == u"I");
            found << QStringList{rec->FileName, rec->Description, rec->FileExt, rec->FileFilter,
                                 rec->Param->Prompt(), QString::number(rec->Param->Flag()),
                                 QString::number(rec->Param->Number())}
                         .join(QLatin1Char('|'));
            // The plug-in must leave the host's slot at the front of the block alone.
            std::uintptr_t slot = 0;
            // Byte b goes to bits 8*b and up, so the bytes 10 20 at the front give 0x2010. Reading
            // byte by byte asks no pointer alignment of the block.
            for (std::size_t b = 0; b < sizeof(void *); ++b)
                slot |= std::uintptr_t(rec->Param->Block()[b]) << (8 * b);
            QCOMPARE(slot, reinterpret_cast<std::uintptr_t>(rec->Param.get()));
        }
        // Sorting both sides keeps the order in which the folder lists its files out of the
        // comparison.
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
        // Count() is the first index past the end: out-of-range indexes give null, not an
        // exception or a stale record.
        QVERIFY(list.Items(list.Count()) == nullptr);
        QVERIFY(list.Items(-1) == nullptr);
    }

    void refusedLibraries_data()
    {
        QTest::addColumn<QString>("source"); // fixture module to copy, or empty for a text file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The whole message is compared, so the two blanks before "The" and between "LoadLibrary"
        // and "function" count.
        QTest::newRow("not a library") << QString() << QStringLiteral("EIBroken.plg")
                                       << QStringLiteral("An error occurred loading the Export/Import plug-in EIBroken.plg."
                                                         "  The LoadLibrary  function failed.");
        QTest::newRow("no EIDescription") << kFixtureDir + QStringLiteral("/EINoDescription.plg")
                                          << QStringLiteral("EINoDescription.plg")
                                          << QStringLiteral("File: EINoDescription.plg is not a valid Export/Import plug-in.");
    }
    void refusedLibraries()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TempDataFolder folder;
        QVERIFY(folder.IsValid());
        if (source.isEmpty()) {
            QFile text(folder.FilePath(name));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("This is not a library.\n");
        } else {
            QVERIFY(CopyInto(source, folder, name));
        }

        for (const QString &mode : {QStringLiteral("E"), QStringLiteral("I")}) {
            TEIPluginListClass list;
            try {
                // The folder is passed with a trailing slash here and without one in later tests;
                // both forms have to work.
                LoadPlugins(list, folder.Path() + QLatin1Char('/'), mode);
                // Reached only when LoadPlugins returned without throwing.
                QFAIL("the library was accepted");
            } catch (const EExportImportError &error) {
                QCOMPARE(error.Message(), message);
            }
            // The list is still alive here, so the unmapping checked next cannot be the work of
            // its destructor: the refusal itself has to unload the library.
            QCOMPARE(list.Count(), 0);
            QVERIFY2(!IsMapped(folder.FilePath(name)), "a refused library stayed loaded");
        }
    }

    void foldersWithoutPlugins_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("empty") << QStringList{} << QStringList{};
        // A plug-in name needs both the leading EI and the .plg ending: XEIthing.plg lacks the
        // first, EIthing.dll the second and readme.txt both.
        QTest::newRow("other names") << QStringList{QStringLiteral("readme.txt"), QStringLiteral("XEIthing.plg"),
                                                    QStringLiteral("EIthing.dll")}
                                     << QStringList{};
        QTest::newRow("folder named like a plug-in") << QStringList{} << QStringList{QStringLiteral("EIFolder.plg")};
    }
    void foldersWithoutPlugins()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        TempDataFolder folder;
        for (const QString &name : files) {
            QFile f(folder.FilePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The content is no library, so picking up one of these files would end in an
            // exception instead of an empty list.
            f.write("x");
        }
        for (const QString &name : folders)
            QVERIFY(QDir(folder.Path()).mkdir(name));
        TEIPluginListClass list;
        LoadPlugins(list, folder.Path(), QStringLiteral("E"));
        QCOMPARE(list.Count(), 0);
    }

    void missingFolderGivesEmptyList()
    {
        TempDataFolder folder;
        TEIPluginListClass list;
        // The subfolder is not created, and a missing folder counts as one without plug-ins, not
        // as an error.
        LoadPlugins(list, folder.FilePath(QStringLiteral("Transfer")), QStringLiteral("E"));
        QCOMPARE(list.Count(), 0);
    }

    void minimalPluginDefaults()
    {
        TempDataFolder folder;
        QVERIFY(CopyInto(kFixtureDir + QStringLiteral("/EIImportOnly.plg"), folder, QStringLiteral("EIImportOnly.plg")));

        TEIPluginListClass exportList;
        // A plug-in that does not serve the asked mode is passed over without an exception, but it
        // had to be loaded to find that out and must be unloaded again.
        LoadPlugin(QStringLiteral("EIImportOnly.plg"), exportList, folder.Path(), QStringLiteral("E"));
        QCOMPARE(exportList.Count(), 0);
        QVERIFY2(!IsMapped(folder.FilePath(QStringLiteral("EIImportOnly.plg"))), "a plug-in not kept stayed loaded");

        TEIPluginListClass importList;
        LoadPlugin(QStringLiteral("EIImportOnly.plg"), importList, folder.Path(), QStringLiteral("I"));
        QCOMPARE(importList.Count(), 1);
        const TEIPluginRecClass *rec = importList.Items(0);
        QCOMPARE(rec->Description, QString(255, QLatin1Char('d')));
        QCOMPARE(rec->FileExt, QStringLiteral("*"));
        QCOMPARE(rec->FileFilter, QStringLiteral("Any file (*.*)|*.*"));
        QCOMPARE(rec->Param->Prompt(), QString());
        QCOMPARE(rec->Param->Flag(), std::uint8_t(0));
    }

    void listUnloadsEveryPlugin()
    {
        TempDataFolder folder;
        const QStringList names{QStringLiteral("EICommaSep.plg"), QStringLiteral("EISplitRows.plg"),
                                QStringLiteral("EIColumnar.plg")};
        // Copies are loaded because IsMapped goes by path: the originals in the transfer folder
        // are loaded by another test and could blur the answer.
        for (const QString &name : names)
            QVERIFY(CopyInto(kTransferDir + QLatin1Char('/') + name, folder, name));
        {
            // The list ends with this block, and its destruction is what has to unload the three
            // libraries before the checks below.
            TEIPluginListClass list;
            LoadPlugins(list, folder.Path(), QStringLiteral("E"));
            QCOMPARE(list.Count(), 3);
            for (const QString &name : names)
                QVERIFY2(IsMapped(folder.FilePath(name)), qPrintable(name));
        }
        for (const QString &name : names)
            QVERIFY2(!IsMapped(folder.FilePath(name)), qPrintable(name + QStringLiteral(" stayed loaded")));
    }

    void exportFailureReachesHost()
    {
        TempDataFolder folder;
        QVERIFY(CopyInto(kFixtureDir + QStringLiteral("/EIThrowing.plg"), folder, QStringLiteral("EIThrowing.plg")));
        TEIPluginListClass list;
        LoadPlugins(list, folder.Path(), QStringLiteral("E"));
        QCOMPARE(list.Count(), 1);
        try {
            // The expected text contains the path, which shows that the file name reached the
            // plug-in and its message came back whole.
            list.Items(0)->FileExport(QStringLiteral("/tmp/transfer.xml"));
            QFAIL("the failure was reported as success");
        } catch (const EExportImportError &error) {
            QCOMPARE(error.Message(), QStringLiteral("out of paper in /tmp/transfer.xml"));
        }
        // A path the interface cannot carry unchanged is refused before the plug-in sees it.
        QVERIFY_THROWS_EXCEPTION(EExportImportError, list.Items(0)->FileExport(QStringLiteral("/tmp/\u0141.xml")));
    }

    void tempTransferFile()
    {
        QString firstPath;
        {
            std::unique_ptr<QTemporaryFile> first = GetTempTransferName();
            // Both objects live at the same time, so the second name must avoid a file that still
            // exists.
            std::unique_ptr<QTemporaryFile> second = GetTempTransferName();
            firstPath = first->fileName();
            const QFileInfo info(firstPath);
            QVERIFY(info.isAbsolute());
            QVERIFY(info.exists());
            QCOMPARE(info.size(), 0);
            QVERIFY(info.fileName().startsWith(QStringLiteral("~DA")));
            QVERIFY(info.absolutePath() != QDir::currentPath());
            QVERIFY(first->fileName() != second->fileName());
            // The export writes it by name while the object keeps it.
            QFile writer(firstPath);
            // The file is opened a second time by name while the first object still holds it. The
            // writer is declared last and so closes before that object removes the file.
            QVERIFY(writer.open(QIODevice::WriteOnly));
            writer.write("<transfer/>");
        }
        QVERIFY2(!QFile::exists(firstPath), "the temporary transfer file was left behind");
    }
};

QTEST_GUILESS_MAIN(TestPluginHost)
#include "tst_PluginHost.moc"
