/*
 * Draws a row of header sections and lets the user resize, reorder and click them with the mouse.
 * Section setters report a real change to the collection, which passes it to the control's
 * SectionsChanged at once or, during a batch closed by EndUpdate, as one call at the end. The
 * control then repaints and, on a refit, shares its width among the auto-size sections. A left
 * press starts either divider tracking (m_trackIndex) or a caption press (m_pressedIndex), and
 * moves and the release act on whichever index is set.
 */
#include "widgets/controls/QMHeaderDesign.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <cmath>

namespace {
constexpr int DividerZone = 3;     // pixels either side of a divider that grab it
constexpr int TextMargin = 4;
constexpr int ImageGap = 4;

// The whole pixels a caption takes: its real width rounded up, so that eliding to it keeps every letter
// (the rounded width of QFontMetrics may lie below the real one).
int CaptionWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}
}

// ---------------------------------------------------------------- TQMHeaderSection

TQMHeaderSection::TQMHeaderSection(TQMHeaderSections *collection) : m_collection(collection) {}

void TQMHeaderSection::Assign(const TQMHeaderSection &source)
{
    SetText(source.Text());
    SetWidth(source.Width());
    SetMinWidth(source.MinWidth());
    SetMaxWidth(source.MaxWidth());
    SetAlignment(source.Alignment());
    SetStyle(source.Style());
    SetAllowClick(source.AllowClick());
    SetImageIndex(source.ImageIndex());
}

int TQMHeaderSection::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

int TQMHeaderSection::Left() const
{
    // The position is not stored but summed from the widths before this section: widths of 50, 30
    // and 20 put the third section at 80.
    int left = 0;
    if (!m_collection)
        return 0;
    for (int i = 0; i < m_collection->Count(); ++i) {
        const TQMHeaderSection *s = m_collection->Items(i);
        if (s == this)
            break;
        left += s->Width();
    }
    return left;
}

QString TQMHeaderSection::DisplayName() const
{
    return m_text.isEmpty() ? QStringLiteral("TQMHeaderSection") : m_text;
}

void TQMHeaderSection::Changed(bool allItems)
{
    if (m_collection)
        m_collection->Update(allItems ? nullptr : this);
}

void TQMHeaderSection::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    Changed(false);
}

void TQMHeaderSection::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    if (m_collection)
        m_collection->Update(nullptr, true);
}

void TQMHeaderSection::SetImageIndex(int value)
{
    if (value == m_imageIndex)
        return;
    m_imageIndex = value;
    Changed(false);
}

void TQMHeaderSection::SetMaxWidth(int value)
{
    // The maximum cannot fall below the minimum, and SetWidth then pulls the current width into
    // the new range. With a minimum of 20 and a width of 100, a value of 10 gives a maximum of 20
    // and a width of 20.
    value = qBound(m_minWidth, value, MaxAllowedWidth);
    if (value == m_maxWidth)
        return;
    m_maxWidth = value;
    SetWidth(m_width);
}

void TQMHeaderSection::SetMinWidth(int value)
{
    value = qBound(0, value, m_maxWidth);
    if (value == m_minWidth)
        return;
    m_minWidth = value;
    SetWidth(m_width);
}

void TQMHeaderSection::SetStyle(THeaderSectionStyle value)
{
    if (value == m_style)
        return;
    m_style = value;
    Changed(false);
}

void TQMHeaderSection::SetText(const QString &value)
{
    if (value == m_text)
        return;
    m_text = value;
    Changed(false);
}

void TQMHeaderSection::SetWidth(int value)
{
    // Clamping comes before the comparison, so asking for more than a limit already reached is no
    // change and sends no notice. FitAutoSizeSections reads the width back to learn whether the
    // limits altered its request.
    value = qBound(m_minWidth, value, m_maxWidth);
    if (value == m_width)
        return;
    m_width = value;
    // later sections move, so the whole row is redone unless this is the last one
    const bool last = m_collection && Index() == m_collection->Count() - 1;
    Changed(!last);
}

// ---------------------------------------------------------------- TQMHeaderSections

TQMHeaderSections::TQMHeaderSections(TQMCustomHeaderControl *control) : m_control(control) {}

TQMHeaderSection *TQMHeaderSections::Add()
{
    // The control may supply a section of its own kind; a collection without a control makes the
    // plain one. The collection owns the section, so the returned pointer is good only until that
    // section is deleted, cleared or replaced by Assign.
    std::unique_ptr<TQMHeaderSection> section =
        m_control ? m_control->CreateSection(this) : std::make_unique<TQMHeaderSection>(this);
    TQMHeaderSection *raw = section.get();
    m_items.push_back(std::move(section));
    Update(nullptr, true);
    return raw;
}

TQMHeaderSection *TQMHeaderSections::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

int TQMHeaderSections::IndexOf(const TQMHeaderSection *section) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == section)
            return i;
    return -1;
}

void TQMHeaderSections::Clear()
{
    m_items.clear();
    Update(nullptr, true);
}

void TQMHeaderSections::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    Update(nullptr, true);
}

void TQMHeaderSections::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // The target is the index after the move, so it needs no correction for the erased entry:
    // moving 0 to 2 in A B C D first leaves B C D and then gives B C A D.
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    Update(nullptr);
}

void TQMHeaderSections::Assign(const TQMHeaderSections &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    m_items.clear();
    for (const auto &item : source.m_items)
        Add()->Assign(*item);
    // Clearing m_items directly sends no notice, and with an empty source no Add runs either, so
    // the flag is set by hand to make EndUpdate report the change.
    m_pendingRefit = true;
    EndUpdate();
}

void TQMHeaderSections::EndUpdate()
{
    // Only the outermost EndUpdate reports, and one too many finds the count at 0 and does
    // nothing. The flags are cleared before the call because a refit runs a batch of its own on
    // this collection and would otherwise meet the old requests again.
    if (m_updateCount > 0 && --m_updateCount == 0 && (m_pendingUpdate || m_pendingRefit)) {
        const bool refit = m_pendingRefit;
        m_pendingUpdate = m_pendingRefit = false;
        if (m_control)
            m_control->SectionsChanged(refit);
    }
}

void TQMHeaderSections::Update(TQMHeaderSection *, bool refit)
{
    if (m_updateCount > 0) {
        m_pendingUpdate = true;
        m_pendingRefit = m_pendingRefit || refit;
        return;
    }
    if (m_control)
        m_control->SectionsChanged(refit);
}

// ---------------------------------------------------------------- TQMCustomHeaderControl

TQMCustomHeaderControl::TQMCustomHeaderControl(QWidget *parent) : QWidget(parent)
{
    m_sections = std::make_unique<TQMHeaderSections>(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    resize(width(), 20);
    // Moves must also arrive with no button down, for the divider cursor and the hot section in
    // mouseMoveEvent.
    setMouseTracking(true);
}

TQMCustomHeaderControl::~TQMCustomHeaderControl()
{
    // sections may notify while being destroyed; they must not reach a half-destroyed control
    m_sections->BeginUpdate();
    m_sections.reset();
}

std::unique_ptr<TQMHeaderSection> TQMCustomHeaderControl::CreateSection(TQMHeaderSections *collection)
{
    if (OnCreateSectionClass) {
        // A handler may decline by returning null; the plain section below then takes its place,
        // so Add has an object to return.
        if (auto section = OnCreateSectionClass(this, collection))
            return section;
    }
    return std::make_unique<TQMHeaderSection>(collection);
}

void TQMCustomHeaderControl::SetImages(TImageList *images)
{
    if (m_images == images)
        return;
    if (m_imagesConnection)
        disconnect(m_imagesConnection);
    m_images = images;
    if (images)
        m_imagesConnection = connect(images, &TImageList::Changed, this, qOverload<>(&QWidget::update));
    update();
}

void TQMCustomHeaderControl::SetHotTrack(bool value)
{
    m_hotTrack = value;
    update();
}

void TQMCustomHeaderControl::SetStyle(THeaderStyle value)
{
    m_style = value;
    update();
}

void TQMCustomHeaderControl::SectionsChanged(bool refit)
{
    if (!m_sections)
        return;
    if (refit)
        FitAutoSizeSections();
    update();
}

// Fixed sections keep their widths and the auto-size ones divide what is left. A section held back
// by its limits leaves the sharing with the width it got, and the others divide the rest again.
// With 150 free pixels and three sections, one of them with a maximum of 30, the first round asks
// for 50 each; the capped one keeps 30 and the other two then get 60 each.
void TQMCustomHeaderControl::FitAutoSizeSections()
{
    // The EndUpdate below calls SectionsChanged again; the flag stops a refit from starting inside
    // this one.
    if (m_fitting || !m_sections)
        return;
    m_fitting = true;
    int free = width();
    std::vector<TQMHeaderSection *> shared;
    for (int i = 0; i < m_sections->Count(); ++i) {
        TQMHeaderSection *s = m_sections->Items(i);
        if (s->AutoSize())
            shared.push_back(s);
        else
            free -= s->Width();
    }
    if (!shared.empty()) {
        m_sections->BeginUpdate();
        for (;;) {
            const int n = int(shared.size());
            // The first shared section takes the remainder: 152 pixels over three sections give
            // 52, 50 and 50. If the fixed sections are wider than the control, free is negative
            // and SetWidth raises the results to the minimum widths.
            const int q = free / n;
            const int r = free % n;
            for (int i = n - 1; i >= 0; --i)
                shared[size_t(i)]->SetWidth(i == 0 ? q + r : q);
            bool tookOut = false;
            // Running from the end keeps the lower indexes valid while erasing, so index 0 is
            // still the section that was asked for q + r.
            for (int i = n - 1; i >= 0; --i) {
                TQMHeaderSection *s = shared[size_t(i)];
                if (s->Width() != (i == 0 ? q + r : q)) {
                    free -= s->Width();
                    shared.erase(shared.begin() + i);
                    tookOut = true;
                }
            }
            // Another round runs only with fewer sections than the last, so the loop ends, and the
            // empty test keeps n from being 0 in the division.
            if (shared.empty() || !tookOut)
                break;
        }
        m_sections->EndUpdate();
    }
    m_fitting = false;
}

QRect TQMCustomHeaderControl::SectionRect(int index) const
{
    const TQMHeaderSection *s = m_sections->Items(index);
    if (!s)
        return QRect();
    return QRect(s->Left(), 0, s->Width(), height());
}

// The image follows the caption, so its place depends on how much of the caption fits. In a first
// section 100 pixels wide the inner cell runs from 4 to 95; with a 16 pixel image and a 30 pixel
// caption the image starts at 38 when left-aligned, at 59 when centred and at 80 when
// right-aligned.
QRect TQMCustomHeaderControl::SectionImageRect(int index) const
{
    const TQMHeaderSection *s = m_sections->Items(index);
    if (!s || !m_images || s->ImageIndex() < 0 || s->ImageIndex() >= m_images->Count())
        return QRect();
    const QRect cell = SectionRect(index).adjusted(TextMargin, 0, -TextMargin, 0);
    const int iw = m_images->Width();
    const int ih = m_images->Height();
    const int textWidth = CaptionWidth(font(), s->Text());
    // The image and its gap are reserved first; a long caption gets what remains, which is 0 in a
    // very narrow cell.
    const int room = qMax(0, cell.width() - iw - ImageGap);
    const int shown = qMin(textWidth, room);
    int x;
    switch (s->Alignment()) {
    case taRightJustify:
        x = cell.right() - iw + 1;
        break;
    case taCenter:
        x = cell.left() + (cell.width() - shown - ImageGap - iw) / 2 + shown + ImageGap;
        break;
    default:
        x = cell.left() + shown + ImageGap;
        break;
    }
    return QRect(x, (height() - ih) / 2, iw, ih);
}

// The text ends one gap before the image. With the numbers given at SectionImageRect it spans 4 to
// 33 when left-aligned and 25 to 54 when centred, exactly the 30 pixels of the caption.
QRect TQMCustomHeaderControl::SectionTextRect(int index) const
{
    const TQMHeaderSection *s = m_sections->Items(index);
    if (!s)
        return QRect();
    QRect cell = SectionRect(index).adjusted(TextMargin, 0, -TextMargin, 0);
    const QRect image = SectionImageRect(index);
    if (image.isValid()) {
        if (s->Alignment() == taRightJustify)
            cell.setRight(image.left() - ImageGap - 1);
        else
            cell.setRight(qMin(cell.right(), image.left() - ImageGap - 1));
        // Centring in all the space before the image would pull the caption away from it, so the
        // rectangle shrinks to the caption and the two stay together as one centred block.
        if (s->Alignment() == taCenter)
            cell.setLeft(qMax(cell.left(), image.left() - ImageGap - CaptionWidth(font(), s->Text())));
    }
    return cell;
}

int TQMCustomHeaderControl::HitTest(const QPoint &pos, bool *onDivider) const
{
    if (onDivider)
        *onDivider = false;
    // a divider wins over the section under it; of coinciding dividers the later one, so a
    // zero-width section can be dragged open again
    int divider = -1;
    // The grab zone spans 7 pixels: for a right edge at 100, x from 97 to 103 yields the section
    // ending there, even where the pointer is already over the next one.
    for (int i = 0; i < m_sections->Count(); ++i) {
        const int right = m_sections->Items(i)->Right();
        if (std::abs(pos.x() - right) <= DividerZone)
            divider = i;
    }
    if (divider >= 0 && pos.y() >= 0 && pos.y() < height()) {
        if (onDivider)
            *onDivider = true;
        return divider;
    }
    for (int i = 0; i < m_sections->Count(); ++i)
        if (SectionRect(i).contains(pos))
            return i;
    return -1;
}

void TQMCustomHeaderControl::DrawSection(TQMHeaderSection *section, const QRect &rect, bool pressed)
{
    if (OnDrawSection)
        OnDrawSection(this, section, rect, pressed);
    else if (m_canvas)
        m_canvas->fillRect(rect, palette().button());
}

void TQMCustomHeaderControl::SectionClick(TQMHeaderSection *section)
{
    if (OnSectionClick)
        OnSectionClick(this, section);
}

void TQMCustomHeaderControl::SectionDrag(TQMHeaderSection *from, TQMHeaderSection *to, bool &allowDrag)
{
    if (OnSectionDrag)
        OnSectionDrag(this, from, to, allowDrag);
}

void TQMCustomHeaderControl::SectionEndDrag()
{
    if (OnSectionEndDrag)
        OnSectionEndDrag(this);
}

void TQMCustomHeaderControl::SectionResize(TQMHeaderSection *section)
{
    if (OnSectionResize)
        OnSectionResize(this, section);
}

void TQMCustomHeaderControl::SectionTrack(TQMHeaderSection *section, int width, TSectionTrackState state)
{
    if (OnSectionTrack)
        OnSectionTrack(this, section, width, state);
}

void TQMCustomHeaderControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int count = m_sections->Count();
    int right = 0;
    for (int i = 0; i < count; ++i) {
        TQMHeaderSection *s = m_sections->Items(i);
        const QRect rect = SectionRect(i);
        // Taken before zero-width sections are skipped, so the empty area below starts where the
        // last section ends. QRect::right() is left + width - 1, hence the + 1.
        right = rect.right() + 1;
        if (rect.width() <= 0)
            continue;
        // The sunken look goes away while the mouse is off the section, in line with the release,
        // which clicks only inside it, and once a drag has begun.
        const bool pressed = i == m_pressedIndex && !m_dragging && rect.contains(mapFromGlobal(QCursor::pos()));
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = rect;
        opt.section = i;
        opt.position = count == 1 ? QStyleOptionHeader::OnlyOneSection
                       : i == 0   ? QStyleOptionHeader::Beginning
                       : i == count - 1 ? QStyleOptionHeader::End
                                        : QStyleOptionHeader::Middle;
        opt.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (m_hotTrack && i == m_hotIndex)
            opt.state |= QStyle::State_MouseOver;
        if (m_style == hsButtons || pressed)
            style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        else
            p.fillRect(rect, palette().button());

        if (s->Style() == hsOwnerDraw) {
            // Saving the painter keeps a handler's pen, font or clip from reaching the sections
            // drawn after this one.
            p.save();
            m_canvas = &p;
            p.setFont(font());
            p.setBrush(palette().button());
            DrawSection(s, rect, pressed);
            m_canvas = nullptr;
            p.restore();
            continue;
        }
        const QRect textRect = SectionTextRect(i);
        const Qt::Alignment align = (s->Alignment() == taRightJustify ? Qt::AlignRight
                                     : s->Alignment() == taCenter   ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft)
                                    | Qt::AlignVCenter;
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, int(align),
                   fontMetrics().elidedText(s->Text(), Qt::ElideRight, qMax(0, textRect.width())));
        const QRect imageRect = SectionImageRect(i);
        if (imageRect.isValid()) {
            p.save();
            // In a cell narrower than the image, the image would spill over a neighbouring section
            // without the clip.
            p.setClipRect(rect);
            p.drawPixmap(imageRect.topLeft(), m_images->Image(s->ImageIndex()));
            p.restore();
        }
    }
    if (right < width()) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = QRect(right, 0, width() - right, height());
        opt.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &opt, &p, this);
    }
}

void TQMCustomHeaderControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitAutoSizeSections();
}

void TQMCustomHeaderControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    bool onDivider = false;
    const int index = HitTest(event->position().toPoint(), &onDivider);
    if (index < 0)
        return;
    TQMHeaderSection *s = m_sections->Items(index);
    if (onDivider) {
        m_trackIndex = index;
        m_trackWidth = s->Width();
        m_trackStartX = event->position().toPoint().x();
        // Starting from the current width means that a release without a move resizes nothing.
        m_trackLastWidth = m_trackWidth;
        SectionTrack(s, m_trackWidth, tsTrackBegin);
        return;
    }
    if (!s->AllowClick())
        return; // a press on the caption is dropped; dividers were handled above
    m_pressedIndex = index;
    m_pressPos = event->position().toPoint();
    m_dragging = false;
    update();
}

void TQMCustomHeaderControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_trackIndex >= 0) {
        TQMHeaderSection *s = m_sections->Items(m_trackIndex);
        // Only the index was kept at the press, so it may lie past the end if sections were
        // removed during the drag.
        if (!s) {
            EndTracking();
            return;
        }
        // Measured from the press and not from the last move, so clamping does not build up. From
        // a width of 80 pressed at x 100, x 130 asks for 110 and a maximum of 100 holds it there;
        // moving back to x 110 gives 90.
        const int wanted = qBound(s->MinWidth(), m_trackWidth + (pos.x() - m_trackStartX), s->MaxWidth());
        m_trackLastWidth = wanted;
        if (m_fullDrag && wanted != s->Width()) {
            s->StoreWidth(wanted);
            update();
            SectionTrack(s, wanted, tsTrackMove);
            SectionResize(s);
        } else {
            // With full drag off the width is only reported here, and the release stores it.
            SectionTrack(s, wanted, tsTrackMove);
        }
        return;
    }
    if (m_pressedIndex >= 0) {
        // A press becomes a drag only after the platform's drag distance, so a slightly shaky
        // click stays a click. Once set, the flag holds until the release, even if the mouse
        // returns to where it started.
        if (m_dragReorder && !m_dragging
            && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        update();
        return;
    }
    bool onDivider = false;
    const int hot = HitTest(pos, &onDivider);
    setCursor(onDivider ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (m_hotTrack && hot != m_hotIndex) {
        m_hotIndex = hot;
        update();
    }
}

void TQMCustomHeaderControl::EndTracking()
{
    // The index alone marks tracking as active; the other tracking fields are set anew by the next
    // press on a divider.
    m_trackIndex = -1;
}

void TQMCustomHeaderControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (m_trackIndex >= 0) {
        TQMHeaderSection *s = m_sections->Items(m_trackIndex);
        const int width = m_trackLastWidth;
        // the tracked section is forgotten on every way out, also when a handler throws
        struct Forget {
            TQMCustomHeaderControl *c;
            ~Forget() { c->EndTracking(); }
        } forget{this};
        if (s) {
            SectionTrack(s, width, tsTrackEnd);
            if (width != s->Width()) {
                s->StoreWidth(width);
                update();
                SectionResize(s);
            }
        }
        return;
    }
    const int pressed = m_pressedIndex;
    const bool dragging = m_dragging;
    // The press state is copied and cleared before the handlers below run, so one that opens a
    // dialog does not leave the header with a press still active.
    m_pressedIndex = -1;
    m_dragging = false;
    update();
    if (pressed < 0)
        return;
    if (dragging) {
        // Testing at mid-height makes only x count, so a drop above or below the header still
        // finds its section. Beyond the ends, the first or last section is the target.
        int target = HitTest(QPoint(pos.x(), height() / 2));
        if (target < 0)
            target = pos.x() < 0 ? 0 : m_sections->Count() - 1;
        // The move goes ahead unless a handler clears the flag. SectionEndDrag follows an allowed
        // drop even when the section lands on itself, where Move does nothing.
        bool allow = true;
        SectionDrag(m_sections->Items(pressed), m_sections->Items(target), allow);
        if (allow) {
            m_sections->Move(pressed, target);
            SectionEndDrag();
        }
        return;
    }
    // Releasing outside the pressed section cancels the click.
    if (SectionRect(pressed).contains(pos))
        SectionClick(m_sections->Items(pressed));
}

void TQMCustomHeaderControl::leaveEvent(QEvent *event)
{
    // Moves stop arriving once the mouse is outside, so the highlight has to be taken off here.
    if (m_hotIndex != -1) {
        m_hotIndex = -1;
        update();
    }
    QWidget::leaveEvent(event);
}
