// The entries an export reads for one employee: own and global entries less the exempted ones, in date
// order, each with its reason's name, also when a row is not stored in the program's own form.
#include <QtTest>

#include "core/records/EntryRows.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"

class TestEntryRows : public QObject {
    Q_OBJECT

    RecordTestDatabase m_db;

    void AddRow(int empID, const QVariant &day, const QVariant &reasonID, const QVariant &hours, const QString &recType)
    {
        m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) values (:E, :D, :R, :H, :T)"),
                  {{"E", empID}, {"D", day}, {"R", reasonID}, {"H", hours}, {"T", recType}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        m_db.DeleteRows({"Daysaway", "Reason"});
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, DisplayColor) values (1, 'Vacation', 255)"));
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, DisplayColor) values (2, 'R&D Day', 65280)"));
    }

    void rowsOfOneEmployee_data()
    {
        QTest::addColumn<QVariant>("ownDay"); // as the second own entry's date is stored
        QTest::addColumn<TDate>("ownDate");    // as it reads
        QTest::newRow("every row as the program stores it") << QVariant(QDate(2021, 3, 9)) << D(2021, 3, 9);
        // One row not in the stored form: the employee's rows are read the engine's way, alike.
        QTest::newRow("a date stored with its time") << QVariant(QStringLiteral("2021-03-09 00:00:00")) << D(2021, 3, 9);
    }
    void rowsOfOneEmployee()
    {
        QFETCH(QVariant, ownDay);
        QFETCH(TDate, ownDate);
        AddRow(5, QDate(2021, 3, 1), 1, 8.0, "E");
        AddRow(5, ownDay, 2, 2.5, "E");
        AddRow(5, QDate(2021, 3, 10), 7, 4.0, "E");      // its reason is gone
        AddRow(5, QDate(2021, 3, 12), 1, QVariant(), "E"); // no hours
        AddRow(0, QDate(2021, 3, 5), 2, 8.0, "G");       // a global day ...
        AddRow(0, QDate(2021, 3, 8), 1, 8.0, "G");       // ... and one the employee is exempted from
        AddRow(-5, QDate(2021, 3, 8), 1, 0.0, "X");
        AddRow(6, QDate(2021, 3, 2), 1, 8.0, "E");       // another employee's
        AddRow(5, QDate(2021, 4, 1), 1, 8.0, "E");       // after the range

        const QList<TEntryRow> rows = EmployeeEntryRows(5, D(2021, 3, 1), D(2021, 3, 31), &m_db.DataMod());
        struct Expected {
            TDate Day;
            int Reason;
            float Hours;
            QString Name;
        };
        const QList<Expected> expected{{D(2021, 3, 1), 1, 8.0f, "Vacation"},
                                       {D(2021, 3, 5), 2, 8.0f, "R&D Day"},
                                       {ownDate, 2, 2.5f, "R&D Day"},
                                       {D(2021, 3, 10), 7, 4.0f, "<Reason Not Found>"},
                                       {D(2021, 3, 12), 1, 0.0f, "Vacation"}};
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].WeekDate, expected[i].Day);
            QCOMPARE(rows[i].ReasonID, expected[i].Reason);
            QCOMPARE(rows[i].Hours, expected[i].Hours);
            QCOMPARE(rows[i].ReasonName, expected[i].Name);
        }
    }
};

QTEST_GUILESS_MAIN(TestEntryRows)
#include "tst_EntryRows.moc"
