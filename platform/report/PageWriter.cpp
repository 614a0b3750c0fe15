#include "platform/report/PageWriter.h"

#include "platform/text/TextCut.h"

#include <QTextBoundaryFinder>

#include <cmath>

#include "platform/report/Figures.h"
#include "platform/text/TextCut.h"

namespace rpt {

namespace {

// A text cut on the page keeps the closing marks of the directional overrides its start left open, before
// its cut mark.
QString CloseBidiBeforeMark(const QString &cut)
{
    const bool marked = cut.endsWith(QChar(CutMark));
    const QStringView start = marked ? QStringView(cut).chopped(1) : QStringView(cut);
    const QString closers = BidiClosers(start);
    if (closers.isEmpty())
        return cut;
    return start.toString() + closers + (marked ? QString(QChar(CutMark)) : QString());
}

} // namespace

void TMemoBuffer::SetText(const QString &text)
{
    m_text = text;
    m_text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_pos = 0;
}

QString TMemoBuffer::NextLine(const TextMetrics &metrics, const FontSpec &font, double width)
{
    if (Empty())
        return {};
    qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
    if (end < 0)
        end = m_text.size();
    const QString paragraph = m_text.mid(m_pos, end - m_pos);
    if (metrics.Width(font, paragraph) <= width) {
        m_pos = end + 1;
        return paragraph;
    }
    // The longest run of whole words that fits; a single word too wide is cut where it stops fitting,
    // between two whole characters.
    qsizetype lastBreak = -1;
    qsizetype fit = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, paragraph);
    for (qsizetype i = characters.toNextBoundary(); i > 0; i = characters.toNextBoundary()) {
        if (metrics.Width(font, paragraph.left(i)) > width) {
            if (fit == 0)
                fit = i; // not even one character fits: it goes on a line of its own
            break;
        }
        fit = i;
        if (i < paragraph.size() && paragraph.at(i).isSpace())
            lastBreak = i;
    }
    qsizetype take = lastBreak > 0 ? lastBreak : std::max<qsizetype>(fit, 1);
    QString line = paragraph.left(take);
    m_pos += take;
    while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
        ++m_pos;
    return line;
}

TPageWriter::TPageWriter(std::shared_ptr<const TextMetrics> metrics)
    : m_metrics(metrics ? std::move(metrics) : FontTextMetrics())
{
}

void TPageWriter::SetPageSize(double width, double height)
{
    m_width = width;
    m_height = height;
}

void TPageWriter::SetMargins(double left, double top, double right, double bottom)
{
    m_marLeft = left;
    m_marTop = top;
    m_marRight = right;
    m_marBottom = bottom;
}

void TPageWriter::SetLandscape(bool landscape)
{
    m_landscape = landscape;
}

double TPageWriter::PageWidth() const
{
    return m_landscape ? m_height : m_width;
}

double TPageWriter::PageHeight() const
{
    return m_landscape ? m_width : m_height;
}

void TPageWriter::Execute()
{
    m_snapshot.Pages.clear();
    m_snapshot.Pages.SetSpooling(m_spooling);
    m_page = 0;
    m_aborted = false;
    m_font = FontSpec();
    m_tabs.clear();
    m_savedTabs.clear();
    m_cutToColumns = false;
    if (OnBeforePrint)
        OnBeforePrint(*this);
    StartPage();
    if (OnPrint)
        OnPrint(*this);
}

void TPageWriter::NewPage()
{
    StartPage();
}

void TPageWriter::StartPage()
{
    if (m_aborted)
        throw EReportAborted();
    ++m_page;
    SnapshotPage page;
    page.Width = PageWidth();
    page.Height = PageHeight();
    m_snapshot.Pages.append(page);
    m_secLeft = m_marLeft;
    m_secTop = m_marTop;
    m_secRight = PageWidth() - m_marRight;
    m_secBottom = PageHeight() - m_marBottom;
    m_bodyTop = m_secTop;
    m_tabIndex = -1;
    m_rowOverride = false;
    m_rowTexts.clear();
    m_x = m_secLeft;
    m_y = m_secTop + m_metrics->Ascent(m_font);
    if (OnStatus)
        OnStatus(QString(StatusFormat).replace(QStringLiteral("%p"), QString::number(m_page)));
    if (m_aborted)
        throw EReportAborted();
    if (OnPrintHeader)
        OnPrintHeader(*this);
}

SnapshotPage &TPageWriter::Page()
{
    if (m_snapshot.Pages.isEmpty())
        StartPage();
    return m_snapshot.Pages.Current();
}

void TPageWriter::Home()
{
    m_x = m_secLeft;
    m_y = m_bodyTop + m_metrics->Ascent(m_font);
    m_tabIndex = -1;
    m_rowOverride = false;
}

void TPageWriter::PrintOnLine(const QString &text, TJustify justify, double baseline)
{
    const double saveX = m_x, saveY = m_y;
    m_y = baseline;
    const QString shown = FitText(text, m_secRight - m_secLeft);
    const double width = TextWidth(shown);
    // Already fitted to the section: only the left-justified line may be cut by a later text.
    switch (justify) {
    case TJustify::Left: PlaceText(shown, m_secLeft, 0, width); break;
    case TJustify::Center: PlaceText(shown, (m_secLeft + m_secRight - width) / 2, -1, width); break;
    case TJustify::Right: PlaceText(shown, m_secRight - width, -1, width); break;
    }
    m_x = saveX;
    m_y = saveY;
}

void TPageWriter::PrintHeader(const QString &text, TJustify justify)
{
    PrintOnLine(text, justify, m_secTop + m_metrics->Ascent(m_font));
}

void TPageWriter::PrintFooter(const QString &text, TJustify justify)
{
    PrintOnLine(text, justify, m_secBottom - m_metrics->Descent(m_font));
}

void TPageWriter::ClearTabs()
{
    m_tabs.clear();
    m_tabIndex = -1;
}

void TPageWriter::SetTab(const TTabStop &tab)
{
    m_tabs.append(tab);
}

void TPageWriter::SetTab(double pos, TJustify justify, double width, double margin, int lines, int shade)
{
    SetTab(TTabStop{pos, justify, width, margin, lines, lines, lines, lines, shade});
}

void TPageWriter::SaveTabs()
{
    m_savedTabs.append(m_tabs);
}

void TPageWriter::RestoreTabs()
{
    if (m_savedTabs.isEmpty())
        return;
    m_tabs = m_savedTabs.takeLast();
    if (m_tabIndex >= m_tabs.size())
        m_tabIndex = int(m_tabs.size()) - 1;
}

void TPageWriter::Tab()
{
    ++m_tabIndex;
    if (m_tabIndex >= m_tabs.size())
        return; // past the last stop the cursor stays where it is
    const TTabStop &tab = m_tabs.at(m_tabIndex);
    m_x = tab.Pos;
    DrawTabDecoration(tab);
}

void TPageWriter::DrawTabDecoration(const TTabStop &tab)
{
    if (tab.Shade <= 0 && !tab.LineLeft && !tab.LineTop && !tab.LineRight && !tab.LineBottom)
        return;
    const double top = m_y - m_metrics->Ascent(m_font);
    const double bottom = top + LineHeight();
    const double left = tab.Pos, right = tab.Pos + tab.Width;
    SnapshotPage &page = Page();
    if (tab.Shade > 0)
        page.Shades.append({QRectF(left, top, right - left, bottom - top), std::min(tab.Shade, 100)});
    const auto line = [&](int pixels, double x1, double y1, double x2, double y2) {
        if (pixels > 0)
            page.Lines.append({x1, y1, x2, y2, double(pixels) / m_pixelsPerInch});
    };
    line(tab.LineLeft, left, top, left, bottom);
    line(tab.LineTop, left, top, right, top);
    line(tab.LineRight, right, top, right, bottom);
    line(tab.LineBottom, left, bottom, right, bottom);
}

double TPageWriter::ColumnEnd(int tabIndex) const
{
    if (!m_cutToColumns)
        return m_secRight;
    const TTabStop &tab = m_tabs.at(tabIndex);
    if (tabIndex + 1 < m_tabs.size()) {
        const double next = m_tabs.at(tabIndex + 1).Pos;
        if (next >= tab.Pos + tab.Width - 1e-6)
            return next;
    }
    return m_secRight;
}

void TPageWriter::PrintTab(const QString &text)
{
    Tab();
    if (m_tabIndex < 0 || m_tabIndex >= m_tabs.size()) {
        Print(text);
        return;
    }
    const TTabStop &tab = m_tabs.at(m_tabIndex);
    const double width = TextWidth(text);
    // The cursor stands after the text, so more can follow it in the tab.
    switch (TabJustify(tab)) {
    // A figure (a date, an amount, a code) does not stop at the column: only the next text cuts a code.
    case TJustify::Left: PlaceText(text, tab.Pos + tab.Margin, ColumnEnd(m_tabIndex), width, IsFigureText(text)); break;
    // Centred and right-aligned texts (headings over a column, amounts) are never cut. A heading may reach
    // past the stop's edges; an amount wider than its stop starts at its inner left edge and reaches right,
    // never into the cell before.
    case TJustify::Center: PlaceText(text, tab.Pos + (tab.Width - width) / 2, -1, width); break;
    case TJustify::Right: {
        const double x = tab.Pos + tab.Width - tab.Margin - width;
        PlaceText(text, IsNumberText(text) ? std::max(x, tab.Pos + tab.Margin) : x, -1, width);
        break;
    }
    }
}

void TPageWriter::PlaceText(const QString &text, double x, double columnEnd, double width, bool passColumn)
{
    if (text.isEmpty())
        return;
    if (width < 0)
        width = TextWidth(text);
    QString shown = text;
    const double limit = columnEnd > 0 && !passColumn ? columnEnd : m_secRight;
    if (columnEnd >= 0 && x + width > limit + 1e-9) {
        shown = FitText(text, limit - x);
        if (shown.isEmpty())
            return;
        shown = CloseBidiBeforeMark(shown);
        width = TextWidth(shown);
    }
    EndRowTextsBefore(x, m_y);
    QList<TextRun> &texts = Page().Texts;
    texts.append({x, m_y, width, shown, m_font, std::max(columnEnd, 0.0)});
    if (columnEnd >= 0 && !IsNumberText(text))
        m_rowTexts[std::llround(m_y * 100)].append({texts.size() - 1, text});
    m_x = x + width;
}

void TPageWriter::EndRowTextsBefore(double x, double baseline)
{
    if (m_rowTexts.isEmpty())
        return;
    const qint64 row = std::llround(baseline * 100);
    for (qint64 key = row - 1; key <= row + 1; ++key) {
        const auto found = m_rowTexts.find(key);
        if (found == m_rowTexts.end())
            continue;
        QList<TRowText> &candidates = found.value();
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const TRowText &candidate = candidates.at(i);
            TextRun &run = Page().Texts[candidate.Index];
            // Only a text that begins left of x and reaches past it; a text printed right after another
            // (more of the same cell) begins where the other ends.
            if (std::abs(run.Y - baseline) >= 0.01 - 1e-9 || run.X >= x - 1e-9 || run.X + run.Width <= x + 1e-9)
                continue;
            const qsizetype index = candidate.Index;
            CutRun(run, candidate.Whole, x - RowGap);
            if (!Page().Texts.at(index).Text.isEmpty())
                continue;
            // Not even the mark fits before the next text: the cell stays empty.
            Page().Texts.removeAt(index);
            candidates.removeAt(i--);
            for (QList<TRowText> &texts : m_rowTexts)
                for (TRowText &text : texts)
                    if (text.Index > index)
                        --text.Index;
        }
    }
}

void TPageWriter::CutRun(TextRun &run, const QString &whole, double end)
{
    // The text is measured in its own font, which need not be the current one.
    const FontSpec current = m_font;
    m_font = run.Font;
    // Blanks that align it in its column (a right-aligned count) stay in front of the cut.
    qsizetype blanks = 0;
    while (blanks < whole.size() && whole.at(blanks) == QLatin1Char(' '))
        ++blanks;
    const QString lead = whole.left(blanks);
    QString shown = FitText(whole.mid(blanks), end - run.X - TextWidth(lead));
    if (!shown.isEmpty())
        shown = CloseBidiBeforeMark(lead + shown);
    run.Text = shown;
    run.Width = shown.isEmpty() ? 0 : TextWidth(shown);
    // The text reached past `end`, which so lies inside its column (a code, which the next text alone
    // cuts, may have passed its column): the column ends there now.
    run.ColumnEnd = end;
    m_font = current;
}

QString TPageWriter::FitText(const QString &text, double width) const
{
    if (TextWidth(text) <= width + 1e-9)
        return text;
    // The longest start that fits with the cut mark after it; widths grow with the length.
    const QString mark = QString(QChar(CutMark));
    qsizetype low = 0, high = text.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (TextWidth(text.left(mid) + mark) <= width + 1e-9)
            low = mid;
        else
            high = mid - 1;
    }
    const QString start = text.left(WholeCharactersIn(text, low)).trimmed();
    if (start.isEmpty() && TextWidth(mark) > width + 1e-9)
        return QString();
    return start + mark;
}

void TPageWriter::Print(const QString &text)
{
    // A text printed at the cursor inside a tab keeps to that tab's column.
    double end = 0;
    if (m_tabIndex >= 0 && m_tabIndex < m_tabs.size() && m_x >= m_tabs.at(m_tabIndex).Pos - 1e-9) {
        const double columnEnd = ColumnEnd(m_tabIndex);
        if (m_x < columnEnd)
            end = columnEnd;
    }
    PlaceText(text, m_x, end);
}

void TPageWriter::PrintLeft(const QString &text, double x)
{
    PlaceText(text, x);
}

void TPageWriter::PrintCenter(const QString &text, double x)
{
    PlaceText(text, x - TextWidth(text) / 2, -1);
}

void TPageWriter::PrintRight(const QString &text, double x)
{
    PlaceText(text, x - TextWidth(text), -1);
}

void TPageWriter::PrintLn(const QString &text)
{
    Print(text);
    NewLine();
}

void TPageWriter::NewLine()
{
    m_y += LineHeight();
    m_x = m_secLeft;
    m_tabIndex = -1;
    m_rowOverride = false;
}

int TPageWriter::LinesLeft() const
{
    const double lineTop = m_y - m_metrics->Ascent(m_font);
    const double room = m_secBottom - lineTop;
    if (room <= 0)
        return 0;
    return int(std::floor(room / LineHeight() + 1e-9));
}

double TPageWriter::LineHeight() const
{
    return m_metrics->LineHeight(m_font);
}

double TPageWriter::TextWidth(const QString &text) const
{
    return m_metrics->Width(m_font, text);
}

void TPageWriter::DrawLine(double x1, double y1, double x2, double y2, int pixels)
{
    Page().Lines.append({x1, y1, x2, y2, double(std::max(pixels, 1)) / m_pixelsPerInch});
}

void TPageWriter::SetFont(const QString &name, double size)
{
    m_font = FontSpec();
    m_font.Name = name;
    m_font.Size = size;
}

} // namespace rpt
