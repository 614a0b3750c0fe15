/*
 * Shows how to reach support and starts a mail when the address is clicked. The constructor lays
 * out the texts and reads the fax and voice mail numbers once, while FormActivate reads the
 * address each time the window is activated. A click on the address travels from eventFilter to
 * lblEmailClick, which turns the label's text into a mailto address for the shell.
 */
#include "windows/dialogs/Bugs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "core/Globals.h"
#include "core/settings/SupportContacts.h"
#include "platform/system/SystemServices.h"
#include "windows/dialogs/InfoBoxFrame.h"
#include "core/WaitCursor.h"
#include "forms/ScreenMetrics.h"

TfrmBugs::TfrmBugs(QWidget *owner)
    : TForm(owner)
{
    setObjectName(QStringLiteral("frmBugs"));
    setWindowTitle(QStringLiteral("Reporting Problems"));

    const TInfoBoxFrame frame = BuildInfoBoxFrame(this, QStringLiteral("Image1"));

    auto *intro = new QLabel(
        QStringLiteral("If you encounter a bug or anything that does not seem to work correctly, please let us know "
                       "about the problem so that we can fix it.  You can contact us by"),
        this);
    intro->setObjectName(QStringLiteral("Label1"));
    intro->setWordWrap(true);

    auto *emailCaption = new QLabel(QStringLiteral("e-mail:"), this);
    emailCaption->setObjectName(QStringLiteral("Label2"));
    // Empty for now; FormActivate puts the address in.
    m_email = new QLabel(this);
    m_email->setObjectName(QStringLiteral("lblEmail"));
    m_email->setCursor(Qt::PointingHandCursor);
    // QLabel reports no clicks of its own, so the window listens to its events.
    m_email->installEventFilter(this);
    auto *faxCaption = new QLabel(QStringLiteral("or fax:"), this);
    faxCaption->setObjectName(QStringLiteral("Label3"));
    auto *fax = new QLabel(SupportFaxNumber(), this);
    fax->setObjectName(QStringLiteral("lblFax"));
    auto *voiceCaption = new QLabel(QStringLiteral("or voice mail:"), this);
    voiceCaption->setObjectName(QStringLiteral("Label4"));
    auto *voice = new QLabel(SupportVoiceMailNumber(), this);
    voice->setObjectName(QStringLiteral("lblVoiceMail"));

    auto *closing = new QLabel(
        QStringLiteral("To assist us in resolving the problem, please provide us with as much detail about the problem "
                       "as possible.  Include your name and a telephone number or e-mail address and we will get "
                       "back to you as soon as possible with the resolution."),
        this);
    closing->setObjectName(QStringLiteral("Label5"));
    closing->setWordWrap(true);

    auto *contacts = new QGridLayout;
    contacts->addWidget(emailCaption, 0, 0, Qt::AlignRight);
    contacts->addWidget(m_email, 0, 1);
    contacts->addWidget(faxCaption, 1, 0, Qt::AlignRight);
    contacts->addWidget(fax, 1, 1);
    contacts->addWidget(voiceCaption, 2, 0, Qt::AlignRight);
    contacts->addWidget(voice, 2, 1);
    // Spare width goes to the contact details, and the captions stay close beside them.
    contacts->setColumnStretch(1, 1);

    frame.Texts->addWidget(intro);
    frame.Texts->addLayout(contacts);
    frame.Texts->addWidget(closing);
    // Only the width is chosen; the height comes from the layouts, so this has to follow the
    // filling of them.
    resize(ScaleByDPI(420), sizeHint().height());

    FinishCreate();
}

TfrmBugs::~TfrmBugs()
{
    // Done here, where virtual calls still reach this class's overrides, as they no longer do in
    // the base destructor.
    RunFormDestroy();
}

void TfrmBugs::FormCreate()
{
    // Comes first, so that bold and underline are added to the font the form gives the label and
    // are not overwritten by it.
    ApplyFormFonts(this);
    // The address looks like a link.
    QFont link = m_email->font();
    link.setBold(true);
    link.setUnderline(true);
    m_email->setFont(link);
    QPalette palette = m_email->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    m_email->setPalette(palette);
}

void TfrmBugs::FormActivate()
{
    ResetCursor();
    m_email->setText(SupportEmailAddress());
}

bool TfrmBugs::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of the left button only. The event type is tested before the button,
    // because the cast is valid only for a mouse event.
    if (watched == m_email && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblEmailClick();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

void TfrmBugs::lblEmailClick()
{
    // Qt's override cursor needs a GUI application object, so it is left alone without one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The address goes in as the path only, so a setting cannot add headers or attachments to the mail.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    // Spaces around the setting are dropped. A "?" inside it becomes %3F in the encoded address
    // and stays part of the recipient, where a bare one would begin the mail's header fields.
    mail.setPath(m_email->text().trimmed());
    ShellOpen(mail.toString(QUrl::FullyEncoded));
    ResetCursor();
}
