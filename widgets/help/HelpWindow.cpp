/*
 * Shows help pages in one program window that later requests use again. ShowAt finds or makes the
 * window and calls ShowPage, which gives the address to the browser; the browser then asks
 * loadResource for the page and for what the page refers to. OpenWindow holds the shared pointer
 * to the window, and it turns null by itself once the window is destroyed.
 */
#include "widgets/help/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/help/HelpContexts.h"

namespace {

QPointer<THelpWindow> &OpenWindow()
{
    // A guarded pointer, because closing destroys the window and a plain one would be left
    // dangling.
    static QPointer<THelpWindow> window;
    return window;
}

} // namespace

THelpBrowser::THelpBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenExternalLinks(true);
}

// Tries the address as given first, then the bare file name in the help folder. A picture asked
// for as cache/pics/logo.png is looked up the second time as logo.png directly in that folder,
// since the subfolders are dropped.
QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    QVariant data = QTextBrowser::loadResource(type, name);
    if (data.isValid())
        return data;
    const QString fileName = QFileInfo(name.path()).fileName();
    if (fileName.isEmpty())
        return data;
    const QString inHelp = QDir(HelpFolder()).filePath(fileName);
    if (!QFileInfo::exists(inHelp))
        return data;
    return QTextBrowser::loadResource(type, QUrl::fromLocalFile(inHelp));
}

THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Daysaway Help"));
    m_browser = new THelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    m_back = new QPushButton(QStringLiteral("&Back"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_forward = new QPushButton(QStringLiteral("&Forward"), this);
    m_forward->setObjectName(QStringLiteral("cmdForward"));
    auto *close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Both stay off until the browser reports through the signals below that there is a page to go
    // to.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);

    connect(contents, &QPushButton::clicked, this, [this] {
        ShowPage(HelpUrl(HelpTopicFor(HelpContentsContext)));
    });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes it as it closes a dialog, wherever the focus is in the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Daysaway Help") : title);
    });

    // Kept within nine tenths of the free screen: 800 x 600 available gives 720 x 540.
    QSize size(760, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

void THelpWindow::ShowPage(const QUrl &url)
{
    m_browser->setSource(url);
    // the same page again does not move to the place by itself
    if (url.hasFragment())
        m_browser->scrollToAnchor(url.fragment());
}

THelpWindow *THelpWindow::Current()
{
    return OpenWindow();
}

THelpWindow *THelpWindow::ShowAt(const QUrl &url)
{
    // Null when no modal dialog is open, which makes the window one without an owner.
    QWidget *owner = QApplication::activeModalWidget();
    QPointer<THelpWindow> &window = OpenWindow();
    if (window && window->parentWidget() != owner) {
        window->close(); // it belongs elsewhere: one that the modal dialog does not block takes its place
        // close() only schedules the deletion, so the pointer still holds the old window here and
        // must be cleared by hand for a new one to be made below.
        window = nullptr;
    }
    if (!window)
        window = new THelpWindow(owner);
    // shown first: the place is scrolled to in the view's final size
    window->show();
    // A window that was already open may lie behind others, and show() alone does not bring it
    // forward.
    window->raise();
    window->activateWindow();
    window->ShowPage(url);
    return window;
}
