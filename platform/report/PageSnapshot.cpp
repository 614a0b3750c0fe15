/*
 * Groups a page's text runs into visual lines and keeps a job's pages in order, moving finished
 * ones to a temporary file when spooling is on. An appended page joins the held list; once a
 * second page is held, the older one is serialised, written at the file's end and dropped from
 * memory. Reading goes the other way: at() serves held pages directly and loads a spooled one into
 * a single read-back slot. Copies of a list share the spool, so a list must check that the spool
 * still matches its own count before adding to it.
 */
#include "platform/report/PageSnapshot.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <algorithm>

namespace rpt {

// Stable sorts keep runs with equal Y, or equal X within a line, in the order they were recorded.
QList<QList<TextRun>> SnapshotPage::RunLines() const
{
    QList<TextRun> runs = Texts;
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun &a, const TextRun &b) { return a.Y < b.Y; });
    QList<QList<TextRun>> lines;
    for (const TextRun &run : runs) {
        // The distance is taken from the line's first run, not the previous one, so a line cannot
        // drift downwards: baselines 1.000, 1.008 and 1.016 give two lines, because 0.016 exceeds
        // 0.01.
        if (lines.isEmpty() || run.Y - lines.last().first().Y > 0.01)
            lines.append(QList<TextRun>());
        lines.last().append(run);
    }
    for (auto &line : lines)
        std::stable_sort(line.begin(), line.end(), [](const TextRun &a, const TextRun &b) { return a.X < b.X; });
    return lines;
}

QStringList SnapshotPage::TextLines(const QString &separator) const
{
    QStringList result;
    for (const auto &line : RunLines()) {
        QStringList parts;
        for (const TextRun &run : line)
            parts << run.Text;
        result << parts.join(separator);
    }
    return result;
}

// Searches in recorded order for an exact match. The pointer leads into Texts, so it holds only
// while that list is unchanged.
const TextRun *SnapshotPage::Find(const QString &text) const
{
    for (const TextRun &run : Texts)
        if (run.Text == text)
            return &run;
    return nullptr;
}

} // namespace rpt

// --- spooled pages -----------------------------------------------------------------------------------

namespace rpt {

namespace {

// Writer and reader both set this version; the two must agree or the records would not decode.
constexpr QDataStream::Version SpoolVersion = QDataStream::Qt_6_4;

// Bold and underlined gives 1 + 4 = 5; ReadPage takes the styles apart with the same masks.
quint8 StyleBits(const FontSpec &font)
{
    return quint8((font.Bold ? 1 : 0) | (font.Italic ? 2 : 0) | (font.Underline ? 4 : 0));
}

// One page as a record: its size, shades and lines, the fonts its texts use (a page has a handful), then
// the texts, each naming its font by number. Doubles keep every bit, so a page reads back as it was.
void WritePage(QDataStream &out, const SnapshotPage &page)
{
    out << page.Width << page.Height;
    out << quint32(page.Shades.size());
    for (const ShadeRun &shade : page.Shades)
        out << shade.Rect.x() << shade.Rect.y() << shade.Rect.width() << shade.Rect.height() << qint32(shade.Percent);
    out << quint32(page.Lines.size());
    for (const LineRun &line : page.Lines)
        out << line.X1 << line.Y1 << line.X2 << line.Y2 << line.Thickness;
    QList<FontSpec> fonts;
    QList<quint16> fontOf;
    fontOf.reserve(page.Texts.size());
    for (const TextRun &run : page.Texts) {
        // The previous run's font is tried first, which saves the search when neighbours share
        // one. Colour is part of the comparison, so the same face in two colours takes two
        // entries.
        qsizetype index = !fontOf.isEmpty() && fonts.at(fontOf.last()) == run.Font ? fontOf.last() : fonts.indexOf(run.Font);
        if (index < 0) {
            index = fonts.size();
            fonts << run.Font;
        }
        fontOf << quint16(index);
    }
    out << quint32(fonts.size());
    for (const FontSpec &font : fonts)
        out << font.Name << font.Size << StyleBits(font) << quint32(font.Color);
    out << quint32(page.Texts.size());
    for (qsizetype i = 0; i < page.Texts.size(); ++i) {
        const TextRun &run = page.Texts.at(i);
        out << run.X << run.Y << run.Width << run.ColumnEnd << fontOf.at(i) << run.Text;
    }
}

// Reads the fields in exactly the order and types WritePage wrote them; a change to one needs the
// same change in the other.
bool ReadPage(QDataStream &in, SnapshotPage &page)
{
    page = SnapshotPage();
    quint32 count = 0;
    in >> page.Width >> page.Height >> count;
    page.Shades.reserve(count);
    // The status test ends the loop as soon as the record runs out, whatever the count says.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        double x = 0, y = 0, width = 0, height = 0;
        qint32 percent = 0;
        in >> x >> y >> width >> height >> percent;
        page.Shades.append({QRectF(x, y, width, height), percent});
    }
    in >> count;
    page.Lines.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        LineRun line;
        in >> line.X1 >> line.Y1 >> line.X2 >> line.Y2 >> line.Thickness;
        page.Lines.append(line);
    }
    in >> count;
    QList<FontSpec> fonts;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        FontSpec font;
        quint8 style = 0;
        quint32 color = 0;
        in >> font.Name >> font.Size >> style >> color;
        font.Bold = style & 1;
        font.Italic = style & 2;
        font.Underline = style & 4;
        font.Color = color;
        fonts << font;
    }
    in >> count;
    page.Texts.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TextRun run;
        quint16 font = 0;
        in >> run.X >> run.Y >> run.Width >> run.ColumnEnd >> font >> run.Text;
        // A font number outside the table means a damaged record, and is refused before it is used
        // as an index.
        if (font >= fonts.size())
            return false;
        run.Font = fonts.at(font);
        page.Texts.append(run);
    }
    // Leftover bytes count as failure too, since they show that the record and this reader
    // disagree on the layout.
    return in.status() == QDataStream::Ok && in.atEnd();
}

} // namespace

// The temporary file of a job's spooled pages: one record a page, found by its offset. It goes with the
// last snapshot that shares it.
class PageSpool {
public:
    // In the system's temporary folder; false when there is none to write in.
    bool Open()
    {
        const QString folder = QDir::tempPath(); // empty when the folder named does not exist
        if (folder.isEmpty())
            return false;
        m_file.setFileTemplate(folder + QStringLiteral("/daysaway-pages-XXXXXX"));
        return m_file.open();
    }
    // The offsets start as the single entry 0, so an empty spool counts no pages.
    qsizetype Count() const { return m_offsets.size() - 1; }

    bool Write(const SnapshotPage &page)
    {
        m_record.clear();
        {
            QDataStream out(&m_record, QIODevice::WriteOnly);
            out.setVersion(SpoolVersion);
            WritePage(out, page);
        }
        const qint64 end = m_offsets.last();
        // The flush brings a full disk to light here, while the caller still holds the page.
        if (!m_file.seek(end) || m_file.write(m_record) != m_record.size() || !m_file.flush()) {
            // What part of the record got through is cut off again; the page stays with the caller.
            m_file.resize(end);
            return false;
        }
        // Added only after a complete write. Records of 300 and 200 bytes leave 0, 300, 500, so
        // page 1 is the 200 bytes from 300.
        m_offsets << end + m_record.size();
        return true;
    }

    // A failure sets m_error and later successes do not clear it, so one check after all pages are
    // read still finds it.
    bool Read(qsizetype index, SnapshotPage &page)
    {
        const qint64 start = m_offsets.at(index), size = m_offsets.at(index + 1) - start;
        if (!m_file.seek(start)) {
            m_error = m_file.errorString();
            return false;
        }
        const QByteArray record = m_file.read(size);
        if (record.size() != size) {
            m_error = m_file.errorString();
            return false;
        }
        QDataStream in(record);
        in.setVersion(SpoolVersion);
        if (!ReadPage(in, page)) {
            m_error = QStringLiteral("A page of the report could not be read back from %1.").arg(m_file.fileName());
            return false;
        }
        return true;
    }

    QString Error() const { return m_error; }

private:
    QTemporaryFile m_file;
    QList<qint64> m_offsets{0}; // where each record starts, and where the last one ends
    QByteArray m_record;
    QString m_error;
};

SnapshotPages &SnapshotPages::operator=(SnapshotPages &&other) noexcept
{
    if (this == &other)
        return *this;
    m_spool = std::move(other.m_spool);
    m_spooled = std::exchange(other.m_spooled, 0);
    m_held = std::move(other.m_held);
    m_spooling = std::exchange(other.m_spooling, false);
    m_readBack = std::move(other.m_readBack);
    // With the index at -1 the moved-from list cannot mistake its old read-back page for a current
    // one.
    m_readBackIndex = std::exchange(other.m_readBackIndex, -1);
    other.m_held.clear();
    return *this;
}

const SnapshotPage &SnapshotPages::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < size());
    // With 5 pages spooled, index 6 is the held page 1.
    if (index >= m_spooled)
        return m_held.at(index - m_spooled);
    if (index != m_readBackIndex) {
        // Set before the read, so a page that failed stays blank on repeated calls instead of
        // being read again.
        m_readBackIndex = index;
        if (!m_spool->Read(index, m_readBack))
            m_readBack = SnapshotPage();
    }
    return m_readBack;
}

SnapshotPage SnapshotPages::value(qsizetype index) const
{
    return index >= 0 && index < size() ? at(index) : SnapshotPage();
}

void SnapshotPages::append(const SnapshotPage &page)
{
    m_held.append(page);
    // The new page shows that the one before it is finished; the newest stays held for Current().
    if (m_spooling && m_held.size() > 1)
        SpoolFinishedPage();
}

void SnapshotPages::SpoolFinishedPage()
{
    // Only the list that wrote the spool's pages so far adds to it; a copy made before holds its own.
    if (!m_spool) {
        auto spool = std::make_shared<PageSpool>();
        if (!spool->Open()) {
            m_spooling = false;
            return;
        }
        m_spool = std::move(spool);
    }
    // More than one page can be waiting when spooling was switched on after pages were already
    // held.
    while (m_held.size() > 1) {
        // Two copies sharing 3 spooled pages both start at 3; once one writes, the count is 4 and
        // the other stops spooling and keeps its pages in memory.
        if (m_spool->Count() != m_spooled || !m_spool->Write(m_held.first())) {
            m_spooling = false;
            return;
        }
        m_held.removeFirst();
        ++m_spooled;
    }
}

// With 5 pages spooled, a count of 2 empties the held list and the size stays 5; Current() then
// needs an append first.
void SnapshotPages::resize(qsizetype count)
{
    m_held.resize(std::max<qsizetype>(count - m_spooled, 0));
}

// Releases this list's share of the file, which copies may still use. The spooling flag is
// untouched, so spooling that stopped after a failure stays off until SetSpooling(true).
void SnapshotPages::clear()
{
    m_spool.reset();
    m_spooled = 0;
    m_held.clear();
    m_readBack = SnapshotPage();
    m_readBackIndex = -1;
}

void SnapshotPages::SetSpooling(bool on)
{
    m_spooling = on;
}

QString SnapshotPages::ReadError() const
{
    return m_spool ? m_spool->Error() : QString();
}

} // namespace rpt
