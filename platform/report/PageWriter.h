#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/report/PageSnapshot.h"
#include "platform/report/TextMetrics.h"

namespace rpt {

enum class TJustify { Left, Center, Right };

// Raised inside the job when it was aborted (the status window's Cancel); the job ends without output.
class EReportAborted : public std::runtime_error {
public:
    EReportAborted() : std::runtime_error("report aborted") {}
};

// A tab stop: position and width in inches from the page's left edge, an inner margin in inches, box
// lines on each side in device pixels (PixelsPerInch) and a background shade in percent.
struct TTabStop {
    double Pos = 0;
    TJustify Justify = TJustify::Left;
    double Width = 0;
    double Margin = 0;
    int LineLeft = 0;
    int LineTop = 0;
    int LineRight = 0;
    int LineBottom = 0;
    int Shade = 0;
};

class TPageWriter;

// A long text handed out line by line, each line as much as fits the width it is asked for; line breaks in
// the text are kept, words are never split unless one alone is wider than the line.
class TMemoBuffer {
public:
    void SetText(const QString &text);
    bool Empty() const { return m_pos >= m_text.size(); }
    QString NextLine(const TextMetrics &metrics, const FontSpec &font, double width);

private:
    QString m_text;
    qsizetype m_pos = 0;
};

// The page writer of every report: it runs a job's events (before the first page, the header of every
// page, the body) and records each page into a snapshot of positioned texts, lines and shades, which the
// renderers turn into printed pages, a preview or files. Positions are in inches from the page's left and
// top edges; the cursor's Y is the baseline of the current line.
class TPageWriter {
public:
    explicit TPageWriter(std::shared_ptr<const TextMetrics> metrics = {});

    // --- page and job ----------------------------------------------------------------------------------
    void SetPageSize(double width, double height);   // portrait size; Letter by default
    void SetLandscape(bool landscape);
    bool Landscape() const { return m_landscape; }
    void SetMargins(double left, double top, double right, double bottom);
    double PageWidth() const;
    double PageHeight() const;
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int value) { m_pixelsPerInch = value > 0 ? value : 600; }

    std::function<void(TPageWriter &)> OnBeforePrint;   // once, before the first page
    std::function<void(TPageWriter &)> OnPrintHeader;   // at the top of every page
    std::function<void(TPageWriter &)> OnPrint;         // once, the body
    std::function<void(const QString &)> OnStatus;       // StatusFormat with %p as the page number
    QString StatusFormat = QStringLiteral("Generating page %p");

    // Runs the job into a fresh snapshot. Exceptions of the events pass to the caller; the pages written
    // so far stay in the snapshot.
    void Execute();
    void Abort() { m_aborted = true; }
    bool Aborted() const { return m_aborted; }
    const PageSnapshot &Snapshot() const { return m_snapshot; }
    PageSnapshot TakeSnapshot() { return std::move(m_snapshot); }
    // Whether the next Execute sends every finished page to a temporary file rather than holding all of
    // them in memory: for a job that goes to a file or the printer, which read the pages one at a time.
    void SetSpooling(bool on) { m_spooling = on; }
    void SetTitle(const QString &title) { m_snapshot.Title = title; }

    void NewPage();
    int CurrentPage() const { return m_page; }

    // --- sections and cursor ---------------------------------------------------------------------------
    double SectionLeft() const { return m_secLeft; }
    double SectionTop() const { return m_secTop; }
    double SectionRight() const { return m_secRight; }
    double SectionBottom() const { return m_secBottom; }
    void SetSectionLeft(double value) { m_secLeft = value; }
    void SetSectionTop(double value) { m_secTop = value; }
    void SetSectionRight(double value) { m_secRight = value; }
    void SetSectionBottom(double value) { m_secBottom = value; }
    void SetTopOfPage() { m_bodyTop = m_secTop; }   // the section top becomes the top of the body
    void Home();                                    // the body's first line at the section's left edge
    double XPos() const { return m_x; }
    double YPos() const { return m_y; }
    void SetXPos(double x) { m_x = x; }
    void SetYPos(double y) { m_y = y; }
    void GotoXY(double x, double y) { m_x = x; m_y = y; }

    // Text on the section's first line (header) or last line (footer); the cursor stays.
    void PrintHeader(const QString &text, TJustify justify);
    void PrintFooter(const QString &text, TJustify justify);

    // --- tabs ------------------------------------------------------------------------------------------
    void ClearTabs();
    void SetTab(const TTabStop &tab);
    void SetTab(double pos, TJustify justify, double width, double margin, int lines = 0, int shade = 0);
    void SaveTabs();
    void RestoreTabs();
    int TabCount() const { return int(m_tabs.size()); }
    // Justification for every tab of the current row; cleared by the next line.
    void SetRowJustify(TJustify justify) { m_rowJustify = justify; m_rowOverride = true; }
    void Tab();                             // to the next tab stop (its box and shade are drawn)
    // Next tab stop, then the text justified in it. A left-justified text ends before the next text on its
    // row (see Print); in the layouts of plain columns it also ends where the next stop begins, or at the
    // section's right edge in the last stop and in a heading stop that the next stop begins inside of. A
    // right-justified amount wider than its stop starts at the stop's inner edge, not in the cell before.
    void PrintTab(const QString &text);
    // Whether left-justified tab texts are cut to their columns (layouts of plain columns); off, they are
    // cut only at the section's right edge.
    void SetCutToColumns(bool on) { m_cutToColumns = on; }

    // --- text --------------------------------------------------------------------------------------------
    // No text passes the section's right edge, nor, when it stands in a tab, its column: what does not fit
    // is cut and ends with CutMark. A left-justified text (not a date, an amount or a count) that a
    // later text on its row begins inside of is cut to end RowGap before that text.
    void Print(const QString &text);        // at the cursor, which moves past it
    void PrintLeft(const QString &text, double x);
    void PrintCenter(const QString &text, double x);
    void PrintRight(const QString &text, double x);
    void PrintLn(const QString &text = {});
    void NewLine();                         // down one line of the current font, back to the left edge
    int LinesLeft() const;                  // whole lines of the current font above the section bottom
    double LineHeight() const;
    double TextWidth(const QString &text) const;
    // `text` as it fits `width` in the current font: whole, or cut and ended by CutMark (empty when not
    // even that fits).
    QString FitText(const QString &text, double width) const;
    void DrawLine(double x1, double y1, double x2, double y2, int pixels = 1);

    // --- font --------------------------------------------------------------------------------------------
    void SetFont(const QString &name, double size);   // also black and no styles
    void SetFontSize(double size) { m_font.Size = size; }
    void SetBold(bool on) { m_font.Bold = on; }
    void SetItalic(bool on) { m_font.Italic = on; }
    void SetUnderline(bool on) { m_font.Underline = on; }
    void SetFontColor(const QColor &color) { m_font.Color = color.rgb(); }
    QColor FontColor() const { return QColor::fromRgb(m_font.Color); }
    const FontSpec &Font() const { return m_font; }
    void SetFontSpec(const FontSpec &font) { m_font = font; }

    // --- memo --------------------------------------------------------------------------------------------
    TMemoBuffer Memo;
    // The next line of the memo, wrapped to the section's width in the current font.
    QString MemoLine() { return Memo.NextLine(*m_metrics, m_font, m_secRight - m_secLeft); }

    const TextMetrics &Metrics() const { return *m_metrics; }

private:
    void StartPage();
    SnapshotPage &Page();
    // Places the text at x, cut where it would pass `columnEnd` (0: the section's right edge, -1: nowhere);
    // `width` is the text's width when the caller measured it; `passColumn`: the text (a figure) is cut only
    // at the section's right edge, though its column ends at `columnEnd`. A text placed with a `columnEnd`
    // of 0 or more is left-justified: a later text on its row may cut it.
    void PlaceText(const QString &text, double x, double columnEnd = 0, double width = -1, bool passColumn = false);
    // Cuts the left-justified texts of the row at `baseline` that reach past `x`, where a text begins.
    void EndRowTextsBefore(double x, double baseline);
    void CutRun(TextRun &run, const QString &whole, double end);
    double ColumnEnd(int tabIndex) const;
    void PrintOnLine(const QString &text, TJustify justify, double baseline);
    void DrawTabDecoration(const TTabStop &tab);
    TJustify TabJustify(const TTabStop &tab) const { return m_rowOverride ? m_rowJustify : tab.Justify; }

    std::shared_ptr<const TextMetrics> m_metrics;
    PageSnapshot m_snapshot;
    double m_width = 8.5;
    double m_height = 11;
    bool m_landscape = false;
    double m_marLeft = 0.5, m_marTop = 0.5, m_marRight = 0.5, m_marBottom = 0.5;
    int m_pixelsPerInch = 600;
    bool m_aborted = false;
    bool m_spooling = false;
    int m_page = 0;

    double m_secLeft = 0.5, m_secTop = 0.5, m_secRight = 8.0, m_secBottom = 10.5;
    double m_bodyTop = 0.5;
    double m_x = 0.5, m_y = 0.5;

    QList<TTabStop> m_tabs;
    QList<QList<TTabStop>> m_savedTabs;
    int m_tabIndex = -1;
    bool m_rowOverride = false;
    TJustify m_rowJustify = TJustify::Left;

    FontSpec m_font;
    bool m_cutToColumns = false;

    // The left-justified texts of the current page that a later text on their row may still cut: their
    // index in the page's texts and their whole text, by baseline in hundredths of an inch.
    struct TRowText {
        qsizetype Index;
        QString Whole;
    };
    QHash<qint64, QList<TRowText>> m_rowTexts;
};

// The room left between a text cut short by the next text on its row and that text.
inline constexpr double RowGap = 0.02;

} // namespace rpt
