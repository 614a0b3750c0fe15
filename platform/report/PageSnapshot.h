#pragma once

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <iterator>
#include <memory>
#include <utility>

namespace rpt {

// A font as the page writer uses it: family, size in points, styles and colour.
struct FontSpec {
    QString Name = QStringLiteral("Times New Roman");
    double Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QRgb Color = qRgb(0, 0, 0);

    bool operator==(const FontSpec &) const = default;
};

// One piece of text placed on a page: X is its left edge and Y its baseline, both in inches from the
// page's left and top edges; Width is its measured width. ColumnEnd is where the text's column ends (the
// text was cut to stop before it): a renderer that sets the text in other widths cuts it there too. 0 for
// a text without a column of its own (a heading, a line of a long text), which may run to the page's edge.
struct TextRun {
    double X = 0;
    double Y = 0;
    double Width = 0;
    QString Text;
    FontSpec Font;
    double ColumnEnd = 0;

    bool operator==(const TextRun &) const = default;
};

// What ends a text cut to its column.
inline constexpr char16_t CutMark = u'\u2026';

// A straight line (box sides and rules); Thickness in inches.
struct LineRun {
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
    double Thickness = 0;

    bool operator==(const LineRun &) const = default;
};

// A grey background behind a tab cell; Percent 100 is black.
struct ShadeRun {
    QRectF Rect;
    int Percent = 0;

    bool operator==(const ShadeRun &) const = default;
};

// One recorded page. Everything is in inches, so renderers scale it to their own device.
struct SnapshotPage {
    double Width = 8.5;
    double Height = 11;
    QList<ShadeRun> Shades;
    QList<LineRun> Lines;
    QList<TextRun> Texts;

    // The texts grouped into visual lines (runs whose baselines lie within a hundredth of an inch), top to
    // bottom, each line's runs left to right joined by `separator`.
    QStringList TextLines(const QString &separator = QStringLiteral(" | ")) const;
    // Runs in visual-line order, as TextLines groups them.
    QList<QList<TextRun>> RunLines() const;
    // The first run whose text equals `text`, or nullptr.
    const TextRun *Find(const QString &text) const;

    bool operator==(const SnapshotPage &) const = default;
};

class PageSpool;

// The pages of one job, in order. They are held in memory, unless spooling was asked for before the first
// page: then each finished page (every page but the last) goes to a temporary file in a compact binary
// form and is read back from there one page at a time, so that a report of thousands of pages holds about
// one in memory. A page read back stays valid until the next spooled page is read; a held page as long as
// the pages are not changed. Should the temporary file refuse a page (a full disk), that page and the ones
// after it stay in memory: nothing is lost.
class SnapshotPages {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SnapshotPage;
        using difference_type = qsizetype;
        using pointer = const SnapshotPage *;
        using reference = const SnapshotPage &;
        const_iterator() = default;
        const_iterator(const SnapshotPages *pages, qsizetype index) : m_pages(pages), m_index(index) {}
        const SnapshotPage &operator*() const { return m_pages->at(m_index); }
        const SnapshotPage *operator->() const { return &m_pages->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const SnapshotPages *m_pages = nullptr;
        qsizetype m_index = 0;
    };

    // A copy shares the temporary file of the pages spooled so far.
    SnapshotPages() = default;
    SnapshotPages(const SnapshotPages &other) = default;
    SnapshotPages &operator=(const SnapshotPages &other) = default;
    SnapshotPages(SnapshotPages &&other) noexcept { *this = std::move(other); }
    SnapshotPages &operator=(SnapshotPages &&other) noexcept;

    qsizetype size() const { return m_spooled + m_held.size(); }
    bool isEmpty() const { return size() == 0; }
    const SnapshotPage &at(qsizetype index) const;
    const SnapshotPage &operator[](qsizetype index) const { return at(index); }
    const SnapshotPage &first() const { return at(0); }
    const SnapshotPage &last() const { return at(size() - 1); }
    // The page at `index`, or a blank page when there is none.
    SnapshotPage value(qsizetype index) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void append(const SnapshotPage &page);
    SnapshotPages &operator<<(const SnapshotPage &page)
    {
        append(page);
        return *this;
    }
    // The last page, to write on; there must be one. It is always held in memory.
    SnapshotPage &Current() { return m_held.last(); }
    // Only the held pages change size; the spooled ones stay as they are.
    void resize(qsizetype count);
    // Drops every page; a spooling list starts a fresh temporary file.
    void clear();

    // Whether finished pages go to a temporary file from now on (before the first page).
    void SetSpooling(bool on);
    bool Spooling() const { return m_spooling; }
    // How many pages are held in memory and how many wait in the temporary file.
    int HeldPages() const { return int(m_held.size()); }
    int SpooledPages() const { return int(m_spooled); }
    // Why a spooled page could not be read back (then a blank page stood in for it); empty when every
    // read succeeded. A renderer that meets it writes nothing.
    QString ReadError() const;

private:
    void SpoolFinishedPage();

    std::shared_ptr<PageSpool> m_spool;
    qsizetype m_spooled = 0;           // pages 0 .. m_spooled - 1 are in the spool
    QList<SnapshotPage> m_held;         // the pages after them
    bool m_spooling = false;
    mutable SnapshotPage m_readBack;    // the spooled page read last
    mutable qsizetype m_readBackIndex = -1;
};

// Every page of one report job.
struct PageSnapshot {
    QString Title;
    SnapshotPages Pages;

    int PageCount() const { return int(Pages.size()); }
};

} // namespace rpt
