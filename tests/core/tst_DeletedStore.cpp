// The deleted-records store: its twin tables, its life with the data module, and what it holds.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

// Checks the store of deleted rows against one open test database that the whole class shares.
// Each test builds its own TDeletedDataMod on that database's data module as a local, so the
// in-memory tables appear with the object and go when it leaves scope. Rows go in through SQL or
// through the table objects and are read back through the other route or counted with Count(). The
// tests cover table structure, the store's lifetime, a wide user name and the separation of two
// data modules.
class TestDeletedStore : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;

    // Runs a query and returns the first column of its first row as an integer. A result without
    // rows gives -1, which keeps it apart from a real count of 0.
    int Count(db::Database &database, const QString &sql)
    {
        db::Query query(database);
        query.AddLine(sql);
        query.Open();
        return query.IsEmpty() ? -1 : query.AsInteger(query.FieldNames().value(0));
    }

private slots:
    void initTestCase() { QVERIFY(m_db.Open()); }

    // Every twin carries its live table's columns by name, DeletedBy in place of LockedBy, and the same
    // primary key, so rows copy across column by column.
    void twinsMatchTheirTables_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("live");
        // One row per live table; the twin's component name is the live name plus "Delete", so
        // tblDepts is paired with tblDeptsDelete. The eleven names here match the table count that
        // storeLivesAndDiesWithTheRun() expects, so a new twin needs both places changed.
        for (const char *name : {"tblDaysaway", "tblDepts", "tblFields", "tblReasons", "tblBenefit", "tblBenefitDetail",
                                 "tblEmps", "tblEmpAccrual", "tblEmpField", "tblEmpBenefit", "tblUsers"})
            QTest::newRow(name) << QString::fromLatin1(name) + QStringLiteral("Delete") << QString::fromLatin1(name);
    }
    void twinsMatchTheirTables()
    {
        QFETCH(QString, component);
        QFETCH(QString, live);
        TDeletedDataMod store(m_db.DataMod());
        db::Table *twin = store.TableByName(component);
        db::Table *table = m_db.DataMod().TableByName(live);
        QVERIFY(twin && table);
        QVERIFY(twin->IsActive());
        // Compares addresses: the twin must use the data module's own MemoryDB object, not another
        // connection.
        QCOMPARE(&twin->GetDatabase(), &m_db.DataMod().MemoryDB);
        QStringList expected;
        // Builds the twin's expected columns from the live definition, leaving out LockedBy and
        // adding DeletedBy, so a column added to a live table must also reach its twin.
        for (const db::FieldDef &field : table->FieldDefs())
            if (field.Name != QLatin1String("LockedBy"))
                expected << field.Name;
        expected << QStringLiteral("DeletedBy");
        QStringList actual;
        for (const db::FieldDef &field : twin->FieldDefs())
            actual << field.Name;
        // Both lists are sorted because only the set of names matters; a twin may hold its columns
        // in another order.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        QCOMPARE(actual, expected);
        const auto primary = [](const db::IndexDefs &indexes) {
            for (const db::IndexDef &index : indexes)
                if (index.Primary)
                    return index.Fields;
            return QStringList();
        };
        // The key fields are compared unsorted, so a compound key must list its fields in the same
        // order in both tables.
        QCOMPARE(primary(twin->IndexDefs()), primary(table->IndexDefs()));
    }

    // The inner block ends the first store's life midway, so the checks after it see what its
    // destruction leaves behind.
    void storeLivesAndDiesWithTheRun()
    {
        {
            TDeletedDataMod store(m_db.DataMod());
            QCOMPARE(TDeletedDataMod::ForDataModule(&m_db.DataMod()), &store);
            QCOMPARE(store.Tables().size(), 11);
            db::Query insert(store.StoreDatabase());
            insert.AddLine(QStringLiteral("INSERT INTO Memory.DeletedDept (DeptID, DeptName, DeletedBy) VALUES (4, 'Gone', '')"));
            insert.ExecSQL();

            // Closing the data file for a backup leaves the store alone.
            m_db.DataMod().SetAccessMode(2);
            QVERIFY(!m_db.DataMod().DaysawayDB.IsConnected());
            // The row is counted both while the data file is closed and after it is reopened,
            // since either step could disturb the in-memory tables.
            QCOMPARE(Count(store.StoreDatabase(), QStringLiteral("SELECT count(*) FROM Memory.DeletedDept")), 1);
            m_db.DataMod().SetAccessMode(0);
            QCOMPARE(Count(store.StoreDatabase(), QStringLiteral("SELECT count(*) FROM Memory.DeletedDept")), 1);
            // The row was inserted by plain SQL, so finding key 4 here shows that the table object
            // reads the same storage.
            QVERIFY(store.tblDeptsDelete.FindKey({4}));
            QCOMPARE(store.tblDeptsDelete.AsString(QStringLiteral("DeptName")), QStringLiteral("Gone"));

            store.EmptyAll();
            QCOMPARE(Count(store.StoreDatabase(), QStringLiteral("SELECT count(*) FROM Memory.DeletedDept")), 0);
            // Puts department 4 back after EmptyAll(), so the store is destroyed with a row in it.
            // Without this the final count of 0 would prove nothing about leftovers.
            insert.ExecSQL();
        }
        // Destroying the store must also end its registration, or the lookup would return a
        // dangling pointer.
        QCOMPARE(TDeletedDataMod::ForDataModule(&m_db.DataMod()), nullptr);
        // The twins were dropped with the store; the next run starts empty.
        QCOMPARE(Count(m_db.DataMod().MemoryDB,
                       QStringLiteral("SELECT count(*) FROM Memory.sqlite_master WHERE name LIKE 'Deleted%'")),
                 0);
        TDeletedDataMod next(m_db.DataMod());
        QCOMPARE(Count(next.StoreDatabase(), QStringLiteral("SELECT count(*) FROM Memory.DeletedDept")), 0);
    }

    // User names up to 50 characters fit the store although the live column holds 30.
    void longUserNameFits()
    {
        TDeletedDataMod store(m_db.DataMod());
        // Exactly 50 characters, the longest name the test promises; reading it back whole shows
        // that nothing was cut off.
        const QString name(50, QLatin1Char('u'));
        store.tblUsersDelete.Append();
        store.tblUsersDelete.SetField(QStringLiteral("UserID"), 1);
        store.tblUsersDelete.SetField(QStringLiteral("UserName"), name);
        store.tblUsersDelete.Post();
        QVERIFY(store.tblUsersDelete.FindKey({1}));
        QCOMPARE(store.tblUsersDelete.AsString(QStringLiteral("UserName")), name);
    }

    // Each copy has its own store: one copy's deleted rows are not seen by another.
    void copiesHaveSeparateStores()
    {
        TDeletedDataMod mine(m_db.DataMod());
        std::unique_ptr<TDaysawayDataMod> other = m_db.SecondCopy();
        QVERIFY(!StartupFailed);
        // Declared after the second data module, so it is destroyed before the module it was built
        // on.
        TDeletedDataMod theirs(*other);
        mine.tblDeptsDelete.Append();
        mine.tblDeptsDelete.SetField(QStringLiteral("DeptID"), 8);
        mine.tblDeptsDelete.Post();
        // Both stores use the table name Memory.DeletedDept, so a count of 0 here, with department
        // 8 already posted in the other store, shows that the name resolves separately on each
        // connection.
        QCOMPARE(Count(theirs.StoreDatabase(), QStringLiteral("SELECT count(*) FROM Memory.DeletedDept")), 0);
        // With two stores alive, the lookup must go by data module and not simply return the first
        // or latest store.
        QCOMPARE(TDeletedDataMod::ForDataModule(other.get()), &theirs);
    }
};

QTEST_GUILESS_MAIN(TestDeletedStore)
#include "tst_DeletedStore.moc"
