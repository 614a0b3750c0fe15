#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QPushButton;

// The help pages in the program's own window, for a machine where no browser can be started. Pages,
// style sheet and pictures that are not beside the page shown (the filled-in support page lives in the
// user's cache) are taken from the help folder; links to other programs (mail) go to the system.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Shows the page of `url` (a file address) at the place its fragment names.
    void ShowPage(const QUrl &url);
    THelpBrowser *Browser() const { return m_browser; }

    // The help window, shown at `url`: the one already open, or a new one. While a modal dialog is open
    // the window belongs to it, so that it can be read and scrolled beside the dialog (and goes with it).
    static THelpWindow *ShowAt(const QUrl &url);
    // The help window open now, or none.
    static THelpWindow *Current();

private:
    THelpBrowser *m_browser = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;
};
