// Every report as its readers see it, with the installed fonts: each of the thirteen keys written as RTF
// keeps one report page to one RTF page, with room at every page's foot for a word processor's placement
// of the last line; and a name as long as the records allow stays inside its column in the Employee List and the
// leave-taken report, in the page snapshot (PDF), RTF, HTML and text.
//
// With REPORT_RTF_DIR set, the RTF file of every key is left in that folder (scripts/check-rtf converts
// them in a word processor and compares the page counts).
#include <QtTest>

#include <QTemporaryDir>

#include "core/AppGlobals.h"
#include "core/records/DaysawayViews.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "platform/report/FileRenderers.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "support/RtfPages.h"
#include "support/SettingsSandbox.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/glance/MonthGlance.h"
#include "ReportJobs.h"
#include "TakenFixture.h"

using namespace taken;

namespace {

enum { LongName = 100 };

// 30 + 20 characters, the most the records hold, of a wide letter: ", " between them makes the sort name 52.
const QString LongFirst = QString(30, QLatin1Char('W'));
const QString LongLast = QString(20, QLatin1Char('M'));
const QString LongSortName = LongLast + QStringLiteral(", ") + LongFirst;

} // namespace

class TestReportFiles : public QObject {
    Q_OBJECT

private:
    SettingsSandbox m_settings;
    RecordTestDatabase m_db;
    QTemporaryDir m_dir;
    TIDStringList m_employees;
    TIDStringList m_depts = Items({{"Sales", Sales}, {"Support", Support}});
    TIDStringList m_benefits = Items({{"Personal", Personal}, {"Sick", Sick}, {"Vacation", Vacation}});
    TGridRows m_rows;
    std::unique_ptr<TfrmMonthGlance> m_glance;

    // Forty more employees in the two departments, each with entries through the year and a long comment
    // now and then: enough for reports of several pages.
    void AddStaff()
    {
        for (int i = 0; i < 40; ++i) {
            const int id = 1000 + i;
            m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, FirstName, LastName, EmpCode, StartDate, ActiveFlag, "
                                     "EligibleFlag, DeptID) VALUES (:E, :F, :L, :C, :S, 1, 1, :D)"),
                      {{"E", id}, {"F", QStringLiteral("Worker%1").arg(i)}, {"L", QStringLiteral("Staff%1").arg(i, 2, 10, QLatin1Char('0'))},
                       {"C", QStringLiteral("S-%1").arg(i)}, {"S", ToQDate(D(2012 + i % 10, 1 + i % 12, 1))},
                       {"D", i % 2 ? int(Sales) : int(Support)}});
            for (int month = 1; month <= 12; month += 1 + i % 3) {
                const QString comment = month % 4 == 1 ? QStringLiteral("Away for the family gathering in the mountains, "
                                                                         "back on the Monday after with the car")
                                                       : QString();
                m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType) "
                                         "VALUES (:E, :W, :R, 8, :C, 'E')"),
                          {{"E", id}, {"W", ToQDate(D(2024, month, 3 + i % 20))}, {"R", 1 + (i + month) % 3}, {"C", comment}});
            }
        }
    }

    // A job of `key` as its caller fills it in.
    void SetJob(TfrmDAReport &host, const QString &key)
    {
        SetYearJob(host, key, {&m_depts, &m_employees, &m_benefits, m_glance->grdCalendar, &m_rows, Ann});
        host.Job.NewPage = key == u"Department"; // a page for each department
        // The list's rows again and again, for a list of several pages.
        const QList<QStringList> once = m_rows.Rows;
        while (!once.isEmpty() && m_rows.Rows.size() < 150)
            m_rows.Rows += once;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(m_dir.isValid());
        Fill(m_db);
        AddStaff();
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, FirstName, LastName, EmpCode, StartDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) VALUES (:E, :F, :L, 'E-52', :S, 1, 1, :D)"),
                  {{"E", int(LongName)}, {"F", LongFirst}, {"L", LongLast}, {"S", ToQDate(D(2016, 4, 1))}, {"D", int(Sales)}});
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :W, 1, 8, 'E')"),
                  {{"E", int(LongName)}, {"W", ToQDate(D(2024, 8, 5))}});
        // Rows for the user and data item lists.
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (1, 'admin', 'A', 0), "
                                 "(2, 'ann.able', 'M', :A), (3, 'b.baker', 'E', :B)"),
                  {{"A", int(Ann)}, {"B", int(Bob)}});
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Shirt & Size', 1), "
                                 "(2, 'Badge', 0), (3, 'Emergency Contact Phone', 1)"));
        // A band that carries over and caps the balance: every column of the policy's bands holds an amount.
        m_db.Exec(QStringLiteral("UPDATE BenefitDetail SET CarryOverHours = 60, MaximumHours = 120 WHERE PolicyID = 2"));
        for (int id : {int(Ann), int(Bob), 1000, 1001, 1002})
            m_employees.Add(QString::number(id), id);
        EnglishSettings();
        m_glance = std::make_unique<TfrmMonthGlance>();
        m_glance->SetMonth(D(2024, 3, 10));
        m_glance->show();
        m_glance->RunActivate();
        TfrmDAReport::MetricsOverride.reset(); // the installed fonts, as the readers' own
    }
    void init()
    {
        EnglishSettings();
        EmpDisplayMode = 1;
        UserRights = urAllEntries;
    }
    void cleanupTestCase()
    {
        m_glance.reset();
        m_db.CloseStore();
    }

    // Each report page is one RTF page: a page break before each page but the first, and the exact line
    // heights of a page leave room free above the bottom margin, which a word processor needs to keep the
    // last line on its page.
    void rtfPagesKeepToTheReportPages_data()
    {
        QTest::addColumn<QString>("key");
        for (const TReportKeyInfo &key : ReportKeys())
            QTest::newRow(qPrintable(key.Key)) << key.Key;
    }
    void rtfPagesKeepToTheReportPages()
    {
        QFETCH(QString, key);
        TfrmDAReport host;
        SetJob(host, key);
        MessageRecorder messages;
        host.Generate();
        const rpt::PageSnapshot &snapshot = host.Snapshot();
        QVERIFY(snapshot.PageCount() >= 1);
        const QByteArray rtf = rpt::RtfOf(snapshot);
        const QList<QList<int>> pages = RtfPageHeights(rtf);
        QCOMPARE(pages.size(), snapshot.PageCount());
        const int body = RtfBodyHeight(rtf);
        const int footRoom = int(std::lround(rpt::RtfFootRoom * 1440));
        for (qsizetype p = 0; p < pages.size(); ++p) {
            int used = 0;
            for (int height : pages.at(p))
                used += height;
            // The lowest baseline lies inside the body with the foot's room below it.
            QVERIFY2(used + footRoom <= body, qPrintable(QStringLiteral("page %1: %2 + %3 of %4 twips").arg(p + 1).arg(used).arg(footRoom).arg(body)));
        }
        const QString keep = qEnvironmentVariable("REPORT_RTF_DIR");
        if (!keep.isEmpty())
            QVERIFY(rpt::RenderRtf(snapshot, QDir(keep).filePath(key + QStringLiteral(".rtf"))));
    }

    // The longest name the records hold stays in its column: in the Employee List the Employee ID after it
    // keeps its place, in the leave-taken report the name line ends inside the page, and every file type
    // shows the same cut.
    void longNameStaysInItsColumn_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("columnEnd");
        QTest::addColumn<QString>("after");
        QTest::newRow("Employee List") << "EmployeeList" << 2.65 << "E-52";
        QTest::newRow("leave taken") << "Daysaway" << 8.0 << QString();
    }
    void longNameStaysInItsColumn()
    {
        QFETCH(QString, key);
        QFETCH(double, columnEnd);
        QFETCH(QString, after);
        const TIDStringList one = Items({{"", LongName}});
        TfrmDAReport host;
        SetJob(host, key);
        if (key == u"Daysaway") {
            host.SetSelectedItems(&one);
            host.Job.ByEmployee = true;
        }
        MessageRecorder messages;
        host.Generate();
        const rpt::PageSnapshot &snapshot = host.Snapshot();

        // The page (what PDF, printer and preview draw).
        const rpt::TextRun *name = nullptr;
        for (const rpt::TextRun &run : snapshot.Pages.first().Texts) {
            QVERIFY2(run.X >= 0 && run.X + run.Width <= snapshot.Pages.first().Width - 0.5 + 1e-9, qPrintable(run.Text));
            if (run.Text.startsWith(LongLast.left(10)))
                name = &run;
        }
        QVERIFY(name);
        QVERIFY2(name->Text.endsWith(QChar(rpt::CutMark)), qPrintable(name->Text));
        QVERIFY2(name->X + name->Width <= columnEnd + 1e-9, qPrintable(QString::number(name->X + name->Width)));
        QCOMPARE(name->ColumnEnd, columnEnd);
        const rpt::TextRun *next = after.isEmpty() ? nullptr : snapshot.Pages.first().Find(after);
        if (next)
            QVERIFY(next->X >= columnEnd);

        // RTF: the cut name, then a tab to the next column's own stop.
        const QByteArray rtf = rpt::RtfOf(snapshot);
        QVERIFY(!rtf.contains(LongSortName.toLatin1()));
        QVERIFY(rtf.contains(name->Text.chopped(1).toLatin1() + "\\u8230?}"));
        if (next)
            QVERIFY(rtf.contains("\\u8230?}\\tab {"));

        // HTML: the span is clipped at the column, whatever font a browser sets it in.
        const QString html = m_dir.filePath(key + QStringLiteral(".html"));
        QVERIFY(rpt::RenderHtml(snapshot, html));
        const THtmlSpans spans = HtmlSpansHolding(html, name->Text);
        for (const QString &style : spans.Styles)
            QVERIFY2(style.contains(QStringLiteral("width: %1in; overflow: hidden;").arg(columnEnd - name->X, 0, 'f', 3)), qPrintable(style));
        QVERIFY(spans.WellFormed);
        QVERIFY(!spans.Styles.isEmpty());

        // Text: the name keeps to its column, cut with "...", and the next column's text stands at its own
        // column.
        const QStringList lines = rpt::TextOf(snapshot).split(QLatin1Char('\n'));
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(LongLast.left(10)); });
        QVERIFY(line != lines.end());
        QVERIFY2(line->size() <= 80, qPrintable(*line));
        const int nameColumn = int(line->indexOf(LongLast.left(10)));
        if (next) {
            const int nextColumn = int(std::lround(next->X * 10));
            QCOMPARE(line->indexOf(after), nextColumn);
            QVERIFY2(line->mid(nameColumn, nextColumn - nameColumn).trimmed().endsWith(QStringLiteral("...")), qPrintable(*line));
        } else {
            // The cut of the page, marked as plain text marks it.
            QCOMPARE(line->mid(nameColumn).trimmed(), name->Text.chopped(1) + QStringLiteral("..."));
        }
    }

    // Every date and number of the pages stands whole in the text file, in every report and under both
    // spellings: a narrow column gives its figure the characters it needs and moves the next column right,
    // and only words are cut. A page's number stays on the row of its label.
    void textFilesHoldEveryFigureWhole_data()
    {
        AddEveryKeyInBothSpellings();
    }
    void textFilesHoldEveryFigureWhole()
    {
        QFETCH(QString, key);
        QFETCH(bool, german);
        if (german)
            SpellGerman();
        EmpDisplayMode = 0; // the lists hold the leaver too, with the two dates
        TfrmDAReport host;
        SetJob(host, key);
        MessageRecorder messages;
        host.Generate();
        const rpt::PageSnapshot &snapshot = host.Snapshot();
        const QString path = m_dir.filePath(key + QStringLiteral(".txt"));
        QVERIFY(rpt::RenderText(snapshot, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList pages = QString::fromUtf8(file.readAll()).split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), snapshot.PageCount());

        // A figure: digits with the separators of dates, times and amounts between them, and the unit
        // word the reports write after an amount; not the digits of a name ("Worker3").
        static const QRegularExpression figure(
            QStringLiteral("(?<![\\p{L}\\d])\\d+(?:[./,:-]\\d+)*(?: (?:hours|days|years|months))?(?![\\p{L}\\d])"));
        const auto figures = [](const QString &text) {
            QStringList found;
            for (auto match = figure.globalMatch(text); match.hasNext();)
                found << match.next().captured();
            return found;
        };
        int checked = 0;
        for (int p = 0; p < snapshot.PageCount(); ++p) {
            const rpt::SnapshotPage &page = snapshot.Pages.at(p);
            const QString &text = pages.at(p);
            QStringList written = figures(text);
            for (const rpt::TextRun &run : page.Texts) {
                // Nor does the page itself (PDF, printer) cut one.
                QVERIFY2(!run.Text.endsWith(QChar(rpt::CutMark)) || !run.Text.chopped(1).back().isDigit(), qPrintable(run.Text));
                for (const QString &value : figures(run.Text)) {
                    QVERIFY2(written.removeOne(value), qPrintable(QStringLiteral("page %1: \"%2\" of \"%3\" is not whole in the text:\n%4")
                                                                     .arg(p + 1).arg(value, run.Text, text)));
                    ++checked;
                }
                if (run.Text.startsWith(QStringLiteral("Page:"))) {
                    const QStringList rows = text.split(QLatin1Char('\n'));
                    QVERIFY2(std::any_of(rows.begin(), rows.end(), [&](const QString &row) { return row.contains(run.Text); }),
                             qPrintable(QStringLiteral("page %1: \"%2\" not on one row:\n%3").arg(p + 1).arg(run.Text, text)));
                }
            }
        }
        QVERIFY(checked > 0);
    }
};

QTEST_MAIN(TestReportFiles)
#include "tst_ReportFiles.moc"
