/*
 * Shows a report's progress text above a single button whose meaning depends on m_waitLoop.
 * Without a loop a press sets Rejected and calls OnCancel; while WaitForOk runs its nested event
 * loop, a press only ends that loop. Esc reaches the same code through reject.
 */
#include "reports/QMFormStatus.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "forms/ScreenMetrics.h"

TQMStatusForm::TQMStatusForm(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Report Status"));
    resize(361, 113);
    auto *layout = new QVBoxLayout(this);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(StatusLabel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, [this] { ButtonClick(); });
    FinishCreate();
    ApplyFormFonts(this);
    // Set after ApplyFormFonts, so that the form's font cannot replace it.
    QFont font = StatusLabel->font();
    font.setBold(true);
    font.setPointSize(11);
    StatusLabel->setFont(font);
}

TQMStatusForm::~TQMStatusForm()
{
    if (m_waitLoop)
        m_waitLoop->quit();
}

void TQMStatusForm::SetStatus(const QString &text)
{
    StatusLabel->setText(text);
}

void TQMStatusForm::ButtonClick()
{
    if (m_waitLoop) {
        setResult(QDialog::Accepted);
        m_waitLoop->quit();
        return;
    }
    setResult(QDialog::Rejected);
    if (OnCancel)
        OnCancel();
}

void TQMStatusForm::reject()
{
    // A click on a disabled button does nothing, so Esc is ignored then too.
    CancelButton->click();
}

int TQMStatusForm::WaitForOk(const QString &text)
{
    if (m_waitLoop)
        return QDialog::Accepted;
    if (!text.isEmpty())
        StatusLabel->setText(text);
    CancelButton->setText(QStringLiteral("Ok"));
    CancelButton->setEnabled(true);
    CancelButton->setFocus();
    if (!isVisible())
        show();
    QEventLoop loop;
    m_waitLoop = &loop;
    // Messages handled in the loop may delete the window. The destructor then quits the loop, and
    // the null pointer keeps the code below from touching members.
    const QPointer<TQMStatusForm> self(this);
    loop.exec();
    if (!self) // the window went while it waited
        return QDialog::Accepted;
    m_waitLoop = nullptr;
    CancelButton->setText(QStringLiteral("Cancel"));
    return QDialog::Accepted;
}
