// Remembered column layouts applied to list windows' headers and grids.
#include <QtTest>

#include "platform/registry/AppRegistry.h"
#include "support/SettingsSandbox.h"
#include "widgets/ColumnWidths.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"

namespace {
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
// Layouts are kept below this subkey, one value per window named after it with "Settings"
// appended, such as "ReasonListSettings".
const QString StateKey = ProgramKey + QStringLiteral("\\State");

// A list window's header and grid: three visible columns and an id column.
struct ListLayout {
    TQMHeaderControl header;
    TStringAlignGrid grid;
    ListLayout()
    {
        // The width equals the sum of the three sections, 100 + 80 + 120, which matters where the
        // last section is computed from what the others leave.
        header.resize(300, 20);
        for (int w : {100, 80, 120})
            header.Sections().Add()->SetWidth(w);
        grid.SetColCount(4);
        grid.SetDefaultRowHeight(16);
        // A restored column is one pixel narrower than its section. The third is 118 and not 119
        // on purpose, so a column rewritten from its section can be told from one left at its
        // design width. The fourth is the id column, which has no section.
        const int design[] = {99, 79, 118, 30};
        for (int c = 0; c < 4; ++c)
            grid.SetColWidths(c, design[c]);
    }
    QList<int> Sections() const
    {
        QList<int> w;
        for (int i = 0; i < header.Sections().Count(); ++i)
            w << header.Sections()[i]->Width();
        return w;
    }
    QList<int> Columns() const
    {
        QList<int> w;
        for (int c = 0; c < grid.ColCount(); ++c)
            w << grid.ColWidths(c);
        return w;
    }
};
}

class TestColumnWidths : public QObject {
    Q_OBJECT
private slots:
    void headerWidthsRoundTrip()
    {
        SettingsSandbox sandbox;
        {
            // The first window is gone before the second is built, so the widths can reach it only
            // through the stored value.
            ListLayout window;
            window.header.Sections()[0]->SetWidth(140);
            window.header.Sections()[2]->SetWidth(60);
            SaveHeaderWidths(&window.header, ProgramKey, "ReasonList");
        }
        AppRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(StateKey));
        QCOMPARE(reg.ReadString("ReasonListSettings"), QString("140,80,60"));

        ListLayout window;
        RestoreHeaderWidths(&window.header, &window.grid, ProgramKey, "ReasonList");
        QCOMPARE(window.Sections(), (QList<int>{140, 80, 60}));
        // Columns are the section widths less one: 140 gives 139. The id column has no section and
        // is hidden, which ColWidths reports as -1.
        QCOMPARE(window.Columns(), (QList<int>{139, 79, 59, -1}));
        QVERIFY(window.grid.isColumnHidden(3));
    }

    void storedHeaderText_data()
    {
        QTest::addColumn<QVariant>("stored");   // invalid: nothing stored
        QTest::addColumn<QList<int>>("sections");
        QTest::addColumn<QList<int>>("columns");
        const QList<int> designSections{100, 80, 120};
        const QList<int> designColumns{99, 79, 118, -1};
        // The section limits 20000 to 10000, and the column follows the limited width, 9999, not
        // the stored one.
        QTest::newRow("section bounds apply") << QVariant("20000,80,120") << QList<int>{10000, 80, 120}
                                              << QList<int>{9999, 79, 119, -1};
        QTest::newRow("nothing stored") << QVariant() << designSections << designColumns;
        // One bad part rejects the whole text. The stored 100 and 120 equal the design sections,
        // so it is the third column, still 118 and not 119, that shows nothing was applied.
        QTest::newRow("not a number") << QVariant("100,abc,120") << designSections << designColumns;
        QTest::newRow("empty part") << QVariant("100,,120") << designSections << designColumns;
        QTest::newRow("negative") << QVariant("100,-4,120") << designSections << designColumns;
        QTest::newRow("fewer widths than sections") << QVariant("100,80") << designSections << designColumns;
        QTest::newRow("integer value") << QVariant(5) << designSections << designColumns;
    }
    void storedHeaderText()
    {
        QFETCH(QVariant, stored);
        SettingsSandbox sandbox;
        // An invalid variant leaves the value absent, which is a different case from an empty or
        // malformed text.
        if (stored.isValid())
            sandbox.SetUserValue(StateKey, "DepartmentSettings", stored);
        ListLayout window;
        RestoreHeaderWidths(&window.header, &window.grid, ProgramKey, "Department");
        QTEST(window.Sections(), "sections");
        QTEST(window.Columns(), "columns");
    }

    void designWidthsKeepLastSectionBounds()
    {
        SettingsSandbox sandbox;
        ListLayout window;
        window.grid.SetColCount(3);
        window.grid.SetColWidths(2, 200);
        // With nothing stored, the last column is still held to its section's maximum: the design
        // width 200 exceeds 150, so 150 - 1 = 149 is expected.
        window.header.Sections()[2]->SetMaxWidth(150);
        RestoreHeaderWidths(&window.header, &window.grid, ProgramKey, "Policy");
        QCOMPARE(window.grid.ColWidths(2), 149);
        QCOMPARE(window.header.Sections()[0]->Width(), 100);
        QCOMPARE(window.header.Sections()[1]->Width(), 80);
        QCOMPARE(window.header.Sections()[2]->Width(), 120); // the header's width less the others
    }

    void gridWidthsRoundTrip()
    {
        SettingsSandbox sandbox;
        {
            TStringAlignGrid grid;
            grid.SetColCount(8);
            // Seven headers for eight columns: the last column has no header. Its width is left
            // out of the saved text, and restoring hides it.
            grid.SetColumnHeaders({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
            for (int c = 0; c < 7; ++c)
                grid.SetColWidths(c, 50 + c);
            SaveGridColWidths(&grid, ProgramKey, "MonthGlance");
        }
        AppRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(StateKey));
        QCOMPARE(reg.ReadString("MonthGlanceSettings"), QString("50,51,52,53,54,55,56"));

        TStringAlignGrid grid;
        grid.SetColCount(8);
        grid.SetColumnHeaders({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
        grid.SetDefaultRowHeight(39);
        RestoreGridColWidths(&grid, ProgramKey, "MonthGlance");
        for (int c = 0; c < 7; ++c)
            QCOMPARE(grid.ColWidths(c), 50 + c);
        // A hidden column reads 0 here, while the header-based restore leaves -1.
        QCOMPARE(grid.ColWidths(7), 0);
        QVERIFY(grid.isColumnHidden(7));
    }

    void malformedGridWidthsKeepDesign()
    {
        SettingsSandbox sandbox;
        // The valid parts 60 and 70 differ from the design width 40, so a restore that applied
        // part of the text would show in the first or third column.
        sandbox.SetUserValue(StateKey, "FieldMapSettings", "60,x,70");
        TStringAlignGrid grid;
        grid.SetColCount(3);
        grid.SetColumnHeaders({"Field", "Source", "Width"});
        for (int c = 0; c < 3; ++c)
            grid.SetColWidths(c, 40);
        RestoreGridColWidths(&grid, ProgramKey, "FieldMap");
        QCOMPARE(grid.ColWidths(0), 40);
        QCOMPARE(grid.ColWidths(1), 40);
        QCOMPARE(grid.ColWidths(2), 40);
    }
};

// Header and grid are widgets, so an application object must exist before the first ListLayout is
// built.
QTEST_MAIN(TestColumnWidths)
#include "tst_ColumnWidths.moc"
