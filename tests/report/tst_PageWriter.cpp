// The page writer and the file renderers: tab placement and the one-row justification, texts cut to their
// columns, line counting and page breaks with the header of every page, fonts, the memo wrap, boxes and
// shades, abort, the plain-text layout, and the four file types written whole or not at all, also with
// more pages than the process may open files; finished pages kept in a temporary file rather than memory.
#include <QtTest>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

#include "platform/report/FileRenderers.h"
#include "platform/report/PageWriter.h"
#include "platform/text/TextCut.h"
#include "support/ExternalTools.h"
#include "support/FileSizeLimit.h"
#include "support/OpenFileLimit.h"
#include "support/RtfPages.h"

using namespace rpt;

Q_DECLARE_METATYPE(rpt::TextRun)

namespace {

std::shared_ptr<const TextMetrics> Fixed()
{
    return std::make_shared<FixedTextMetrics>();
}

// Runs a body on a fresh writer with fixed metrics: every character of 10 pt text is 10/144 in wide.
// `spool`: finished pages go to a temporary file; `onPage` is told of every page the writer starts.
PageSnapshot Run(const std::function<void(TPageWriter &)> &body, const std::function<void(TPageWriter &)> &header = {},
                 bool spool = false, const std::function<void(const TPageWriter &)> &onPage = {})
{
    TPageWriter writer(Fixed());
    writer.SetSpooling(spool);
    if (onPage)
        writer.OnStatus = [&](const QString &) { onPage(writer); };
    writer.OnPrintHeader = header;
    writer.OnPrint = body;
    writer.Execute();
    return writer.TakeSnapshot();
}

// The bytes the program holds on the heap, small and large blocks.
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// A device that keeps nothing and notes, at every write, how far the heap has grown since Start.
class HeapWatch : public QIODevice {
public:
    qint64 Start = 0;
    qint64 Written = 0;
    qint64 MostHeapGrowth = 0;

protected:
    qint64 writeData(const char *, qint64 size) override
    {
        MostHeapGrowth = std::max(MostHeapGrowth, HeapInUse() - Start);
        Written += size;
        return size;
    }
    qint64 readData(char *, qint64) override { return -1; }
};

bool Near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// A report of `pages` pages with a title, a name and an amount on each line.
PageSnapshot Sample(int pages, double longTextWidthInches = 0, bool spool = false,
                    const std::function<void(const TPageWriter &)> &onPage = {})
{
    return Run([&](TPageWriter &w) {
        w.SetFont(QStringLiteral("Times New Roman"), 11);
        w.SetTab(0.75, TJustify::Left, 3, 0.02);
        w.SetTab(4.0, TJustify::Right, 0.5, 0.02);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                w.NewPage();
            w.SetBold(true);
            w.PrintLn(QStringLiteral("Page heading & <title> %1").arg(page));
            w.SetBold(false);
            w.PrintTab(QStringLiteral("Zoë Ångström"));
            w.PrintTab(QStringLiteral("8.5"));
            w.NewLine();
            if (longTextWidthInches > 0) {
                w.SetSectionLeft(4.6);
                w.SetSectionRight(4.6 + longTextWidthInches);
                w.Memo.SetText(QString(QStringLiteral("word ")).repeated(40));
                while (!w.Memo.Empty())
                    w.PrintLn(w.MemoLine());
            }
            // A line and a shade, so that every kind of content goes through the temporary file.
            w.DrawLine(0.75, 9.0, 7.5, 9.0, 3);
            w.SetTab(0.75, TJustify::Left, 1, 0, 1, 15);
            w.Tab();
            w.ClearTabs();
            w.SetTab(0.75, TJustify::Left, 3, 0.02);
            w.SetTab(4.0, TJustify::Right, 0.5, 0.02);
        }
    }, {}, spool, onPage);
}

// The bytes of a written report of `pages` pages (every file of an HTML one); a PDF without its creation
// date, the one part that changes from one writing to the next.
QByteArray FileBytes(TFileKind kind, const QString &path, int pages)
{
    QByteArray data;
    for (const QString &name : kind == TFileKind::Html ? HtmlPageFiles(path, pages) : QStringList{path}) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        data += file.readAll() + '\f';
    }
    if (kind == TFileKind::Pdf)
        data = QString::fromLatin1(data).remove(QRegularExpression(QStringLiteral("/CreationDate \\(D:[^)]*\\)"))).toLatin1();
    return data;
}

TextRun Run(double x, double y, const QString &text, double columnEnd = 0)
{
    TextRun run;
    run.X = x;
    run.Y = y;
    run.Text = text;
    run.ColumnEnd = columnEnd;
    return run;
}

// A text line with each piece starting at its column.
QString Columns(std::initializer_list<std::pair<int, QString>> pieces)
{
    QString line;
    for (const auto &[column, text] : pieces)
        line += QString(column - line.size(), QLatin1Char(' ')) + text;
    return line;
}

} // namespace

class TestPageWriter : public QObject {
    Q_OBJECT

private slots:
    void tabsPlaceTextByJustification_data()
    {
        QTest::addColumn<int>("justify");
        QTest::addColumn<bool>("rowOverride");
        QTest::addColumn<double>("expectedX");
        QTest::addColumn<double>("nextRowX");
        // Tab at 2.0, 1.0 wide, margin 0.02; "abcd" at 10 pt is 4 * 5/72 in wide.
        const double width = 4 * 5.0 / 72;
        QTest::newRow("left") << int(TJustify::Left) << false << 2.02 << 2.02;
        QTest::newRow("right") << int(TJustify::Right) << false << 3.0 - 0.02 - width << 3.0 - 0.02 - width;
        QTest::newRow("centre") << int(TJustify::Center) << false << 2.5 - width / 2 << 2.5 - width / 2;
        QTest::newRow("left tab, row set right") << int(TJustify::Left) << true << 3.0 - 0.02 - width << 2.02;
    }
    void tabsPlaceTextByJustification()
    {
        QFETCH(int, justify);
        QFETCH(bool, rowOverride);
        QFETCH(double, expectedX);
        QFETCH(double, nextRowX);
        const PageSnapshot snapshot = Run([&](TPageWriter &w) {
            w.SetTab(2.0, TJustify(justify), 1.0, 0.02);
            if (rowOverride)
                w.SetRowJustify(TJustify::Right);
            w.PrintTab(QStringLiteral("abcd"));
            QVERIFY(Near(w.XPos(), expectedX + 4 * 5.0 / 72)); // the cursor stands after the text
            w.NewLine();
            w.PrintTab(QStringLiteral("next")); // the override lasts one row
        });
        const SnapshotPage &page = snapshot.Pages.first();
        QCOMPARE(page.Texts.size(), 2);
        QVERIFY2(Near(page.Texts.at(0).X, expectedX), qPrintable(QString::number(page.Texts.at(0).X)));
        QVERIFY2(Near(page.Texts.at(1).X, nextRowX), qPrintable(QString::number(page.Texts.at(1).X)));
    }

    void tabsSkipSaveAndRestore()
    {
        const PageSnapshot snapshot = Run([](TPageWriter &w) {
            w.SetTab(1.0, TJustify::Left, 1, 0);
            w.SetTab(3.0, TJustify::Left, 1, 0);
            w.Tab();
            w.PrintTab(QStringLiteral("second"));
            w.NewLine();
            w.SaveTabs();
            w.ClearTabs();
            w.SetTab(5.0, TJustify::Left, 1, 0);
            w.PrintTab(QStringLiteral("other"));
            w.NewLine();
            w.RestoreTabs();
            w.PrintTab(QStringLiteral("first"));
            w.PrintTab(QStringLiteral("again"));
            w.PrintTab(QStringLiteral("past")); // no third stop: printed where the cursor is
        });
        const SnapshotPage &page = snapshot.Pages.first();
        QVERIFY(Near(page.Find(QStringLiteral("second"))->X, 3.0));
        QVERIFY(Near(page.Find(QStringLiteral("other"))->X, 5.0));
        QVERIFY(Near(page.Find(QStringLiteral("first"))->X, 1.0));
        QVERIFY(Near(page.Find(QStringLiteral("again"))->X, 3.0));
        QVERIFY(Near(page.Find(QStringLiteral("past"))->X, 3.0 + 5 * 5.0 / 72)); // right after "again"
        QCOMPARE(page.TextLines(), QStringList({QStringLiteral("second"), QStringLiteral("other"),
                                                QStringLiteral("first | again | past")}));
    }

    // Texts in left-justified tabs end at their column; the cut shows with a mark, and the column's end
    // stays with the text for renderers that set it in other widths.
    void textsAreCutToTheirColumn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("columnEnd");
        QTest::addColumn<QString>("shown");
        // 10 pt: every character 5/72 in wide; the cut mark is one character more.
        const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        QTest::newRow("before the next stop") << "first of two" << text << 2.0 << QStringLiteral("abcdefghijklm") + QChar(CutMark);
        QTest::newRow("last stop: the section's edge") << "last" << text << 8.0 << text;
        QTest::newRow("heading stop over the columns") << "heading" << text << 8.0 << text;
        QTest::newRow("printed at the cursor in a tab") << "cursor" << text << 2.0 << QStringLiteral("abcdefghijklm") + QChar(CutMark);
        QTest::newRow("right-aligned amount") << "right" << text << 0.0 << text;
        // the cut falls inside a user-perceived character: the whole character goes
        QTest::newRow("a letter keeps its accent") << "first of two" << QStringLiteral("abcdefghijklm\u0301nopqrstuvwxyz") << 2.0
                                                   << QStringLiteral("abcdefghijkl") + QChar(CutMark);
        QTest::newRow("a flag stays whole") << "first of two"
                                            << QStringLiteral("abcdefghijk") + QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") + QStringLiteral("nopqrstuvwxyz")
                                            << 2.0 << QStringLiteral("abcdefghijk") + QChar(CutMark);
    }
    void textsAreCutToTheirColumn()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(double, columnEnd);
        QFETCH(QString, shown);
        const PageSnapshot snapshot = Run([&](TPageWriter &w) {
            w.SetCutToColumns(true);
            if (how == u"heading") {
                w.SetTab(1.0, TJustify::Left, 2.0, 0.02);
                w.SetTab(1.25, TJustify::Left, 0.75, 0.02); // begins inside the first stop
            } else if (how == u"last") {
                w.SetTab(1.0, TJustify::Left, 1.0, 0.02);
            } else {
                w.SetTab(1.0, TJustify::Left, 0.8, 0.02);
                w.SetTab(2.0, how == u"right" ? TJustify::Right : TJustify::Left, 1.0, 0.02);
            }
            if (how == u"right")
                w.Tab();
            if (how == u"cursor") {
                w.Tab();
                w.SetXPos(1.02);
                w.Print(text);
            } else {
                w.PrintTab(text);
            }
        });
        const TextRun &run = snapshot.Pages.first().Texts.first();
        QCOMPARE(run.Text, shown);
        QCOMPARE(run.ColumnEnd, columnEnd);
        if (columnEnd > 0)
            QVERIFY2(run.X + run.Width <= columnEnd + 1e-9, qPrintable(QString::number(run.X + run.Width)));
    }

    // In every layout, cut to its columns or not, a left-justified text ends before the next text of its
    // row, whatever stop it stands in; dates and amounts stay whole, a code may pass its column but not the
    // next text, and an amount wider than its stop keeps out of the cell before it.
    void textsEndBeforeTheNextTextOfTheirRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cutToColumns");
        QTest::addColumn<QStringList>("texts");
        const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        const QString mark = QString(QChar(CutMark));
        // 10 pt: every character 5/72 in wide, the mark one more.
        QTest::newRow("heading stop, the next text two stops on")
            << "heading" << false << QStringList{alphabet + QStringLiteral("a") + mark, QStringLiteral("X7")};
        QTest::newRow("stop wider than the gap to the next") << "wide" << false << QStringList{alphabet.left(13) + mark, QStringLiteral("Yes")};
        QTest::newRow("alone on its row") << "alone" << false << QStringList{alphabet};
        QTest::newRow("more of the same cell") << "more" << false << QStringList{QStringLiteral("Anniv"), QStringLiteral(" (09/20/2015)")};
        QTest::newRow("a date stays whole") << "date" << false << QStringList{QStringLiteral("12/31/2024"), QStringLiteral("Yes")};
        QTest::newRow("an amount wider than its stop") << "amount" << false << QStringList{alphabet.left(13), QStringLiteral("1234567.89")};
        QTest::newRow("a code passes its column") << "code" << true << QStringList{QStringLiteral("WWM-2019-000001"), QStringLiteral("Yes")};
        QTest::newRow("a code meets the next text") << "long code" << true
                                                    << QStringList{QStringLiteral("WWM-2019-0") + mark, QStringLiteral("Yes")};
    }
    void textsEndBeforeTheNextTextOfTheirRow()
    {
        QFETCH(QString, how);
        QFETCH(bool, cutToColumns);
        QFETCH(QStringList, texts);
        const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        const PageSnapshot snapshot = Run([&](TPageWriter &w) {
            w.SetCutToColumns(cutToColumns);
            if (how == u"heading") {
                w.SetTab(1.0, TJustify::Left, 2.5, 0.02);
                w.SetTab(1.5, TJustify::Left, 1.0, 0.02); // begins inside the first stop
                w.SetTab(3.0, TJustify::Left, 1.0, 0.02);
                w.PrintTab(alphabet + alphabet);
                w.Tab();
                w.PrintTab(QStringLiteral("X7"));
            } else if (how == u"wide") {
                w.SetTab(1.0, TJustify::Left, 3.0, 0.02);
                w.SetTab(2.0, TJustify::Left, 1.0, 0.02);
                w.PrintTab(alphabet);
                w.PrintTab(QStringLiteral("Yes"));
            } else if (how == u"alone") {
                w.SetTab(1.0, TJustify::Left, 1.0, 0.02);
                w.SetTab(2.0, TJustify::Left, 1.0, 0.02);
                w.PrintTab(alphabet);
            } else if (how == u"more") {
                w.SetTab(1.0, TJustify::Left, 1.0, 0.02);
                w.SetTab(2.5, TJustify::Left, 1.0, 0.02);
                w.PrintTab(QStringLiteral("Anniv"));
                w.Print(QStringLiteral(" (09/20/2015)"));
            } else if (how == u"date") {
                w.SetTab(1.0, TJustify::Left, 0.5, 0.02);
                w.SetTab(1.5, TJustify::Left, 1.0, 0.02);
                w.PrintTab(QStringLiteral("12/31/2024"));
                w.PrintTab(QStringLiteral("Yes"));
            } else if (how == u"amount") {
                w.SetTab(1.0, TJustify::Left, 1.0, 0.02);
                w.SetTab(2.0, TJustify::Right, 0.3, 0.02);
                w.PrintTab(alphabet.left(13));
                w.PrintTab(QStringLiteral("1234567.89"));
            } else {
                w.SetTab(1.0, TJustify::Left, how == u"code" ? 1.05 : 0.8, 0.02);
                w.SetTab(how == u"code" ? 2.05 : 1.8, TJustify::Left, 1.0, 0.02);
                w.PrintTab(QStringLiteral("WWM-2019-000001"));
                w.PrintTab(QStringLiteral("Yes"));
            }
        });
        const QList<TextRun> row = snapshot.Pages.first().RunLines().first();
        QStringList shown;
        for (const TextRun &run : row)
            shown << run.Text;
        QCOMPARE(shown, texts);
        for (qsizetype i = 1; i < row.size(); ++i) {
            const TextRun &left = row.at(i - 1), &right = row.at(i);
            if (how != u"date") // a date is never cut, even where a layout gives it too little room
                QVERIFY2(left.X + left.Width <= right.X + 1e-9, qPrintable(left.Text));
            if (left.Text.endsWith(QChar(CutMark))) // renderers cut it there too
                QVERIFY(Near(left.ColumnEnd, right.X - RowGap));
        }
        if (how == u"amount")
            QVERIFY(Near(row.last().X, 2.02)); // at the stop's inner edge, not in the cell before
    }

    // A cut inside a right-to-left override keeps the override's closing mark, before the cut mark, so the
    // rest of the line keeps its direction: on the page, in the text file, and in every other cut.
    void cutsCloseTheirOverrides()
    {
        const QString rlo(QChar(0x202E)), pdf(QChar(0x202C));
        const QString text = rlo + QStringLiteral("abcdefghijklmnopqrstuvwxyz") + pdf;
        const PageSnapshot snapshot = Run([&](TPageWriter &w) {
            w.SetTab(1.0, TJustify::Left, 1.0, 0.02);
            w.SetTab(2.0, TJustify::Left, 1.0, 0.02);
            w.PrintTab(text); // cut by the next text
            w.PrintTab(QStringLiteral("Yes"));
            w.NewLine();
            w.SetCutToColumns(true);
            w.PrintTab(text); // cut at its column
        });
        const QList<QList<TextRun>> rows = snapshot.Pages.first().RunLines();
        QCOMPARE(rows.size(), 2);
        for (const auto &row : rows) {
            const QString &cut = row.first().Text;
            QVERIFY2(cut.startsWith(rlo + QStringLiteral("abc")) && cut.endsWith(pdf + QChar(CutMark)), qPrintable(cut));
            QVERIFY(BidiClosers(cut).isEmpty());
        }

        PageSnapshot file;
        SnapshotPage page;
        page.Texts = {Run(1.0, 2.0, text, 1.6), Run(1.6, 2.0, QStringLiteral("Sick"), 2.4)};
        file.Pages << page;
        const QString line = TextOf(file).trimmed();
        QVERIFY2(line.contains(pdf + QStringLiteral("... Sick")), qPrintable(line));
        QVERIFY(BidiClosers(line).isEmpty());

        QCOMPARE(CutWithEllipsis(text, 6), rlo + QStringLiteral("ab") + pdf + QStringLiteral("..."));
        QCOMPARE(BidiClosers(QString(QChar(0x2067)) + rlo + QStringLiteral("x")), pdf + QChar(0x2069));
    }

    // Header and footer lines and free texts keep inside the section; a centred line too wide for it is
    // cut and centred.
    void linesKeepInsideTheSection()
    {
        const QString wide = QString(150, QLatin1Char('W'));
        const PageSnapshot snapshot = Run([&](TPageWriter &w) {
            w.PrintHeader(wide, TJustify::Center);
            w.PrintFooter(wide, TJustify::Right);
            w.SetXPos(7.0);
            w.Print(QStringLiteral("runs past the edge"));
        });
        for (const TextRun &run : snapshot.Pages.first().Texts) {
            QVERIFY2(run.X >= 0.5 - 1e-9 && run.X + run.Width <= 8.0 + 1e-9, qPrintable(run.Text));
            QVERIFY(run.Text.endsWith(QChar(CutMark)));
        }
        const TextRun &header = snapshot.Pages.first().Texts.first();
        QVERIFY(Near(header.X + header.Width / 2, 4.25));
    }

    void linesLeftDecidesPageBreaks()
    {
        // 10 pt lines are 12.5/72 in apart; the 0.8 in between the body top and the section bottom hold
        // four of them.
        int headers = 0;
        QList<int> linesLeft;
        const PageSnapshot snapshot = Run(
            [&](TPageWriter &w) {
                for (int i = 0; i < 12; ++i) {
                    if (w.LinesLeft() < 1)
                        w.NewPage();
                    linesLeft << w.LinesLeft();
                    w.PrintLn(QStringLiteral("line %1").arg(i));
                }
            },
            [&](TPageWriter &w) {
                ++headers;
                w.SetSectionTop(1.0);
                w.SetSectionBottom(2.0);
                w.PrintHeader(QStringLiteral("Page %1").arg(w.CurrentPage()), TJustify::Center);
                w.SetSectionTop(1.2);
                w.SetTopOfPage();
                w.Home();
            });
        QCOMPARE(headers, 3);
        QCOMPARE(snapshot.PageCount(), 3);
        QCOMPARE(linesLeft, QList<int>({4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1}));
        for (int p = 0; p < 3; ++p) {
            const QStringList lines = snapshot.Pages.at(p).TextLines();
            QCOMPARE(lines.first(), QStringLiteral("Page %1").arg(p + 1));
            QCOMPARE(lines.size(), 5);
            // Every line of the body lies inside the section.
            for (const TextRun &run : snapshot.Pages.at(p).Texts)
                QVERIFY(run.Y <= 2.0);
        }
        // The header's centred line is centred between the section edges (0.5 and 8.0).
        const TextRun *title = snapshot.Pages.at(1).Find(QStringLiteral("Page 2"));
        QVERIFY(Near(title->X + title->Width / 2, 4.25));
    }

    void fontResetsStylesAndColour()
    {
        const PageSnapshot snapshot = Run([](TPageWriter &w) {
            w.SetFont(QStringLiteral("Times New Roman"), 12);
            w.SetBold(true);
            w.SetUnderline(true);
            w.SetFontColor(Qt::red);
            w.Print(QStringLiteral("styled"));
            w.SetFont(QStringLiteral("Times New Roman"), 11);
            w.Print(QStringLiteral("plain"));
        });
        const TextRun *styled = snapshot.Pages.first().Find(QStringLiteral("styled"));
        const TextRun *plain = snapshot.Pages.first().Find(QStringLiteral("plain"));
        QVERIFY(styled->Font.Bold && styled->Font.Underline && styled->Font.Color == qRgb(255, 0, 0));
        QVERIFY(!plain->Font.Bold && !plain->Font.Underline && plain->Font.Color == qRgb(0, 0, 0));
        QCOMPARE(plain->Font.Size, 11.0);
        QVERIFY(Near(plain->X, styled->X + styled->Width)); // text at the cursor follows on
    }

    void memoWrapsToTheSection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        // 10 pt: 0.5 in holds 7 characters.
        QTest::newRow("fits") << QStringLiteral("short") << 0.5 << QStringList{QStringLiteral("short")};
        QTest::newRow("word wrap") << QStringLiteral("aa bb cc dd") << 0.5
                                   << QStringList{QStringLiteral("aa bb"), QStringLiteral("cc dd")};
        QTest::newRow("line breaks kept") << QStringLiteral("one\r\ntwo") << 2.0
                                          << QStringList{QStringLiteral("one"), QStringLiteral("two")};
        QTest::newRow("long word cut") << QStringLiteral("abcdefghij") << 0.5
                                       << QStringList{QStringLiteral("abcdefg"), QStringLiteral("hij")};
        // a break inside a user-perceived character moves the whole character to the next line
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\x89");
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        QTest::newRow("emoji across the break") << QStringLiteral("abcdef") + emoji + QStringLiteral("gh") << 0.5
                                                << QStringList{QStringLiteral("abcdef"), emoji + QStringLiteral("gh")};
        QTest::newRow("flag across the break") << QStringLiteral("abcde") + flag << 0.5
                                               << QStringList{QStringLiteral("abcde"), flag};
        QTest::newRow("accent across the break") << QStringLiteral("abcdefe\u0301x") << 0.5
                                                 << QStringList{QStringLiteral("abcdef"), QStringLiteral("e\u0301x")};
        QTest::newRow("nothing fits: one whole character a line") << emoji + emoji << 0.01 << QStringList{emoji, emoji};
    }
    void memoWrapsToTheSection()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        QStringList got;
        Run([&](TPageWriter &w) {
            w.SetSectionLeft(4.0);
            w.SetSectionRight(4.0 + width);
            w.Memo.SetText(text);
            while (!w.Memo.Empty() && got.size() < 10)
                got << w.MemoLine();
        });
        QCOMPARE(got, lines);
    }

    void boxLinesAndShades()
    {
        const PageSnapshot snapshot = Run([](TPageWriter &w) {
            w.SetPixelsPerInch(100);
            w.SetTab(TTabStop{1.0, TJustify::Left, 2.0, 0.02, 2, 0, 0, 1, 25});
            w.PrintTab(QStringLiteral("boxed"));
        });
        const SnapshotPage &page = snapshot.Pages.first();
        QCOMPARE(page.Shades.size(), 1);
        QCOMPARE(page.Shades.first().Percent, 25);
        QVERIFY(Near(page.Shades.first().Rect.left(), 1.0));
        QVERIFY(Near(page.Shades.first().Rect.width(), 2.0));
        QCOMPARE(page.Lines.size(), 2); // left and bottom only
        QVERIFY(Near(page.Lines.at(0).Thickness, 0.02));
        QVERIFY(Near(page.Lines.at(0).X1, 1.0) && Near(page.Lines.at(0).X2, 1.0));
        QVERIFY(Near(page.Lines.at(1).Y1, page.Lines.at(1).Y2));
    }

    void abortEndsTheJob()
    {
        TPageWriter writer(Fixed());
        writer.OnStatus = [&](const QString &status) {
            if (status == QLatin1String("Generating page 3"))
                writer.Abort();
        };
        writer.OnPrint = [](TPageWriter &w) {
            for (int i = 0; i < 10; ++i)
                w.NewPage();
        };
        QVERIFY_THROWS_EXCEPTION(EReportAborted, writer.Execute());
        QCOMPARE(writer.Snapshot().PageCount(), 3);
    }

    void fileTypePicksTheRenderer_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("pdf") << QStringLiteral("pdf") << int(TFileKind::Pdf);
        QTest::newRow("rtf") << QStringLiteral("RTF") << int(TFileKind::Rtf);
        QTest::newRow("txt") << QStringLiteral("TXT") << int(TFileKind::Text);
        QTest::newRow("htm") << QStringLiteral("HTM") << int(TFileKind::Html);
        QTest::newRow("anything") << QStringLiteral("DOC") << int(TFileKind::Html);
    }
    void fileTypePicksTheRenderer()
    {
        QFETCH(QString, type);
        QFETCH(int, kind);
        QCOMPARE(int(FileKindOf(type)), kind);
    }

    void textKeepsColumnsAndWidth()
    {
        QLocale::setDefault(QLocale::c());
        const PageSnapshot snapshot = Sample(2, 2.9);
        const QString text = TextOf(snapshot);
        QCOMPARE(text.count(QLatin1Char('\f')), 1);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &line : lines)
            QVERIFY2(line.size() <= 80, qPrintable(line));
        // At 10 characters per inch the name at 0.77 in starts in column 8 (the amount is right-aligned
        // and follows it on the same line).
        const QString nameLine = *std::find_if(lines.begin(), lines.end(),
                                               [](const QString &l) { return l.contains(QStringLiteral("Zoë")); });
        QCOMPARE(nameLine.indexOf(QStringLiteral("Zoë")), 8);
        QVERIFY(nameLine.trimmed().endsWith(QStringLiteral("8.5")));
        // Nothing of the long text is lost.
        QCOMPARE(text.count(QStringLiteral("word")), 80);
    }

    // Plain text at 10 characters and 6 lines per inch.
    void textLayout_data()
    {
        QTest::addColumn<QList<TextRun>>("runs");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QStringList>("lines");
        const QString comment = QStringLiteral("Went to the mountains with the family for a week of skiing and more");
        QTest::newRow("long comment: broken at spaces, continued in its column")
            << QList<TextRun>{Run(1.02, 2.0, QStringLiteral("02/05/2024")), Run(2.22, 2.0, QStringLiteral("Vacation")),
                              Run(4.0, 2.0, QStringLiteral("8.00")), Run(4.6, 2.0, comment)}
            << false
            << QStringList{Columns({{10, QStringLiteral("02/05/2024")}, {22, QStringLiteral("Vacation")}, {40, QStringLiteral("8.00")},
                                    {46, QStringLiteral("Went to the mountains with the")}}),
                           Columns({{46, QStringLiteral("family for a week of skiing and")}}), Columns({{46, QStringLiteral("more")}})};
        // A number in a name stays whole too: the first cell keeps "36," and the second column moves right.
        QTest::newRow("calendar cells cut to their cells")
            << QList<TextRun>{Run(0.47, 2.0, QStringLiteral("Employee 36, Bob"), 1.81), Run(1.83, 2.0, QStringLiteral("Employee 7, Ann"), 3.17)}
            << true
            << QStringList{Columns({{5, QStringLiteral("Employee 36,...")}, {21, QStringLiteral("Employee 7, Ann")}})};
        // Start Date and Term Date have 8 columns each: a date needs 10 and a space, so every line's later
        // columns move right, the headings under them with them.
        QTest::newRow("dates in narrow columns: the next columns move right")
            << QList<TextRun>{Run(4.0, 2.0, QStringLiteral("Start Date"), 4.8), Run(4.8, 2.0, QStringLiteral("Term Date"), 5.6),
                              Run(5.6, 2.0, QStringLiteral("Benefits"), 6.4), Run(4.0, 2.1757, QStringLiteral("10/28/2019"), 4.8),
                              Run(4.8, 2.1757, QStringLiteral("10/08/2024"), 5.6), Run(5.6, 2.1757, QStringLiteral("Yes"), 6.4)}
            << false
            << QStringList{Columns({{40, QStringLiteral("Start Date")}, {51, QStringLiteral("Term Date")}, {62, QStringLiteral("Benefits")}}),
                           Columns({{40, QStringLiteral("10/28/2019")}, {51, QStringLiteral("10/08/2024")}, {62, QStringLiteral("Yes")}})};
        QTest::newRow("an amount keeps its unit, words are cut")
            << QList<TextRun>{Run(1.0, 2.0, QStringLiteral("120.00 hours per year"), 2.0),
                              Run(2.0, 2.0, QStringLiteral("Employee Anniversary"), 3.0), Run(3.0, 2.0, QStringLiteral("Cal"), 4.0)}
            << false
            << QStringList{Columns({{10, QStringLiteral("120.00 hours...")}, {26, QStringLiteral("Employ...")}, {36, QStringLiteral("Cal")}})};
        QTest::newRow("a cut keeps a letter with its mark")
            << QList<TextRun>{Run(1.0, 2.0, QStringLiteral("Ame\u0301lie Ze\u0301phyrine"), 1.6), Run(1.6, 2.0, QStringLiteral("Sick"), 2.4)}
            << false << QStringList{Columns({{10, QStringLiteral("Am...")}, {16, QStringLiteral("Sick")}})};
        QTest::newRow("the page number stays on the row of its label")
            << QList<TextRun>{Run(0.5, 0.5, QStringLiteral("Date: 12/18/2026")), Run(7.5, 0.5, QStringLiteral("Page: 12"))} << false
            << QStringList{Columns({{5, QStringLiteral("Date: 12/18/2026")}, {72, QStringLiteral("Page: 12")}})};
        // 11 pt lines are 0.1757 in apart, a little more than a row: the second baseline falls two rows on.
        QTest::newRow("entries on adjacent baselines")
            << QList<TextRun>{Run(0.77, 2.1585, QStringLiteral("Able, Ann")), Run(0.77, 2.3342, QStringLiteral("Baker, Bob"))} << false
            << QStringList{Columns({{8, QStringLiteral("Able, Ann")}}), Columns({{8, QStringLiteral("Baker, Bob")}})};
        QTest::newRow("an empty line on the page stays")
            << QList<TextRun>{Run(0.77, 2.0, QStringLiteral("Able, Ann")), Run(0.77, 2.3514, QStringLiteral("Baker, Bob"))} << false
            << QStringList{Columns({{8, QStringLiteral("Able, Ann")}}), QString(), Columns({{8, QStringLiteral("Baker, Bob")}})};
        // A short cell pushed right by its long neighbour keeps its text: never the mark alone.
        const QString wide = QString(70, QLatin1Char('W'));
        for (const char *cell : {"X7", "Sick", "Yes"})
            QTest::newRow(qPrintable(QStringLiteral("pushed short cell: %1").arg(QLatin1String(cell))))
                << QList<TextRun>{Run(1.0, 2.0, wide, 8.0), Run(3.8, 2.0, QString::fromLatin1(cell), 8.0)} << false
                << QStringList{Columns({{10, wide.left(66) + QStringLiteral("...")}, {80, QString::fromLatin1(cell)}})};
        QTest::newRow("a date at the right edge moves left")
            << QList<TextRun>{Run(7.6, 2.0, QStringLiteral("12/31/2024"))} << false
            << QStringList{Columns({{70, QStringLiteral("12/31/2024")}})};
    }
    void textLayout()
    {
        QFETCH(QList<TextRun>, runs);
        QFETCH(bool, landscape);
        QFETCH(QStringList, lines);
        PageSnapshot snapshot;
        SnapshotPage page;
        if (landscape)
            std::swap(page.Width, page.Height);
        page.Texts = runs;
        snapshot.Pages << page;
        QStringList got = TextOf(snapshot).split(QLatin1Char('\n'));
        while (!got.isEmpty() && got.first().isEmpty())
            got.removeFirst();
        while (!got.isEmpty() && got.last().isEmpty())
            got.removeLast();
        QCOMPARE(got, lines);
    }

    void filesAreWrittenWhole()
    {
        QTemporaryDir dir;
        const PageSnapshot snapshot = Sample(3);
        QString error;

        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY2(RenderPdf(snapshot, pdf, &error), qPrintable(error));
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (!Tool("pdfinfo").isEmpty()) {
            QProcess info;
            info.start(Tool("pdfinfo"), {pdf});
            QVERIFY(info.waitForFinished());
            QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))));
        }
        if (!Tool("pdftotext").isEmpty()) {
            QProcess text;
            text.start(Tool("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished());
            const QString out = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(out.contains(QStringLiteral("Zoë Ångström")) && out.contains(QStringLiteral("title> 3")), qPrintable(out));
        }

        if (!Tool("pdffonts").isEmpty()) {
            // Every font is embedded, so the file shows the same on a machine without it.
            QProcess fonts;
            fonts.start(Tool("pdffonts"), {pdf});
            QVERIFY(fonts.waitForFinished());
            const QStringList rows = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
            QVERIFY(!rows.isEmpty());
            for (const QString &row : rows) {
                // The columns end with "emb sub uni" and the object number's two parts.
                const QStringList columns = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                QVERIFY2(columns.size() > 5 && columns.at(columns.size() - 5) == QLatin1String("yes"), qPrintable(row));
            }
        }

        const QString html = dir.filePath(QStringLiteral("r.html"));
        QVERIFY2(RenderHtml(snapshot, html, &error), qPrintable(error));
        const QStringList pages = HtmlPageFiles(html, 3);
        QCOMPARE(pages.at(1), dir.filePath(QStringLiteral("r_2.html")));
        for (const QString &page : pages) {
            QFile file(page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&file);
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(page + QLatin1Char(' ') + xml.errorString()));
            if (!Tool("xmllint").isEmpty())
                QCOMPARE(QProcess::execute(Tool("xmllint"), {QStringLiteral("--noout"), page}), 0);
        }

        const QByteArray rtf = RtfOf(snapshot);
        int depth = 0;
        for (qsizetype i = 0; i < rtf.size(); ++i) {
            if (rtf.at(i) == '\\') {
                ++i;
                continue;
            }
            depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
            QVERIFY(depth >= 0);
        }
        QCOMPARE(depth, 0);
        QCOMPARE(rtf.count("\\pagebb"), 2);
        QVERIFY(rtf.contains("\\u" + QByteArray::number(0xEB) + "?")); // ë
        QVERIFY(rtf.contains("Page heading & <title> 2"));
    }

    // A browser sets each text in the first font of the page's list that it has, or in the generic family
    // at the end: on a machine without the Windows fonts that must be a font of the same widths as the
    // page measured, or dates are clipped and texts run into their neighbours.
    void htmlFontsKeepThePageWidths_data()
    {
        QTest::addColumn<QString>("font");
        for (const char *font : {"Times New Roman", "Arial", "Courier New"})
            QTest::newRow(font) << QString::fromLatin1(font);
    }
    void htmlFontsKeepThePageWidths()
    {
        QFETCH(QString, font);
        const std::shared_ptr<const TextMetrics> metrics = FontTextMetrics();
        TPageWriter writer(metrics);
        writer.OnPrint = [&](TPageWriter &w) {
            w.SetFont(font, 11);
            w.PrintLn(QStringLiteral("Anniv (09/20/2015) 60.00 hours Zoë Ångström"));
        };
        writer.Execute();
        const PageSnapshot snapshot = writer.TakeSnapshot();
        const TextRun run = snapshot.Pages.first().Texts.first();

        QTemporaryDir dir;
        const QString html = dir.filePath(QStringLiteral("fonts.html"));
        QVERIFY(RenderHtml(snapshot, html));
        QFile file(html);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString style;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"span")
                style = xml.attributes().value(QStringLiteral("style")).toString();
        QVERIFY(!xml.hasError());
        const QRegularExpressionMatch list = QRegularExpression(QStringLiteral("font-family: ([^;]*);")).match(style);
        QVERIFY2(list.hasMatch(), qPrintable(style));

        const QStringList installed = QFontDatabase::families();
        QString shown;
        for (QString family : list.captured(1).split(QLatin1Char(','))) {
            family = family.trimmed().remove(QLatin1Char('\''));
            if (installed.contains(family) || family == u"serif" || family == u"sans-serif" || family == u"monospace") {
                shown = family;
                break;
            }
        }
        QVERIFY2(!shown.isEmpty(), qPrintable(style));
        FontSpec inBrowser = run.Font;
        inBrowser.Name = shown;
        const double width = metrics->Width(inBrowser, run.Text);
        QVERIFY2(std::abs(width - run.Width) < run.Width * 0.002,
                 qPrintable(QStringLiteral("%1 in %2: %3 in, on the page %4 in").arg(style, shown).arg(width).arg(run.Width)));
    }

    // HTML pages are written one after the other, so a report of more pages than the process may open
    // files arrives whole; when not even one file can be opened, nothing is left behind.
    void htmlOfMorePagesThanOpenFiles()
    {
        QTemporaryDir dir;
        const int pages = OpenFileLimit::LowestFree() + 40;
        const PageSnapshot snapshot = Sample(pages);
        const QString html = dir.filePath(QStringLiteral("long.html"));
        QString error;
        bool written = false;
        {
            OpenFileLimit limit(8);
            QVERIFY(limit.IsSet());
            written = RenderHtml(snapshot, html, &error);
        }
        QVERIFY2(written, qPrintable(error));
        const QStringList files = HtmlPageFiles(html, pages);
        for (int page = 1; page <= pages; ++page) {
            QFile file(files.at(page - 1));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QByteArray data = file.readAll();
            QVERIFY(data.contains(QStringLiteral("&lt;title&gt; %1<").arg(page).toUtf8()));
            QVERIFY(data.trimmed().endsWith("</html>"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), pages);

        {
            OpenFileLimit limit(0);
            QVERIFY(limit.IsSet());
            written = RenderHtml(Sample(3), dir.filePath(QStringLiteral("refused.html")), &error);
        }
        QVERIFY(!written);
        QCOMPARE(error, qt_error_string(EMFILE));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), pages);
    }

    // The RTF goes out as the pages are read back, as the other files do: at every write the writer holds
    // about a page, never the document, however long the report.
    void rtfIsWrittenAsThePagesAreRead()
    {
        const PageSnapshot snapshot = Sample(3000, 2.9, true);
        HeapWatch device;
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.Start = HeapInUse();
        QVERIFY(WriteRtf(snapshot, device));
        QVERIFY2(device.Written > 2 * 1024 * 1024, qPrintable(QString::number(device.Written)));
        QVERIFY2(device.MostHeapGrowth < 512 * 1024,
                 qPrintable(QStringLiteral("%1 bytes more on the heap while writing %2").arg(device.MostHeapGrowth).arg(device.Written)));
        // The same document as the one built whole.
        QCOMPARE(device.Written, qint64(RtfOf(snapshot).size()));
    }

    // A job for a file or the printer keeps only the page it is writing in memory: every finished page
    // goes to a temporary file and reads back as it was written, in any order and from a copy as well.
    void spoolingKeepsOnePageInMemory()
    {
        constexpr int Pages = 150;
        int mostHeld = 0;
        const PageSnapshot spooled = Sample(Pages, 2.9, true, [&](const TPageWriter &w) {
            mostHeld = std::max(mostHeld, w.Snapshot().Pages.HeldPages());
        });
        const PageSnapshot held = Sample(Pages, 2.9);
        QCOMPARE(spooled.PageCount(), Pages);
        QCOMPARE(mostHeld, 1);
        QCOMPARE(spooled.Pages.HeldPages(), 1);
        QCOMPARE(held.Pages.HeldPages(), Pages);
        for (int p = 0; p < Pages; ++p)
            QVERIFY2(spooled.Pages.at(p) == held.Pages.at(p), qPrintable(QString::number(p + 1)));
        const PageSnapshot copy = spooled;
        for (int p : {Pages - 2, 0, Pages - 1, 7})
            QVERIFY2(copy.Pages.at(p) == held.Pages.at(p), qPrintable(QString::number(p + 1)));
        QVERIFY(spooled.Pages.ReadError().isEmpty());
    }

    // Every file type is the same, byte for byte, whether its pages come from the temporary file or
    // from memory.
    void spooledPagesWriteTheSameFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << int(TFileKind::Pdf) << QStringLiteral("r.pdf");
        QTest::newRow("rtf") << int(TFileKind::Rtf) << QStringLiteral("r.rtf");
        QTest::newRow("text") << int(TFileKind::Text) << QStringLiteral("r.txt");
        QTest::newRow("html") << int(TFileKind::Html) << QStringLiteral("r.html");
    }
    void spooledPagesWriteTheSameFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        constexpr int Pages = 40;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("spooled")) && QDir(dir.path()).mkdir(QStringLiteral("held")));
        const QString spooledPath = dir.filePath(QStringLiteral("spooled/") + name);
        const QString heldPath = dir.filePath(QStringLiteral("held/") + name);
        const PageSnapshot spooled = Sample(Pages, 2.9, true);
        QCOMPARE(spooled.Pages.SpooledPages(), Pages - 1);
        QString error;
        QVERIFY2(RenderFile(TFileKind(kind), spooled, spooledPath, &error), qPrintable(error));
        QVERIFY2(RenderFile(TFileKind(kind), Sample(Pages, 2.9), heldPath, &error), qPrintable(error));
        const QByteArray written = FileBytes(TFileKind(kind), spooledPath, Pages);
        QVERIFY(written.size() > Pages * 100);
        QVERIFY(written == FileBytes(TFileKind(kind), heldPath, Pages));
    }

    // Where the temporary file cannot take the pages (no folder for it, a full disk), the pages stay in
    // memory from there on: none is lost.
    void failedSpoolKeepsThePages_data()
    {
        QTest::addColumn<bool>("noTemporaryFolder");
        QTest::addColumn<int>("fileSizeLimit");
        QTest::newRow("no temporary folder") << true << 0;
        QTest::newRow("disk full after a few pages") << false << 16 * 1024;
    }
    void failedSpoolKeepsThePages()
    {
        QFETCH(bool, noTemporaryFolder);
        QFETCH(int, fileSizeLimit);
        constexpr int Pages = 60;
        QTemporaryDir dir;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        if (noTemporaryFolder)
            qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
        else
            qputenv("TMPDIR", QFile::encodeName(dir.path()));
        PageSnapshot spooled;
        {
            FileSizeLimit limit(fileSizeLimit);
            spooled = Sample(Pages, 2.9, true);
        }
        qputenv("TMPDIR", oldTemp);
        QCOMPARE(spooled.PageCount(), Pages);
        if (noTemporaryFolder) {
            QCOMPARE(spooled.Pages.SpooledPages(), 0);
        } else {
            QVERIFY(spooled.Pages.SpooledPages() > 2);
            QVERIFY(spooled.Pages.HeldPages() > 2);
        }
        const PageSnapshot held = Sample(Pages, 2.9);
        for (int p = 0; p < Pages; ++p)
            QVERIFY2(spooled.Pages.at(p) == held.Pages.at(p), qPrintable(QString::number(p + 1)));
        QVERIFY(spooled.Pages.ReadError().isEmpty());
    }

    // Every page of the RTF keeps room at its foot for a word processor: a page whose texts reach the
    // footer line has its line distances shortened just enough, a shorter page keeps them as they are.
    void rtfKeepsRoomAtThePagesFoot()
    {
        const PageSnapshot snapshot = Run([](TPageWriter &w) {
            w.SetFont(QStringLiteral("Times New Roman"), 11);
            w.SetSectionBottom(10.65);
            while (w.LinesLeft() > 0)
                w.PrintLn(QStringLiteral("line"));
            w.PrintFooter(QStringLiteral("footer"), TJustify::Left);
            w.NewPage();
            w.PrintLn(QStringLiteral("short"));
            w.PrintLn(QStringLiteral("page"));
        });
        const QByteArray rtf = RtfOf(snapshot);
        const QList<QList<int>> pages = RtfPageHeights(rtf);
        QCOMPARE(pages.size(), 2);
        const int body = RtfBodyHeight(rtf);
        const int room = int(std::lround(RtfFootRoom * 1440));
        int full = 0;
        for (int height : pages.first())
            full += height;
        QVERIFY2(full + room <= body && full + room > body - 10, qPrintable(QString::number(full)));
        const int lineHeight = int(std::lround(11 * 1.25 / 72 * 1440));
        QVERIFY(std::abs(pages.last().last() - lineHeight) <= 1);
    }

    void failedWriteLeavesNoHalfFile()
    {
        QTemporaryDir dir;
        const PageSnapshot snapshot = Sample(2);
        // A folder that does not exist cannot take the file: every renderer says why and leaves nothing.
        const QString missing = dir.filePath(QStringLiteral("missing"));
        for (TFileKind kind : {TFileKind::Pdf, TFileKind::Rtf, TFileKind::Text, TFileKind::Html}) {
            QString error;
            QVERIFY(!RenderFile(kind, snapshot, missing + QStringLiteral("/out.x"), &error));
            QVERIFY(!error.isEmpty());
        }
        QVERIFY(!QFileInfo::exists(missing));
        // A target that is a folder is refused the same way.
        QString error;
        QVERIFY(!RenderText(snapshot, dir.path(), &error));
        QVERIFY(QFileInfo(dir.path()).isDir());

        // An older file stays as it was when the new one cannot be made whole.
        const QString old = dir.filePath(QStringLiteral("old.txt"));
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older report");
        file.close();
        QVERIFY(RenderText(snapshot, old));
        QFile reread(old);
        QVERIFY(reread.open(QIODevice::ReadOnly));
        QVERIFY(reread.readAll().contains("Zoë"));
    }
};

QTEST_MAIN(TestPageWriter)
#include "tst_PageWriter.moc"
