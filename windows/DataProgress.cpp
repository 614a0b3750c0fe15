/*
 * Shows the progress of a job as a caption and a bar in a small window. Begin builds the window,
 * StepIt moves the bar on and Finish takes it all down, which the destructor does too. The dialog
 * owns the label and the bar, so the plain pointers to them in Impl are good only while it lives.
 */
#include "windows/DataProgress.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/AppGlobals.h"

struct TPlainDataProgress::Impl {
    QWidget *Owner = nullptr;
    std::unique_ptr<QDialog> Window;
    QLabel *Caption = nullptr;
    QProgressBar *Bar = nullptr;
};

TPlainDataProgress::TPlainDataProgress(QWidget *owner) : m_impl(std::make_unique<Impl>())
{
    m_impl->Owner = owner;
}

TPlainDataProgress::~TPlainDataProgress()
{
    Finish();
}

void TPlainDataProgress::Begin(const QString &caption, int maximum)
{
    // Without a window system (a console run) the display is only counted.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_impl->Window.reset();
        return;
    }
    // A second Begin destroys the window of the first.
    m_impl->Window = std::make_unique<QDialog>(m_impl->Owner);
    m_impl->Window->setObjectName(QStringLiteral("frmProgress"));
    m_impl->Window->setWindowTitle(QString::fromLatin1(ApplicationTitle));
    auto *layout = new QVBoxLayout(m_impl->Window.get());
    m_impl->Caption = new QLabel(caption, m_impl->Window.get());
    m_impl->Caption->setObjectName(QStringLiteral("lblDeleted"));
    QFont font = m_impl->Caption->font();
    font.setBold(true);
    m_impl->Caption->setFont(font);
    m_impl->Bar = new QProgressBar(m_impl->Window.get());
    m_impl->Bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_impl->Bar->setRange(0, maximum);
    m_impl->Bar->setValue(0);
    layout->addWidget(m_impl->Caption);
    layout->addWidget(m_impl->Bar);
    m_impl->Window->setModal(false);
    m_impl->Window->show();
    // Paints at once, so the window appears even if the caller does not return to the event loop.
    m_impl->Window->repaint();
}

void TPlainDataProgress::StepIt()
{
    if (!m_impl->Bar || !m_impl->Window)
        return;
    // Stops at the end: with a maximum of 10, an eleventh step leaves the bar at 10.
    m_impl->Bar->setValue(qMin(m_impl->Bar->maximum(), m_impl->Bar->value() + 1));
    m_impl->Bar->repaint();
}

void TPlainDataProgress::Finish()
{
    if (m_impl->Window)
        m_impl->Window->hide();
    m_impl->Window.reset();
    // The label and the bar went with the dialog; cleared, they make Position give 0.
    m_impl->Caption = nullptr;
    m_impl->Bar = nullptr;
}

QWidget *TPlainDataProgress::Window() const
{
    return m_impl->Window.get();
}

int TPlainDataProgress::Position() const
{
    return m_impl->Bar ? m_impl->Bar->value() : 0;
}
