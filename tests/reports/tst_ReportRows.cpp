// Every report key on a small office whose records hold the longest values their fields allow (names of
// 20 and 30 characters, departments of 50, codes of 15, reasons, policies, users and data items of 30) in
// the widest letters: no two texts of a row overlap, neither on the page (what the preview and the printer
// draw) nor in the written PDF as a reader finds its words, in English and German spelling. An employee's
// ID of 15 capitals stands whole in every file type.
#include <QtTest>

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "core/AppGlobals.h"
#include "core/records/DaysawayViews.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "platform/report/FileRenderers.h"
#include "reports/Preview.h"
#include "support/ExternalTools.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/glance/MonthGlance.h"
#include "ReportJobs.h"
#include "TakenFixture.h"

using namespace taken;

namespace {

// A value of `length` characters: the widest capital, ended by `tail` so that values stay distinct.
QString Longest(int length, const QString &tail = {})
{
    return QString(length - tail.size(), QLatin1Char('W')) + tail;
}

const QString EmployeeID = QStringLiteral("WWM-2019-000001");

// A word of a PDF page as pdftotext finds it, in points.
struct PdfWord {
    QRectF Box;
    QString Text;
};

// The words of every page of a PDF file (`pdftotext -bbox`), page by page.
QList<QList<PdfWord>> PdfWords(const QString &pdf)
{
    QList<QList<PdfWord>> pages;
    const QString xhtml = ToolOutput("pdftotext", {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QXmlStreamReader xml(xhtml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            pages.append(QList<PdfWord>());
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            const double left = a.value(QStringLiteral("xMin")).toDouble(), top = a.value(QStringLiteral("yMin")).toDouble();
            const QRectF box(left, top, a.value(QStringLiteral("xMax")).toDouble() - left,
                             a.value(QStringLiteral("yMax")).toDouble() - top);
            pages.last().append({box, xml.readElementText()});
        }
    }
    return pages;
}

// Two words stand on one row when their boxes share more than half the height of the lower one.
bool OneRow(const QRectF &a, const QRectF &b)
{
    const double shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return shared > std::min(a.height(), b.height()) / 2;
}

} // namespace

class TestReportRows : public QObject {
    Q_OBJECT

private:
    SettingsSandbox m_settings;
    RecordTestDatabase m_db;
    QTemporaryDir m_dir;
    TIDStringList m_employees;
    TIDStringList m_depts;
    TIDStringList m_benefits;
    TGridRows m_rows;
    std::unique_ptr<TfrmMonthGlance> m_glance;

    // Every field the reports print at the longest value it takes.
    void FillLongest()
    {
        Fill(m_db);
        m_db.DeleteRows({"Users", "Field", "EmpField"});
        int n = 0;
        for (int reason : {Vacation, Sick, Personal})
            m_db.Exec(QStringLiteral("UPDATE Reason SET Reason = :N WHERE ReasonID = :R"),
                      {{"N", Longest(30, QString(QChar(u'A' + n++)))}, {"R", reason}});
        m_db.Exec(QStringLiteral("UPDATE BenefitPolicy SET PolicyName = :N WHERE PolicyID = 1"), {{"N", Longest(30, QStringLiteral("A"))}});
        m_db.Exec(QStringLiteral("UPDATE BenefitPolicy SET PolicyName = :N WHERE PolicyID = 2"), {{"N", Longest(30, QStringLiteral("B"))}});
        // Amounts of four and five figures in the bands.
        m_db.Exec(QStringLiteral("UPDATE BenefitDetail SET EarnedHours = 1234.5, CarryOverHours = 999.75, MaximumHours = 9999.99"));
        n = 0;
        for (int dept : {Sales, Gone, Support}) {
            m_db.Exec(QStringLiteral("UPDATE Dept SET DeptName = :N, DeptCode = :C, ManagerID = :M WHERE DeptID = :D"),
                      {{"N", Longest(50, QString(QChar(u'A' + n)))}, {"C", Longest(15, QString::number(n))}, {"M", int(Ann)}, {"D", dept}});
            ++n;
        }
        n = 0;
        for (int emp : {Ann, Bob, Cid, Dee}) {
            ++n;
            m_db.Exec(QStringLiteral("UPDATE Employee SET FirstName = :F, LastName = :L, EmpCode = :C, Position = :P, "
                                     "Comments = :K WHERE EmpID = :E"),
                      {{"F", Longest(20, QString(QChar(u'A' + n)))}, {"L", Longest(30, QString(QChar(u'A' + n)))},
                       {"C", EmployeeID.chopped(1) + QString::number(n)}, {"P", Longest(30)},
                       {"K", QStringLiteral("A comment long enough to be wrapped over more than one line of the report. ").repeated(3)},
                       {"E", emp}});
        }
        m_db.Exec(QStringLiteral("UPDATE Employee SET DeptID = 0 WHERE EmpID = :E"), {{"E", int(Cid)}});
        // Days of ten hours and more, and totals in the hundreds.
        for (int month = 1; month <= 12; ++month)
            m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType) "
                                     "VALUES (:E, :W, :R, 24, :C, 'E')"),
                      {{"E", int(Bob)}, {"W", ToQDate(D(2024, month, 12))}, {"R", 1 + month % 3}, {"C", Longest(60)}});
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (:E, 1, 1234.5, :D)"),
                  {{"E", int(Ann)}, {"D", ToQDate(D(2024, 1, 1))}});
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (1, :A, 'A', 0), (2, :B, 'M', :E)"),
                  {{"A", Longest(30, QStringLiteral("A"))}, {"B", Longest(30, QStringLiteral("B"))}, {"E", int(Ann)}});
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, :A, 1), (2, :B, 0)"),
                  {{"A", Longest(30, QStringLiteral("A"))}, {"B", Longest(30, QStringLiteral("B"))}});
        m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (:E, 1, :V), (:E, 2, :V)"),
                  {{"E", int(Ann)}, {"V", Longest(30)}});
        // The items as the options dialog lists them.
        for (int emp : {Ann, Bob, Cid})
            m_employees.Add(QString(), emp);
        m_depts.Add(Longest(50, QStringLiteral("A")), Sales);
        m_depts.Add(Longest(50, QStringLiteral("C")), Support);
        m_depts.Add(QStringLiteral("<No Department>"), 0);
        m_benefits.Add(Longest(30, QStringLiteral("C")), Personal);
        m_benefits.Add(Longest(30, QStringLiteral("B")), Sick);
        m_benefits.Add(Longest(30, QStringLiteral("A")), Vacation);
    }

    void SetJob(TfrmDAReport &host, const QString &key)
    {
        SetYearJob(host, key, {&m_depts, &m_employees, &m_benefits, m_glance->grdCalendar, &m_rows, Bob});
        host.Job.IncludeAllReasons = host.Job.IncludeDeptName = true;
    }

    void Spelling(bool german)
    {
        EnglishSettings();
        if (german)
            SpellGerman();
        EmpDisplayMode = 0;
        UserRights = urAllEntries;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(m_dir.isValid());
        FillLongest();
        EnglishSettings();
        m_glance = std::make_unique<TfrmMonthGlance>();
        m_glance->SetMonth(D(2024, 3, 10));
        m_glance->show();
        m_glance->RunActivate();
        TfrmDAReport::MetricsOverride.reset(); // the installed fonts, as the readers' own
    }
    void cleanupTestCase()
    {
        m_glance.reset();
        m_db.CloseStore();
    }

    void noTextsOfARowOverlap_data()
    {
        AddEveryKeyInBothSpellings();
    }
    void noTextsOfARowOverlap()
    {
        QFETCH(QString, key);
        QFETCH(bool, german);
        Spelling(german);
        TfrmDAReport host;
        SetJob(host, key);
        MessageRecorder messages;
        host.Generate();
        const rpt::PageSnapshot &snapshot = host.Snapshot();
        QVERIFY(snapshot.PageCount() >= 1);

        // The page: each text of a row ends before the next begins.
        int texts = 0;
        for (int p = 0; p < snapshot.PageCount(); ++p)
            for (const QList<rpt::TextRun> &row : snapshot.Pages.at(p).RunLines())
                for (qsizetype i = 1; i < row.size(); ++i, ++texts) {
                    const rpt::TextRun &left = row.at(i - 1), &right = row.at(i);
                    QVERIFY2(left.X + left.Width <= right.X + 1e-6,
                             qPrintable(QStringLiteral("page %1: \"%2\" ends at %3 in, \"%4\" begins at %5 in")
                                            .arg(p + 1).arg(left.Text).arg(left.X + left.Width).arg(right.Text).arg(right.X)));
                }
        QVERIFY(texts > 0);

        // RTF: every text of a row at a tab stop of its own, so a word processor keeps the row's cells in
        // place (with REPORT_RTF_DIR set, the file is left there for scripts/check-rtf).
        const QList<QByteArray> paragraphs = rpt::RtfOf(snapshot).split('\n');
        qsizetype line = 0;
        for (int p = 0; p < snapshot.PageCount(); ++p)
            for (const QList<rpt::TextRun> &row : snapshot.Pages.at(p).RunLines()) {
                while (line < paragraphs.size() && !paragraphs.at(line).startsWith("\\pard"))
                    ++line;
                QVERIFY(line < paragraphs.size());
                QCOMPARE(paragraphs.at(line++).count("\\tab "), row.size());
            }
        const QString keep = qEnvironmentVariable("REPORT_RTF_DIR");
        if (!keep.isEmpty())
            QVERIFY(rpt::RenderRtf(snapshot, QDir(keep).filePath(key + (german ? QStringLiteral("-de.rtf") : QStringLiteral(".rtf")))));

        // The PDF as a reader finds its words.
        if (Tool("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        const QString pdf = m_dir.filePath(key + (german ? QStringLiteral("-de.pdf") : QStringLiteral(".pdf")));
        QVERIFY(rpt::RenderPdf(snapshot, pdf));
        const QList<QList<PdfWord>> pages = PdfWords(pdf);
        QCOMPARE(pages.size(), snapshot.PageCount());
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QList<PdfWord> &words = pages.at(p);
            for (qsizetype i = 0; i < words.size(); ++i)
                for (qsizetype j = i + 1; j < words.size(); ++j) {
                    const QRectF &a = words.at(i).Box, &b = words.at(j).Box;
                    if (!OneRow(a, b))
                        continue;
                    const double overlap = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
                    QVERIFY2(overlap <= 0.5, qPrintable(QStringLiteral("page %1: \"%2\" and \"%3\" overlap by %4 pt")
                                                            .arg(p + 1).arg(words.at(i).Text, words.at(j).Text).arg(overlap)));
                }
        }
    }

    // An employee's ID of 15 capitals, the most the field holds, is never cut: on the page, in the text,
    // HTML and RTF files.
    void employeeIdStandsWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Employee List") << "EmployeeList";
        QTest::newRow("employee information") << "EmpInfo";
    }
    void employeeIdStandsWhole()
    {
        QFETCH(QString, key);
        Spelling(false);
        TfrmDAReport host;
        SetJob(host, key);
        MessageRecorder messages;
        host.Generate();
        const rpt::PageSnapshot &snapshot = host.Snapshot();
        const QString id = EmployeeID.chopped(1) + QLatin1Char('1');
        const rpt::TextRun *run = snapshot.Pages.first().Find(id);
        QVERIFY2(run, qPrintable(snapshot.Pages.first().TextLines().join(QLatin1Char('\n'))));
        QVERIFY(rpt::TextOf(snapshot).contains(id));
        QVERIFY(rpt::RtfOf(snapshot).contains(id.toLatin1() + '}'));
        const QString html = m_dir.filePath(key + QStringLiteral(".html"));
        QVERIFY(rpt::RenderHtml(snapshot, html));
        const THtmlSpans spans = HtmlSpansHolding(html, id);
        for (const QString &style : spans.Styles)
            QVERIFY2(!style.contains(QStringLiteral("overflow: hidden")), qPrintable(style)); // no browser font clips it
        QVERIFY(!spans.Styles.isEmpty());
    }
};

QTEST_MAIN(TestReportRows)
#include "tst_ReportRows.moc"
