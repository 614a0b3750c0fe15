#pragma once

#include <QImage>
#include <QPoint>
#include <functional>
#include <optional>

#include "platform/report/PageSnapshot.h"
#include "forms/FormBase.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStatusBar;
class QToolButton;
class QAction;

// The report preview: one page of the snapshot at a time, zoom and fit, page navigation, print and save.
class TQMPreviewForm : public TForm {
    Q_OBJECT
public:
    explicit TQMPreviewForm(QWidget *parent = nullptr);
    ~TQMPreviewForm() override;

    // The pages to show; draws the first page.
    void InitPreview(const rpt::PageSnapshot *snapshot);

    // Printing from the preview (the host's printer job without the setup step); nothing assigned or no
    // printer (NoPrinter) leaves Print disabled.
    std::function<void()> OnPrint;
    // Saving: the renderer of a filter index (1 PDF, 2 RTF, 3 text, 4 HTML) into a file; false with the
    // system's reason in `error`.
    std::function<bool(int filterIndex, const QString &fileName, QString &error)> OnSave;

    // The input box of Go to Page; replaceable for tests (nothing = cancelled).
    using InputHandler = std::function<std::optional<QString>(const QString &caption, const QString &prompt,
                                                              const QString &value)>;
    static InputHandler SetInputHandler(InputHandler handler);

    // The help topic F1 opens: the program's own help when it is installed, else the built-in one.
    int HelpContext() const override;

    int CurrentPage() const { return m_page; }
    int PageCount() const;
    double Zoom() const { return m_zoom; }
    // Moves to a page; numbers outside the report are brought to its first or last page.
    void GotoPage(int page);
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    void ZoomPageWidth();
    void ZoomPage();
    void GoToPageQuery();
    void SaveAs();
    void PrintReport();
    const QImage &PageImage() const { return m_image; }

    QToolButton *SBZoomIn = nullptr;
    QToolButton *SBZoomOut = nullptr;
    QToolButton *SBZoomPageWidth = nullptr;
    QToolButton *SBZoomPage = nullptr;
    QToolButton *SBFirstPage = nullptr;
    QToolButton *SBPrevPage = nullptr;
    QToolButton *SBNextPage = nullptr;
    QToolButton *SBLastPage = nullptr;
    QToolButton *SBPrint = nullptr;
    QToolButton *SBExport = nullptr;
    QToolButton *SBDone = nullptr;
    QLineEdit *ZoomEdit = nullptr;
    QLineEdit *PageEdit = nullptr;
    QLabel *PageLabel = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QStatusBar *StatusBar = nullptr;

protected:
    void FormActivate() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *AddButton(const char *name, const QString &hint, const QString &glyph, void (TQMPreviewForm::*slot)());
    void Redraw();
    void UpdateControls();
    void FirstPage() { GotoPage(1); }
    void PrevPage() { GotoPage(m_page - 1); }
    void NextPage() { GotoPage(m_page + 1); }
    void LastPage() { GotoPage(PageCount()); }
    // Scrolls the page by `step` pixels; from the top of a page upwards shows the previous page at its
    // bottom, from the bottom downwards the next page at its top.
    void ScrollOrTurn(int step);
    void ZoomEditApply();
    void PageEditApply();

    const rpt::PageSnapshot *m_snapshot = nullptr;
    int m_page = 1;
    double m_zoom = 100;
    QLabel *m_pageView = nullptr;
    QImage m_image;
    QList<QAction *> m_printActions;
    QPoint m_wheelRest; // wheel turns short of a notch, in eighths of a degree
};
