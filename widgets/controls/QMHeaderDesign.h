#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "widgets/controls/ImageList.h"

class TQMCustomHeaderControl;
class TQMHeaderSections;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum THeaderSectionStyle { hsText, hsOwnerDraw };
enum THeaderStyle { hsButtons, hsFlat };
enum TSectionTrackState { tsTrackBegin, tsTrackMove, tsTrackEnd };

// One caption of the header. Its width always lies within MinWidth..MaxWidth.
class TQMHeaderSection {
public:
    explicit TQMHeaderSection(TQMHeaderSections *collection);
    virtual ~TQMHeaderSection() = default;

    // Copies caption, widths, alignment, style, click permission and image; AutoSize is not copied.
    virtual void Assign(const TQMHeaderSection &source);

    TQMHeaderSections *Collection() const { return m_collection; }
    int Index() const;
    int Left() const;
    int Right() const { return Left() + m_width; }
    QString DisplayName() const;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool AllowClick() const { return m_allowClick; }
    void SetAllowClick(bool value) { m_allowClick = value; }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    int MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int value);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int value);
    THeaderSectionStyle Style() const { return m_style; }
    void SetStyle(THeaderSectionStyle value);
    QString Text() const { return m_text; }
    void SetText(const QString &value);
    int Width() const { return m_width; }
    void SetWidth(int value);

    // Stores a width the user dragged without a notice (the control repaints itself).
    void StoreWidth(int value) { m_width = qBound(m_minWidth, value, m_maxWidth); }

    static constexpr int MaxAllowedWidth = 10000;

private:
    void Changed(bool allItems);

    TQMHeaderSections *m_collection;
    TAlignment m_alignment = taLeftJustify;
    bool m_allowClick = true;
    bool m_autoSize = false;
    int m_imageIndex = -1;
    int m_maxWidth = MaxAllowedWidth;
    int m_minWidth = 0;
    THeaderSectionStyle m_style = hsText;
    QString m_text;
    int m_width = 50;
};

// The ordered sections of one header control.
class TQMHeaderSections {
public:
    explicit TQMHeaderSections(TQMCustomHeaderControl *control);
    TQMHeaderSections(const TQMHeaderSections &) = delete;
    TQMHeaderSections &operator=(const TQMHeaderSections &) = delete;

    TQMHeaderSection *Add();
    TQMHeaderSection *Items(int index) const;
    TQMHeaderSection *operator[](int index) const { return Items(index); }
    int Count() const { return int(m_items.size()); }
    int IndexOf(const TQMHeaderSection *section) const;
    void Clear();
    void Delete(int index);
    void Move(int from, int to);
    // Copies the other collection item by item.
    void Assign(const TQMHeaderSections &source);

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

    TQMCustomHeaderControl *Control() const { return m_control; }

    // Change notice from a section (nullptr: the whole collection).
    void Update(TQMHeaderSection *section, bool refit = false);

private:
    TQMCustomHeaderControl *m_control;
    std::vector<std::unique_ptr<TQMHeaderSection>> m_items;
    int m_updateCount = 0;
    bool m_pendingRefit = false;
    bool m_pendingUpdate = false;
};

using TQMHeaderSectionFactory =
    std::function<std::unique_ptr<TQMHeaderSection>(TQMCustomHeaderControl *, TQMHeaderSections *)>;

// The row of column captions above a string grid: track, resize, click and reorder events, per-section
// width bounds, AutoSize sharing of the free width, and an image drawn to the right of the caption.
class TQMCustomHeaderControl : public QWidget {
    Q_OBJECT
public:
    explicit TQMCustomHeaderControl(QWidget *parent = nullptr);
    ~TQMCustomHeaderControl() override;

    TQMHeaderSections &Sections() { return *m_sections; }
    const TQMHeaderSections &Sections() const { return *m_sections; }
    void SetSections(const TQMHeaderSections &source) { m_sections->Assign(source); }

    TImageList *Images() const { return m_images; }
    virtual void SetImages(TImageList *images);

    bool FullDrag() const { return m_fullDrag; }
    void SetFullDrag(bool value) { m_fullDrag = value; }
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value);
    bool DragReorder() const { return m_dragReorder; }
    void SetDragReorder(bool value) { m_dragReorder = value; }
    THeaderStyle Style() const { return m_style; }
    void SetStyle(THeaderStyle value);

    // Where a section's caption and image are painted; an empty image rectangle when none is shown.
    QRect SectionRect(int index) const;
    QRect SectionTextRect(int index) const;
    QRect SectionImageRect(int index) const;
    // The section under a point, and whether the point is on its right divider; -1 when none.
    int HitTest(const QPoint &pos, bool *onDivider = nullptr) const;

    // Gives the AutoSize sections their share of the width the others leave free.
    void FitAutoSizeSections();

    // Painting surface during DrawSection / OnDrawSection.
    QPainter *Canvas() const { return m_canvas; }

    // Events (each called by its overridable hook when assigned).
    TQMHeaderSectionFactory OnCreateSectionClass;
    std::function<void(TQMCustomHeaderControl *, TQMHeaderSection *, const QRect &, bool pressed)> OnDrawSection;
    std::function<void(TQMCustomHeaderControl *, TQMHeaderSection *)> OnSectionClick;
    std::function<void(TQMCustomHeaderControl *, TQMHeaderSection *)> OnSectionResize;
    std::function<void(TQMCustomHeaderControl *, TQMHeaderSection *, int width, TSectionTrackState)> OnSectionTrack;
    std::function<void(TQMCustomHeaderControl *, TQMHeaderSection *from, TQMHeaderSection *to, bool &allowDrag)>
        OnSectionDrag;
    std::function<void(TQMCustomHeaderControl *)> OnSectionEndDrag;

    virtual std::unique_ptr<TQMHeaderSection> CreateSection(TQMHeaderSections *collection);

    QSize sizeHint() const override { return QSize(200, 20); }

    // Called by the collection on a change notice.
    void SectionsChanged(bool refit);

protected:
    virtual void DrawSection(TQMHeaderSection *section, const QRect &rect, bool pressed);
    virtual void SectionClick(TQMHeaderSection *section);
    virtual void SectionDrag(TQMHeaderSection *from, TQMHeaderSection *to, bool &allowDrag);
    virtual void SectionEndDrag();
    virtual void SectionResize(TQMHeaderSection *section);
    virtual void SectionTrack(TQMHeaderSection *section, int width, TSectionTrackState state);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void EndTracking();

    std::unique_ptr<TQMHeaderSections> m_sections;
    QPointer<TImageList> m_images;
    QMetaObject::Connection m_imagesConnection;
    bool m_fullDrag = true;
    bool m_hotTrack = false;
    bool m_dragReorder = false;
    THeaderStyle m_style = hsButtons;
    QPainter *m_canvas = nullptr;
    bool m_fitting = false;

    // tracking a divider
    int m_trackIndex = -1;
    int m_trackWidth = 0;
    int m_trackStartX = 0;
    int m_trackLastWidth = 0;
    // pressing and dragging a section
    int m_pressedIndex = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_hotIndex = -1;
};

class TQMHeaderControl : public TQMCustomHeaderControl {
    Q_OBJECT
public:
    explicit TQMHeaderControl(QWidget *parent = nullptr) : TQMCustomHeaderControl(parent) {}
};
