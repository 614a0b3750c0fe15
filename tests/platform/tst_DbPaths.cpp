// The data file is found by its folder's path and nothing else: a folder whose name reads like an
// SQLite URI ("file:...", with query options or escapes) is a folder like any other.
#include <QtTest>
#include <QDir>
#include <QDirIterator>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "support/ItemDatabases.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

class TestDbPaths : public QObject {
    Q_OBJECT

    // The tables of a data file as a plain SQLite connection sees them through an absolute path.
    static QStringList TablesIn(const QString &dataFile)
    {
        QStringList names;
        sqlite3 *handle = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                                   &stmt, nullptr) == SQLITE_OK)
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(handle);
        return names;
    }

private slots:
    void folderNamedLikeAUriIsAPlainFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("file: prefix") << "file:data";
        QTest::newRow("query options") << "file:data?mode=memory&cache=shared";
        QTest::newRow("escapes") << "file:d%61ta";
        QTest::newRow("nested") << "file:data/sub";
    }
    void folderNamedLikeAUriIsAPlainFolder()
    {
        QFETCH(QString, folder);
        TempDataFolder work;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.Path()));
        {
            SecondCopy copy(folder, true);
            Table(copy.GetDatabase(), "Item").CreateTable({{"ID", FieldType::Integer, 0, true}}, {});
            InsertItem(copy.GetDatabase(), "Item", 7);
            // The tables live on in the file after the copy lets go (an in-memory URI would lose them).
            QCOMPARE(copy.GetDatabase().DataFilePath(), QDir(work.Path()).filePath(folder + "/Daysaway2.db"));
        }
        {
            SecondCopy again(folder);
            QCOMPARE(CountItems(again.GetDatabase(), "Item"), 1);
        }
        QVERIFY(QDir::setCurrent(previous));

        const QString dataFile = QDir(work.Path()).filePath(folder + "/Daysaway2.db");
        QVERIFY(TablesIn(dataFile).contains(QStringLiteral("Item")));
        // The listing the data-folder dialog relies on finds the same file by the relative name.
        QVERIFY(QDir::setCurrent(work.Path()));
        const std::optional<QSet<QString>> listed = TablesInDataFolder(folder);
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(listed);
        QVERIFY(listed->contains(QStringLiteral("item")));
        // Nothing was written anywhere else.
        QStringList files;
        QDirIterator it(work.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(work.Path()).relativeFilePath(it.next());
        files.removeAll(folder + "/daysaway2.lck");
        QCOMPARE(files, QStringList({folder + "/Daysaway2.db"}));
    }
};

QTEST_GUILESS_MAIN(TestDbPaths)
#include "tst_DbPaths.moc"
