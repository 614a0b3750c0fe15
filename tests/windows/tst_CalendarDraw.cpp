/*
 * Draws single calendar cells into an in-memory image and checks the result pixel by pixel, next
 * to direct checks of colour conversion, day captions and glyph pictures. Qt Test runs a slot once
 * for each row that its _data partner adds, so cases are added in the tables and the slot bodies
 * turn a row into expected coordinates or colours. The drawing tests build a cell with SetDay and
 * perhaps AddEntry, pass it through Render and then probe the returned image. SetDay reads the
 * global DateDisplayFormat, which initTestCase sets before the first test.
 */
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/DateLib.h"
#include "windows/main/CalendarCells.h"
#include "windows/main/CalendarDraw.h"

// The glyph enum is used as a test table column, and addColumn and QFETCH handle column values
// through Qt's metatype system.
Q_DECLARE_METATYPE(TCalendarGlyph)

namespace {

// Everything outside the cell starts in this colour, so a stray write shows.
const QColor Outside(200, 200, 200);
// Navy is far from the red, blue and white that the tests search for, so a tolerant colour match
// cannot take the fill for text.
const QColor Highlight(0, 0, 128);
const QColor HighlightText(Qt::white);
const QColor Base(Qt::white);
// An unusual near-black, so that a result taken from the palette can be told from plain black,
// which storedColor expects for the value 0.
const QColor WindowText(10, 20, 30);
// Covers x 10 to 119 and y 10 to 79, because QRect's right and bottom are the last pixels inside.
// In the 140 by 100 image of Render this leaves 10 pixels at the left and top and 20 at the right
// and bottom, so lines drawn just outside the cell can be examined.
const QRect CellRect(10, 10, 110, 70);

// Fixes the colours so that results do not follow the desktop theme. Base and Window differ on
// purpose: a cell filled with the wrong one of the two fails the fill checks.
QPalette TestPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Highlight, Highlight);
    palette.setColor(QPalette::HighlightedText, HighlightText);
    palette.setColor(QPalette::Base, Base);
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, WindowText);
    return palette;
}

QFont TestFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps the text height independent of the screen's DPI. The tests take their
    // expected positions from QFontMetrics of this same font, so both sides must go on using it.
    font.setPixelSize(13);
    return font;
}

// Keeps the date and its text in step. A marker is appended directly, so 13 March 2024 with
// "*Anniversary" becomes "03/13/2024*Anniversary".
void SetDay(TCalendarCell &cell, TDate date, const QString &marker = QString())
{
    cell.Date = date;
    cell.Text = FormatDate(date, DateDisplayFormat) + marker;
}

// The colour is a stored integer with red in the low byte, not a QRgb: 0x0000FF is red. The
// defaults give an ordinary entry without a comment; entryGlyphs passes "G" for one that must show
// the global mark.
void AddEntry(TCalendarCell &cell, const QString &text, int color, const QString &recType = "E",
              const QString &comment = QString())
{
    auto entry = std::make_unique<TDisplayRecType>();
    entry->ReasonText = text;
    entry->Color = color;
    entry->RecType = recType;
    entry->Comment = comment;
    // The cell owns its entries through unique pointers, so the record is moved in and must not be
    // used through the local name afterwards.
    cell.Entries.push_back(std::move(entry));
}

// The look is written by callers as rectangle, column, row and highlighted flag, in that order.
// The image has to be larger than the cell, or the probes just outside the frame would miss it.
QImage Render(const TCalendarCell &cell, const TCalendarCellLook &look, QSize size = QSize(140, 100))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Outside);
    QPainter painter(&image);
    // The drawing call has no font argument, so the font is handed over on the painter and must be
    // set before the call.
    painter.setFont(TestFont());
    DrawCalendarCell(painter, cell, look, TestPalette());
    return image;
}

// Compares each channel by itself and ignores alpha. With a tolerance of 60, (255, 50, 50) counts
// as red but (255, 128, 128) does not.
bool Near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Antialiased text has few pixels of its pure colour, hence the wide default tolerance. One hit is
// enough, so the region must hold nothing else of a similar colour.
bool HasPixelNear(const QImage &image, const QRect &region, QColor color, int tolerance = 60)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (Near(image.pixelColor(x, y), color, tolerance))
                return true;
    return false;
}

// Whether the glyph shows at topLeft: every opaque pixel of it is found there unchanged.
bool ShowsGlyph(const QImage &image, TCalendarGlyph glyph, QPoint topLeft)
{
    // The conversion gives plain, not premultiplied, alpha and colour values that can be compared
    // with the rendered image, which has the same format.
    const QImage picture = CalendarGlyph(glyph).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor want = picture.pixelColor(x, y);
            if (want.alpha() != 255)
                continue;
            ++opaque;
            // The bounds test comes first because the position may lie partly off the image, as
            // when a note mark is looked for behind a long text. Such a position counts as not
            // shown instead of reading an invalid pixel.
            if (!image.valid(topLeft + QPoint(x, y)) || !Near(image.pixelColor(topLeft + QPoint(x, y)), want, 2))
                return false;
        }
    // Without this a fully transparent picture would be found at any position.
    return opaque > 0;
}

} // namespace

// The slots are found by name through the meta-object: a function ending in _data feeds the one
// without the suffix, so the two must be renamed together.
class TestCalendarDraw : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        // The captions contain month names such as "Mar", which would change with the machine's
        // language under another default locale.
        QLocale::setDefault(QLocale::c());
    }

    void storedColor_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255);
        // Each byte differs here, so swapped channels show: 0x20 is the low byte and becomes red,
        // 0x40 green and 0x80 blue.
        QTest::newRow("mixed") << 0x00804020 << QColor(0x20, 0x40, 0x80);
        // As 32 bits this is 0xFF000008, and the row below is 0xFF000005. Both are negative and
        // name a system colour instead of holding red, green and blue; both must come out as the
        // palette's WindowText.
        QTest::newRow("window text") << -16777208 << WindowText;
        QTest::newRow("other system colour") << -16777211 << WindowText;
    }
    void storedColor()
    {
        QFETCH(int, value);
        QFETCH(QColor, expected);
        QCOMPARE(StoredColor(value, TestPalette()), expected);
    }

    void dayCaption_data()
    {
        QTest::addColumn<TDate>("date");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain day") << EncodeDate(2024, 3, 13) << "mm/dd/yyyy" << "13";
        QTest::newRow("one digit day keeps two") << EncodeDate(2024, 3, 5) << "mm/dd/yyyy" << "05";
        // The first of a month carries the month name, placed as month and day are ordered in the
        // format: "mm/dd/yyyy" gives "Mar 01" and "dd.mm.yyyy" gives "01 Dec". The year's position
        // has no effect, and the letters may be upper case.
        QTest::newRow("first, month first") << EncodeDate(2024, 3, 1) << "mm/dd/yyyy" << "Mar 01";
        QTest::newRow("first, day first") << EncodeDate(2024, 12, 1) << "dd.mm.yyyy" << "01 Dec";
        QTest::newRow("first, year month day") << EncodeDate(2025, 1, 1) << "yyyy-mm-dd" << "Jan 01";
        QTest::newRow("upper-case format") << EncodeDate(2024, 3, 1) << "MM/DD/YYYY" << "Mar 01";
    }
    void dayCaption()
    {
        QFETCH(TDate, date);
        QFETCH(QString, format);
        QTEST(CalendarDayCaption(date, format), "expected");
    }

    void glyphs_data()
    {
        QTest::addColumn<TCalendarGlyph>("glyph");
        QTest::addColumn<QSize>("size");
        QTest::newRow("global") << TCalendarGlyph::Global << QSize(11, 11);
        QTest::newRow("note") << TCalendarGlyph::Note << QSize(9, 11);
        QTest::newRow("plus") << TCalendarGlyph::Plus << QSize(9, 9);
        QTest::newRow("trash full") << TCalendarGlyph::TrashFull << QSize(24, 28);
        QTest::newRow("trash empty") << TCalendarGlyph::TrashEmpty << QSize(24, 28);
    }
    void glyphs()
    {
        QFETCH(TCalendarGlyph, glyph);
        QFETCH(QSize, size);
        const QPixmap pixmap = CalendarGlyph(glyph);
        QCOMPARE(pixmap.size(), size);
        // Equal cache keys mean that both calls returned the same shared pixmap, so a glyph is not
        // built anew for each cell drawn.
        QCOMPARE(CalendarGlyph(glyph).cacheKey(), pixmap.cacheKey());
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // A transparent background around a picture that covers a fair part of it.
        int opaque = 0;
        // Half-transparent pixels count neither as opaque nor as clear, so the two totals need not
        // add up to the picture's area.
        int clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                opaque += image.pixelColor(x, y).alpha() == 255;
                clear += image.pixelColor(x, y).alpha() == 0;
            }
        QVERIFY(clear > 0);
        // For the 11 by 11 global mark the limit is 121 / 5 = 24, so at least 25 opaque pixels are
        // needed.
        QVERIFY(opaque > size.width() * size.height() / 5);
    }
    void trashStatesDiffer()
    {
        QVERIFY(CalendarGlyph(TCalendarGlyph::TrashFull).toImage()
                != CalendarGlyph(TCalendarGlyph::TrashEmpty).toImage());
    }

    // Where the frame lines fall: shared with the neighbours (one pixel outside the cell) except at a
    // month boundary, where the frame steps inside to make a double line.
    void frame_data()
    {
        QTest::addColumn<TDate>("date");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("leftInside");
        QTest::addColumn<bool>("topInside");
        QTest::addColumn<bool>("bottomBelow");
        // Columns count from 0 for Sunday, and the dates really fall on the weekdays given. The
        // rows pin these rules: left inside for day 1 unless in column 0, top inside for days 1 to
        // 7 unless in row 0, bottom below in row 3.
        QTest::newRow("plain day") << EncodeDate(2024, 3, 13) << 3 << 1 << false << false << false;
        QTest::newRow("first of month") << EncodeDate(2024, 5, 1) << 3 << 1 << true << true << false;
        QTest::newRow("first in the corner") << EncodeDate(2024, 9, 1) << 0 << 0 << false << false << false;
        QTest::newRow("first in column 0") << EncodeDate(2024, 9, 1) << 0 << 2 << false << true << false;
        QTest::newRow("first in row 0") << EncodeDate(2024, 5, 1) << 3 << 0 << true << false << false;
        QTest::newRow("first week below row 0") << EncodeDate(2024, 5, 4) << 6 << 1 << false << true << false;
        // The cell above 7 May holds 30 April, so the month boundary runs between them. The cell
        // above 8 May holds 1 May, which is why the next case has no inner line.
        QTest::newRow("seventh below row 0") << EncodeDate(2024, 5, 7) << 2 << 2 << false << true << false;
        QTest::newRow("eighth") << EncodeDate(2024, 5, 8) << 3 << 2 << false << false << false;
        QTest::newRow("first week in row 0") << EncodeDate(2024, 5, 3) << 5 << 0 << false << false << false;
        QTest::newRow("last row") << EncodeDate(2024, 3, 27) << 3 << 3 << false << false << true;
        QTest::newRow("first in last row") << EncodeDate(2024, 3, 1) << 5 << 3 << true << true << true;
    }
    void frame()
    {
        QFETCH(TDate, date);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(bool, leftInside);
        QFETCH(bool, topInside);
        QFETCH(bool, bottomBelow);
        TCalendarCell cell;
        SetDay(cell, date);
        const QImage image = Render(cell, {CellRect, column, row, false});
        const int left = CellRect.left();
        const int top = CellRect.top();
        const int right = CellRect.right();   // last pixel of the cell
        const int bottom = CellRect.bottom();
        const int midY = CellRect.center().y();
        const int x = right - 8; // clear of the day number

        // The line and the pixel on its other side, which the cell must leave untouched or fill.
        QCOMPARE(image.pixelColor(leftInside ? left : left - 1, midY), QColor(Qt::black));
        // With CellRect a shared left line lies at x 9 and x 10 is already fill. When the frame
        // steps inside, the line moves to x 10 and x 9 must keep the outside colour, since it
        // belongs to the neighbour.
        QCOMPARE(image.pixelColor(leftInside ? left - 1 : left, midY), leftInside ? Outside : Base);
        QCOMPARE(image.pixelColor(x, topInside ? top : top - 1), QColor(Qt::black));
        QCOMPARE(image.pixelColor(x, topInside ? top - 1 : top), topInside ? Outside : Base);
        QCOMPARE(image.pixelColor(right, midY), QColor(Qt::black));
        QCOMPARE(image.pixelColor(right + 1, midY), Outside);
        // Normally the bottom line is the cell's own last pixel row, y 79. In the last row it
        // moves to y 80, and y 79 is fill.
        QCOMPARE(image.pixelColor(x, bottomBelow ? bottom + 1 : bottom), QColor(Qt::black));
        QCOMPARE(image.pixelColor(x, bottomBelow ? bottom : bottom + 1), bottomBelow ? Base : Outside);
    }

    // Fill, day number and entry text colours for a plain, a first-of-month and a highlighted day.
    void colours_data()
    {
        QTest::addColumn<TDate>("date");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<int>("entryColor");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<bool>("redCaption");
        QTest::addColumn<QColor>("entryText");
        QTest::newRow("plain day") << EncodeDate(2024, 3, 13) << false << 0x0000FF << Base << false
                                   << QColor(255, 0, 0);
        QTest::newRow("blue entry") << EncodeDate(2024, 3, 13) << false << 0xFF0000 << Base << false
                                    << QColor(0, 0, 255);
        QTest::newRow("window text entry") << EncodeDate(2024, 3, 13) << false << -16777208 << Base << false
                                           << WindowText;
        QTest::newRow("first of month") << EncodeDate(2024, 3, 1) << false << 0x0000FF << Base << true
                                        << QColor(255, 0, 0);
        // Highlighting wins over both other colours: the caption is not red although the day is a
        // first, and the entry is drawn in the highlight text colour although its stored colour is
        // red.
        QTest::newRow("highlighted first") << EncodeDate(2024, 3, 1) << true << 0x0000FF << Highlight << false
                                           << HighlightText;
    }
    void colours()
    {
        QFETCH(TDate, date);
        QFETCH(bool, highlighted);
        QFETCH(int, entryColor);
        QFETCH(QColor, fill);
        QFETCH(bool, redCaption);
        QFETCH(QColor, entryText);
        TCalendarCell cell;
        SetDay(cell, date);
        AddEntry(cell, QStringLiteral("HOLIDAY HH"), entryColor);
        const QImage image = Render(cell, {CellRect, 3, 1, highlighted});

        // The top right corner, x 115 and y 14, holds neither caption nor entry text, so it shows
        // the bare fill.
        QCOMPARE(image.pixelColor(CellRect.right() - 4, CellRect.top() + 4), fill);
        const QRect caption(CellRect.left() + 2, CellRect.top() + 1, 45, QFontMetrics(TestFont()).height());
        QCOMPARE(HasPixelNear(image, caption, Qt::red), redCaption);
        const int lineHeight = QFontMetrics(TestFont()).height();
        // The single entry sits on the lowest line, which ends two pixels above the cell's bottom
        // edge: its last pixel row is y 77.
        const QRect bottomLine(CellRect.left() + 2, CellRect.bottom() - 1 - lineHeight, 80, lineHeight);
        QVERIFY(HasPixelNear(image, bottomLine, entryText));
        // Also looks for a colour that must be absent, so text in the wrong colour cannot pass.
        // Red is the one to exclude unless the text itself is red; then it is blue.
        QVERIFY(!HasPixelNear(image, bottomLine, entryText == QColor(Qt::red) ? QColor(Qt::blue) : QColor(Qt::red)));
    }

    // A short cell shows the plus sign at its top right only once its entries no longer fit.
    void plusOnOverflow_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("plus");
        QTest::newRow("one entry") << 1 << false;
        QTest::newRow("twenty entries") << 20 << true;
    }
    void plusOnOverflow()
    {
        QFETCH(int, entries);
        QFETCH(bool, plus);
        TCalendarCell cell;
        SetDay(cell, EncodeDate(2024, 3, 13), QStringLiteral("*Anniversary"));
        for (int i = 0; i < entries; ++i)
            AddEntry(cell, QStringLiteral("ÂÊÎÔÛ"), 0x008000);
        // Tall enough for one line and then a space just big enough to try a second, which reaches above
        // the entry area.
        QFont bold = TestFont();
        bold.setBold(true);
        const int globeRoom = CalendarGlyph(TCalendarGlyph::Global).height() + 1;
        // Caption line and its gap, one entry line, 11 + 1 pixels for a global mark, and the
        // bottom margin. After the first entry 12 pixels remain, less than a text line, so a
        // second entry is started but has to be cut.
        const int height = QFontMetrics(bold).height() + 2 + QFontMetrics(TestFont()).height() + globeRoom + 2;
        const QRect shortCell(CellRect.topLeft(), QSize(CellRect.width(), height));
        const QImage image = Render(cell, {shortCell, 3, 1, false});
        const QPixmap plusGlyph = CalendarGlyph(TCalendarGlyph::Plus);
        // Right edge 3 pixels inside the cell's right edge, top 2 pixels below the frame's top line.
        const QPoint corner(shortCell.right() + 1 - 3 - plusGlyph.width(), shortCell.top() - 1 + 2);
        QCOMPARE(ShowsGlyph(image, TCalendarGlyph::Plus, corner), plus);
        // A line that only partly fits is cut at the entry area instead of running over the day number
        // (accented capitals reach the top of the line).
        const int areaTop = shortCell.top() + QFontMetrics(bold).height() + 2;
        bool greenAboveArea = false;
        for (int y = shortCell.top(); y < areaTop; ++y)
            for (int x = shortCell.left(); x < corner.x(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Measures how far green exceeds the other channels, which is 0 for white, black
                // and grey. The caption's text therefore does not count, while the entry colour
                // (0, 128, 0) gives 128. The scan stops short of the plus sign's column.
                greenAboveArea |= c.green() - qMax(c.red(), c.blue()) > 30;
            }
        QVERIFY(!greenAboveArea);
    }

    // The global mark at the start of a line, the note mark after its text or, when the text is too
    // long, at the line's right edge.
    void entryGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recType");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("noteAfterText");
        QTest::addColumn<bool>("noteAtEdge");
        QTest::newRow("global entry") << "Holiday" << "G" << "" << true << false << false;
        QTest::newRow("short text with comment") << "Sick" << "E" << "flu" << false << true << false;
        QTest::newRow("long text with comment")
            << "Bereavement leave for family" << "E" << "aunt" << false << false << true;
        // Both marks on one line: the global mark moves the text to the right, and the note must
        // move with it.
        QTest::newRow("global with comment") << "Holiday" << "G" << "x" << true << true << false;
    }
    void entryGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(QString, recType);
        QFETCH(QString, comment);
        QFETCH(bool, global);
        QFETCH(bool, noteAfterText);
        QFETCH(bool, noteAtEdge);
        TCalendarCell cell;
        SetDay(cell, EncodeDate(2024, 3, 13));
        AddEntry(cell, text, 0x000000, recType, comment);
        const QImage image = Render(cell, {CellRect, 3, 1, false});

        const int lineLeft = CellRect.left() + 2;
        // The line covers x 12 to 116 and ends above y 78, so an 11 pixel high mark starts at y
        // 67.
        const int lineRight = CellRect.right() + 1 - 3; // first pixel past the line
        const int lineBottom = CellRect.bottom() + 1 - 2;
        const QPixmap globe = CalendarGlyph(TCalendarGlyph::Global);
        const QPixmap note = CalendarGlyph(TCalendarGlyph::Note);
        QCOMPARE(ShowsGlyph(image, TCalendarGlyph::Global, {lineLeft, lineBottom - globe.height()}), global);
        // The global mark takes its 11 pixels and a gap of one, so the text starts at x 24 instead
        // of 12. The note follows two pixels after the text's measured width.
        const int textLeft = global ? lineLeft + globe.width() + 1 : lineLeft;
        const int afterText = textLeft + QFontMetrics(TestFont()).horizontalAdvance(text) + 2;
        QCOMPARE(ShowsGlyph(image, TCalendarGlyph::Note, {afterText, lineBottom - note.height()}), noteAfterText);
        // Both note positions are checked in each case, so a note drawn at the wrong one of the
        // two fails as well.
        QCOMPARE(ShowsGlyph(image, TCalendarGlyph::Note, {lineRight - note.width(), lineBottom - note.height()}),
                 noteAtEdge);
    }
};

// Creates the application object before the tests run; fonts and pixmaps cannot be used without
// one. The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCalendarDraw)
#include "tst_CalendarDraw.moc"
