#include "platform/report/FileRenderers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/report/Figures.h"
#include "platform/report/PagePainter.h"
#include "platform/text/TextCut.h"

namespace rpt {

namespace {

void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Writes into `path` through a temporary file that replaces the target only when complete: `write` fills
// the file and says whether all went well (else it has set `error`). Pages read back from a snapshot's
// temporary file that failed to come back fail the write too.
bool WriteWhole(const QString &path, QString *error, const PageSnapshot &snapshot,
                const std::function<bool(QIODevice &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, file.errorString());
        return false;
    }
    if (!write(file)) {
        file.cancelWriting();
        return false;
    }
    if (const QString unread = snapshot.Pages.ReadError(); !unread.isEmpty()) {
        SetError(error, unread);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}

bool WriteAll(QIODevice &file, const QByteArray &data, QString *error)
{
    if (file.write(data) == data.size())
        return true;
    SetError(error, file.errorString());
    return false;
}

QPageSize PageSizeOf(const SnapshotPage &page)
{
    return QPageSize(QSizeF(page.Width, page.Height), QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

} // namespace

TFileKind FileKindOf(const QString &fileType)
{
    const QString type = fileType.trimmed().toUpper();
    if (type == QLatin1String("PDF"))
        return TFileKind::Pdf;
    if (type == QLatin1String("RTF"))
        return TFileKind::Rtf;
    if (type == QLatin1String("TXT"))
        return TFileKind::Text;
    return TFileKind::Html;
}

// --- PDF ----------------------------------------------------------------------------------------------

bool RenderPdf(const PageSnapshot &snapshot, const QString &path, QString *error)
{
    // The document goes straight into the file as its pages are drawn, one page read at a time.
    KeepPageBuffersResident();
    return WriteWhole(path, error, snapshot, [&](QIODevice &file) {
        QPdfWriter writer(&file);
        writer.setCreator(QString::fromLatin1(ReportCreator));
        writer.setTitle(snapshot.Title);
        writer.setResolution(1200);
        const auto setPage = [&](const SnapshotPage &page) {
            writer.setPageLayout(QPageLayout(PageSizeOf(page), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        };
        const SnapshotPage blank;
        setPage(snapshot.Pages.isEmpty() ? blank : snapshot.Pages.first());
        QPainter painter;
        if (!painter.begin(&writer)) {
            SetError(error, QStringLiteral("The PDF document could not be started."));
            return false;
        }
        PageFonts fonts(true);
        if (snapshot.Pages.isEmpty())
            PaintPage(painter, blank, writer.resolution());
        for (qsizetype i = 0; i < snapshot.Pages.size(); ++i) {
            const SnapshotPage &page = snapshot.Pages.at(i);
            if (i > 0) {
                setPage(page);
                writer.newPage();
            }
            PaintPage(painter, page, writer.resolution(), &fonts);
        }
        painter.end();
        return true;
    });
}

// --- Plain text ---------------------------------------------------------------------------------------

namespace {

constexpr double CharsPerInch = 10;
constexpr double LinesPerInch = 6;
// What ends a text the plain-text file shows cut.
constexpr QStringView TextCutMark = u"...";
// The least room of a text its left neighbour pushed right: a short cell ("Sick", "Yes", "X7") stays whole.
constexpr int PushedRoom = 8;

QString TrimmedEnd(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// `text` as the plain-text file shows it in `room` characters: whole when it fits, else cut in its words
// (between whole characters) and ended by "...". Its figures are never cut: a text with a figure takes
// the characters the figure needs, more than `room` when it must. A text the page writer cut to its
// column (ended by CutMark) stays cut, with the file's mark.
QString CutWords(const QString &text, qsizetype room)
{
    const bool cutOnPage = text.endsWith(QChar(CutMark));
    const QStringView whole = cutOnPage ? QStringView(text).chopped(1) : QStringView(text);
    // A text no longer than the mark would only lose to it.
    if (!cutOnPage && text.size() <= std::max(room, qsizetype(TextCutMark.size())))
        return text;
    const qsizetype keep = FigureLength(whole);
    const qsizetype width = std::max(room, keep + TextCutMark.size());
    if (!cutOnPage && text.size() <= width && keep > 0)
        return text; // cutting would save nothing of its words
    if (width <= TextCutMark.size())
        return CutToWidth(TextCutMark, width);
    const QString start = TrimmedEnd(CutToWidth(whole, width - TextCutMark.size()));
    return start + BidiClosers(start) + TextCutMark.toString();
}

// Where the texts of a page stand at 10 characters per inch. A column whose figure needs more characters
// than the column has moves the columns right of it (on every line of the page, so the columns stay
// under their headings): `Column` gives a position on the page, in characters, its place in the file.
class TextColumns {
public:
    explicit TextColumns(const SnapshotPage &page)
    {
        // The room each column's widest figure asks for, by the column's end.
        struct Need {
            int Start;
            int End;
            int Width;
        };
        QList<Need> needs;
        for (const TextRun &run : page.Texts) {
            if (run.ColumnEnd <= 0 || FigureLength(run.Text) == 0)
                continue;
            const int start = StartOf(run);
            const int end = EndOf(run);
            if (end > start)
                needs.append({start, end, int(CutWords(run.Text, 0).size())});
        }
        std::sort(needs.begin(), needs.end(), [](const Need &a, const Need &b) { return a.End < b.End; });
        for (const Need &need : needs) {
            // The next column begins a space after the figure.
            const int shortfall = Column(need.Start) + need.Width + 1 - Column(need.End);
            if (shortfall <= 0)
                continue;
            if (!m_shifts.isEmpty() && m_shifts.last().first == need.End)
                m_shifts.last().second += shortfall;
            else
                m_shifts.append({need.End, Shift(need.End) + shortfall});
        }
    }

    static int StartOf(const TextRun &run) { return std::max(0, int(std::lround(run.X * CharsPerInch))); }
    static int EndOf(const TextRun &run) { return int(std::floor(run.ColumnEnd * CharsPerInch + 1e-9)); }
    int Column(int onPage) const { return onPage + Shift(onPage); }

private:
    int Shift(int onPage) const
    {
        int shift = 0;
        for (const auto &[from, by] : m_shifts) {
            if (from > onPage)
                break;
            shift = by;
        }
        return shift;
    }

    QList<std::pair<int, int>> m_shifts; // from a column on, everything moves right by so many characters
};

QString PageText(const SnapshotPage &page)
{
    // Half an inch stays free on the right, as on paper.
    const int maxColumns = std::max(20, int(std::floor(page.Width * CharsPerInch)) - 5);
    const TextColumns columns(page);
    const int lineEnd = columns.Column(maxColumns);
    QStringList out;
    double lastBaseline = 0;
    for (const auto &line : page.RunLines()) {
        // Baselines of neighbouring lines are a line of the report's font apart, which is not a whole number
        // of text rows: such lines take adjacent rows, and only a wider gap on the page leaves an empty row
        // (and catches up with the line's own row).
        const double baseline = line.first().Y;
        const int lastRow = int(out.size()) - 1;
        int row = int(std::floor(baseline * LinesPerInch));
        if (lastRow >= 0)
            row = (baseline - lastBaseline) * LinesPerInch < 1.5 ? lastRow + 1 : std::max(row, lastRow + 2);
        lastBaseline = baseline;
        // The line's rows: its own, then those its longer texts continue on.
        QStringList rows{QString()};
        const auto put = [&](int index, int column, const QString &piece) {
            while (rows.size() <= index)
                rows.append(QString());
            QString &target = rows[index];
            if (target.size() < column)
                target.append(QString(column - target.size(), QLatin1Char(' ')));
            target.append(piece);
        };
        for (qsizetype index = 0; index < line.size(); ++index) {
            const TextRun &run = line.at(index);
            QString text = run.Text;
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            // Texts of a proportional font can need more room at 10 characters per inch than they had on the
            // page: a text never overwrites its left neighbour.
            int column = columns.Column(TextColumns::StartOf(run));
            if (!rows.first().isEmpty() && column <= rows.first().size()) {
                column = int(rows.first().size()) + 1;
                while (text.startsWith(QLatin1Char(' ')))
                    text.remove(0, 1);
            }
            if (run.ColumnEnd > 0) {
                // A text of a column is cut to the column, as on the page, a space before the next text;
                // where the next text stands further right, it may use the room up to that text. A figure is
                // never cut: the next text then moves right.
                int end = columns.Column(TextColumns::EndOf(run));
                if (index + 1 < line.size())
                    end = std::max(end, columns.Column(TextColumns::StartOf(line.at(index + 1)))) - 1;
                end = std::min(lineEnd, end);
                // A text its left neighbour pushed right keeps the width of its column where the line has
                // it, and a short word's room past the line's end where it has not; the texts after it move
                // right in turn.
                const int own = end - columns.Column(TextColumns::StartOf(run));
                const int room = std::max(end - column, std::min(own, std::max(lineEnd - column, PushedRoom)));
                put(0, column, CutWords(text, std::max(1, room)));
                continue;
            }
            if (column + text.size() > lineEnd) {
                // A short text (a date, an amount, "Page: 12") moves left to stay whole on the line when
                // there is room; only a text longer than the room breaks.
                const int earliest = rows.first().isEmpty() ? 0 : int(rows.first().size()) + 1;
                if (earliest + text.size() <= lineEnd)
                    column = std::max(earliest, lineEnd - int(text.size()));
            }
            // A longer text breaks at spaces and goes on in its own column on the rows below.
            const int room = std::max(1, lineEnd - column);
            for (int index = 0; !text.isEmpty(); ++index) {
                qsizetype take = text.size();
                if (take > room) {
                    const qsizetype space = text.lastIndexOf(QLatin1Char(' '), room);
                    take = space > 0 ? space : WholeCharactersIn(text, room);
                    if (take == 0)
                        take = text.size();
                }
                put(index, column, text.left(take));
                text = text.mid(take);
                while (text.startsWith(QLatin1Char(' ')))
                    text.remove(0, 1);
            }
        }
        while (int(out.size()) < row)
            out.append(QString());
        for (const QString &r : rows)
            out.append(r);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

QString TextOf(const PageSnapshot &snapshot)
{
    QStringList pages;
    for (const SnapshotPage &page : snapshot.Pages)
        pages << PageText(page) + QLatin1Char('\n');
    return pages.join(QLatin1Char('\f'));
}

bool RenderText(const PageSnapshot &snapshot, const QString &path, QString *error)
{
    // Page by page, as TextOf joins them.
    return WriteWhole(path, error, snapshot, [&](QIODevice &file) {
        for (qsizetype i = 0; i < snapshot.Pages.size(); ++i) {
            const QString page = (i > 0 ? QStringLiteral("\f") : QString()) + PageText(snapshot.Pages.at(i)) + QLatin1Char('\n');
            if (!WriteAll(file, page.toUtf8(), error))
                return false;
        }
        return true;
    });
}

// --- HTML ---------------------------------------------------------------------------------------------

QStringList HtmlPageFiles(const QString &path, int pageCount)
{
    QStringList files{path};
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (int page = 2; page <= pageCount; ++page)
        files << QStringLiteral("%1_%2%3").arg(base).arg(page).arg(suffix);
    return files;
}

namespace {

QString Inches(double value)
{
    return QString::number(value, 'f', 3) + QStringLiteral("in");
}

constexpr QFileDevice::Permissions NewFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The CSS font list for a report font: the font itself, then the fonts of the same widths found where it
// is not installed, then the generic family. The page was measured in the font's widths, so a browser
// that falls back to a font of other widths would clip dates and run texts into their neighbours.
QString HtmlFontFamily(const QString &name)
{
    struct Twins {
        const char16_t *Font;
        const char16_t *Fallbacks;
    };
    static constexpr Twins MetricTwins[] = {
        {u"Times New Roman", u"'Liberation Serif', Tinos, 'Nimbus Roman', 'TeX Gyre Termes', serif"},
        {u"Arial", u"'Liberation Sans', Arimo, 'Nimbus Sans', 'TeX Gyre Heros', sans-serif"},
        {u"Helvetica", u"'Liberation Sans', Arimo, 'Nimbus Sans', 'TeX Gyre Heros', sans-serif"},
        {u"Courier New", u"'Liberation Mono', Cousine, 'Nimbus Mono PS', 'TeX Gyre Cursor', monospace"},
    };
    QString quoted = name;
    quoted.remove(QLatin1Char('\\')).remove(QLatin1Char('\'')).remove(QLatin1Char(';'));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    for (const Twins &twins : MetricTwins)
        if (name.compare(QStringView(twins.Font), Qt::CaseInsensitive) == 0)
            return quoted + QStringLiteral(", ") + QStringView(twins.Fallbacks).toString();
    return quoted + QStringLiteral(", serif");
}

QByteArray HtmlPage(const QString &title, const SnapshotPage &page, int index)
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/1999/xhtml"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    xml.writeTextElement(QStringLiteral("title"),
                         QStringLiteral("%1 - Page %2").arg(title).arg(index + 1).trimmed());
    xml.writeTextElement(QStringLiteral("style"),
                         QStringLiteral("body { margin: 0; } .page { position: relative; width: %1; height: %2; } "
                                        ".t { position: absolute; white-space: pre; line-height: 1; }")
                             .arg(Inches(page.Width), Inches(page.Height)));
    xml.writeEndElement(); // head
    xml.writeStartElement(QStringLiteral("body"));
    xml.writeStartElement(QStringLiteral("div"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("page"));
    for (const ShadeRun &shade : page.Shades) {
        const int grey = 255 - shade.Percent * 255 / 100;
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("style"),
                           QStringLiteral("position: absolute; left: %1; top: %2; width: %3; height: %4; background: rgb(%5,%5,%5);")
                               .arg(Inches(shade.Rect.x()), Inches(shade.Rect.y()), Inches(shade.Rect.width()),
                                    Inches(shade.Rect.height()))
                               .arg(grey));
        xml.writeCharacters(QString());
        xml.writeEndElement();
    }
    for (const LineRun &line : page.Lines) {
        const double left = std::min(line.X1, line.X2), top = std::min(line.Y1, line.Y2);
        const double width = std::max(std::abs(line.X2 - line.X1), line.Thickness);
        const double height = std::max(std::abs(line.Y2 - line.Y1), line.Thickness);
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("style"),
                           QStringLiteral("position: absolute; left: %1; top: %2; width: %3; height: %4; background: black;")
                               .arg(Inches(left), Inches(top), Inches(width), Inches(height)));
        xml.writeCharacters(QString());
        xml.writeEndElement();
    }
    for (const TextRun &run : page.Texts) {
        QString style = QStringLiteral("left: %1; top: %2; font-family: %3; font-size: %4pt; color: %5;")
                            .arg(Inches(run.X), Inches(run.Y - run.Font.Size * 0.9 / 72.0), HtmlFontFamily(run.Font.Name))
                            .arg(run.Font.Size)
                            .arg(QColor::fromRgb(run.Font.Color).name());
        if (run.Font.Bold)
            style += QStringLiteral(" font-weight: bold;");
        if (run.Font.Italic)
            style += QStringLiteral(" font-style: italic;");
        if (run.Font.Underline)
            style += QStringLiteral(" text-decoration: underline;");
        // A browser's fonts may set the text wider than the page did: it is clipped at its column. A figure
        // (a date, an amount, a code) is never clipped: a part of it would read as another figure.
        if (run.ColumnEnd > run.X && !IsFigureText(run.Text))
            style += QStringLiteral(" width: %1; overflow: hidden; text-overflow: ellipsis;").arg(Inches(run.ColumnEnd - run.X));
        xml.writeStartElement(QStringLiteral("span"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("t"));
        xml.writeAttribute(QStringLiteral("style"), style);
        xml.writeCharacters(run.Text);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // div
    xml.writeEndElement(); // body
    xml.writeEndElement(); // html
    xml.writeEndDocument();
    return data;
}

} // namespace

bool RenderHtml(const PageSnapshot &snapshot, const QString &path, QString *error)
{
    const int pages = std::max(1, snapshot.PageCount());
    const QStringList files = HtmlPageFiles(path, pages);
    // Each page is written and closed under a temporary name beside its file, and only when every page is
    // written do they all take their files' names: a failure leaves none of them behind, and no more than
    // one file is open at a time, however many pages the report has.
    const SnapshotPage blank; // the one page of an empty report
    QStringList written;
    const auto fail = [&](const QString &reason, qsizetype firstLeft) {
        SetError(error, reason);
        for (qsizetype i = firstLeft; i < written.size(); ++i)
            QFile::remove(written.at(i));
        return false;
    };
    for (int i = 0; i < pages; ++i) {
        const QFileInfo target(files.at(i));
        if (target.isDir())
            return fail(QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(target.filePath())), 0);
        QTemporaryFile file(target.filePath() + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open())
            return fail(file.errorString(), 0);
        written << file.fileName();
        const QByteArray data = HtmlPage(snapshot.Title, snapshot.PageCount() > 0 ? snapshot.Pages.at(i) : blank, i);
        const bool whole = file.write(data) == data.size() && file.flush();
        file.close();
        if (!whole || file.error() != QFileDevice::NoError)
            return fail(file.errorString(), 0);
        // A temporary file is private to its owner; the page gets the rights of the file it replaces, or
        // those of a new file.
        QFile::setPermissions(written.last(), target.exists() ? target.permissions() : NewFilePermissions);
    }
    if (const QString unread = snapshot.Pages.ReadError(); !unread.isEmpty())
        return fail(unread, 0);
    for (int i = 0; i < pages; ++i) {
        if (std::rename(QFile::encodeName(written.at(i)).constData(), QFile::encodeName(files.at(i)).constData()) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)), i);
    }
    return true;
}

// --- RTF ----------------------------------------------------------------------------------------------

namespace {

int Twips(double inches)
{
    return int(std::lround(inches * 1440));
}

QByteArray RtfText(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const ushort code = ch.unicode();
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += '\\';
            out += char(code);
        } else if (ch == QLatin1Char('\t')) {
            out += ' ';
        } else if (code < 0x80) {
            out += char(code);
        } else {
            out += "\\u" + QByteArray::number(qint16(code)) + '?';
        }
    }
    return out;
}

} // namespace

namespace {

constexpr double RtfLeftMargin = 0.25;
constexpr double RtfTopMargin = 0.25;

// The fonts and colours the document's texts use, in the order they first occur: RTF names them in
// tables before the first page, so they are gathered in a pass of their own over the pages.
struct RtfTables {
    QStringList Fonts;
    QList<QRgb> Colors;

    explicit RtfTables(const PageSnapshot &snapshot)
    {
        for (const SnapshotPage &page : snapshot.Pages)
            for (const TextRun &run : page.Texts) {
                if (!Fonts.contains(run.Font.Name))
                    Fonts << run.Font.Name;
                if (!Colors.contains(run.Font.Color))
                    Colors << run.Font.Color;
            }
        if (Fonts.isEmpty())
            Fonts << QStringLiteral("Times New Roman");
    }
};

QByteArray RtfHead(const PageSnapshot &snapshot, const RtfTables &tables)
{
    const SnapshotPage first = snapshot.Pages.isEmpty() ? SnapshotPage() : snapshot.Pages.first();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < tables.Fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\froman " + RtfText(tables.Fonts.at(i)) + ";}";
    out += "}\n{\\colortbl;";
    for (QRgb color : tables.Colors)
        out += "\\red" + QByteArray::number(qRed(color)) + "\\green" + QByteArray::number(qGreen(color)) + "\\blue" +
               QByteArray::number(qBlue(color)) + ';';
    out += "}\n{\\info{\\title " + RtfText(snapshot.Title) + "}{\\doccomm " + ReportCreator + "}}\n";
    out += "\\paperw" + QByteArray::number(Twips(first.Width)) + "\\paperh" + QByteArray::number(Twips(first.Height)) +
           "\\margl" + QByteArray::number(Twips(RtfLeftMargin)) + "\\margr" + QByteArray::number(Twips(RtfLeftMargin)) +
           "\\margt" + QByteArray::number(Twips(RtfTopMargin)) + "\\margb" + QByteArray::number(Twips(RtfTopMargin));
    if (first.Width > first.Height)
        out += "\\landscape";
    out += '\n';
    return out;
}

// One report page as RTF paragraphs; every page but the first begins with a page break.
QByteArray RtfPage(const SnapshotPage &page, bool first, const RtfTables &tables)
{
    QByteArray out;
    const QList<QList<TextRun>> lines = page.RunLines();
    // A word processor needs room below the last baseline for the line's descent and its own line
    // placement, or it moves the line to a sheet of its own: a page whose texts reach further down has
    // its line distances shortened a little, so that the room stays free.
    const double room = page.Height - 2 * RtfTopMargin - RtfFootRoom;
    const double used = lines.isEmpty() ? 0 : lines.last().first().Y - RtfTopMargin;
    const double scale = used > room ? room / used : 1.0;
    double previousBaseline = RtfTopMargin;
    bool firstLine = true;
    for (const auto &line : lines) {
        // Each visual line is one paragraph of exact height reaching down to its baseline, its texts
        // placed by left tab stops at their own positions. Heights are rounded from the page's top, so
        // their sum keeps to the page.
        const double baseline = line.first().Y;
        const int height =
            std::max(Twips((baseline - RtfTopMargin) * scale) - Twips((previousBaseline - RtfTopMargin) * scale), 20);
        out += "\\pard\\plain";
        if (!first && firstLine)
            out += "\\pagebb";
        out += "\\sl-" + QByteArray::number(height) + "\\slmult0";
        QByteArray body;
        double stop = -1;
        double end = RtfLeftMargin;
        QByteArray tabs;
        for (const TextRun &run : line) {
            const double x = std::max(run.X, RtfLeftMargin) - RtfLeftMargin;
            if (x > stop + 0.01 && run.X >= end - 0.005) {
                tabs += "\\tx" + QByteArray::number(std::max(Twips(x), 1));
                body += "\\tab ";
                stop = x;
            } else {
                body += ' ';
            }
            const int colorIndex = int(tables.Colors.indexOf(run.Font.Color)) + 1;
            body += "{\\f" + QByteArray::number(tables.Fonts.indexOf(run.Font.Name)) + "\\fs" +
                    QByteArray::number(int(std::lround(run.Font.Size * 2))) + (run.Font.Bold ? "\\b" : "") +
                    (run.Font.Italic ? "\\i" : "") + (run.Font.Underline ? "\\ul" : "") + "\\cf" +
                    QByteArray::number(colorIndex) + ' ' + RtfText(run.Text) + '}';
            end = run.X + run.Width;
        }
        out += tabs + ' ' + body + "\\par\n";
        previousBaseline = baseline;
        firstLine = false;
    }
    if (page.Texts.isEmpty() && !first)
        out += "\\pard\\plain\\pagebb\\par\n";
    return out;
}

} // namespace

bool WriteRtf(const PageSnapshot &snapshot, QIODevice &out, QString *error)
{
    // The tables first, then the pages as they are read: the document is never held whole.
    const RtfTables tables(snapshot);
    if (!WriteAll(out, RtfHead(snapshot, tables), error))
        return false;
    for (qsizetype p = 0; p < snapshot.Pages.size(); ++p)
        if (!WriteAll(out, RtfPage(snapshot.Pages.at(p), p == 0, tables), error))
            return false;
    return WriteAll(out, "}\n", error);
}

QByteArray RtfOf(const PageSnapshot &snapshot)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    WriteRtf(snapshot, buffer);
    return data;
}

bool RenderRtf(const PageSnapshot &snapshot, const QString &path, QString *error)
{
    return WriteWhole(path, error, snapshot, [&](QIODevice &file) { return WriteRtf(snapshot, file, error); });
}

bool RenderFile(TFileKind kind, const PageSnapshot &snapshot, const QString &path, QString *error)
{
    switch (kind) {
    case TFileKind::Pdf: return RenderPdf(snapshot, path, error);
    case TFileKind::Rtf: return RenderRtf(snapshot, path, error);
    case TFileKind::Text: return RenderText(snapshot, path, error);
    case TFileKind::Html: return RenderHtml(snapshot, path, error);
    }
    return false;
}

} // namespace rpt
