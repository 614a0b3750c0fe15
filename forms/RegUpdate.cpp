/*
 * Warns the user in a modal dialog that network-related registry settings need updating, and
 * offers a link to the utility that does it. The constructor builds the controls and ends with
 * FormCreate, which styles them. A plain label acts as the link: the form filters its mouse events
 * and opens the download address on a left click. ShowModal is the entry point and needs no
 * existing window.
 */
#include "forms/RegUpdate.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "platform/system/SystemServices.h"
#include "core/StartUp.h"

TfrmRegUpdate::TfrmRegUpdate(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRegUpdate"));
    setWindowTitle(QString::fromLatin1(ApplicationTitle));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setFixedSize(32, 32);

    auto *label1 = new QLabel(
        QStringLiteral("Windows Registry settings on your computer need to be updated to ensure they are set correctly "
                       "to prevent data corruption or loss when accessing Daysaway 2 data files.  You will need to "
                       "run the Quellmark Linkprobe utility to update these settings before you can run Daysaway 2."),
        this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(
        QStringLiteral("These changes should not affect your network access and have been recommended by Microsoft."),
        this);
    // FormCreate looks this label up by its object name to make it bold, so the two strings must
    // match.
    label2->setObjectName(QStringLiteral("Label2"));
    auto *label3 = new QLabel(
        QStringLiteral("You can find this utility on your Daysaway 2 CD (in the Extras folder) or you can download it "
                       "from our web site.  Click on the Details button when starting Linkprobe to see information "
                       "about the specific settings that will be updated."),
        this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_label4 = new QLabel(QStringLiteral("Download Linkprobe Utility"), this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the form watches the label's events in eventFilter instead.
    m_label4->installEventFilter(this);
    for (QLabel *label : {label1, label2, label3})
        label->setWordWrap(true);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(label1);
    text->addWidget(label2);
    text->addWidget(label3);
    text->addWidget(m_label4);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(ScaleByDPI(12));
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // FormCreate uses m_label4 and searches for Label2, so it may run only once both exist.
    FinishCreate();
}

TfrmRegUpdate::~TfrmRegUpdate()
{
    RunFormDestroy();
}

void TfrmRegUpdate::FormCreate()
{
    // The warning reads like a message box, so it takes the message box's font.
    QFont font = QApplication::font("QMessageBox");
    // Labels without a font of their own inherit this one. Label2 and the link get modified
    // copies, which leave the form's font as it is.
    setFont(font);
    if (auto *label2 = findChild<QLabel *>(QStringLiteral("Label2"))) {
        QFont bold = font;
        bold.setBold(true);
        label2->setFont(bold);
    }
    QFont link = font;
    link.setBold(true);
    link.setUnderline(true);
    m_label4->setFont(link);
    QPalette palette = m_label4->palette();
    // Only the text colour changes; the rest of the label's palette is kept.
    palette.setColor(QPalette::WindowText, Qt::blue);
    m_label4->setPalette(palette);
    resize(ScaleByDPI(441), ScaleByDPI(241));
}

// The event type is tested before the cast, because only a mouse event may be read as QMouseEvent.
// Returning true ends the handling of the release here. Other buttons, and events of other
// objects, go on to the base class.
bool TfrmRegUpdate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label4 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label4Click();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

void TfrmRegUpdate::Label4Click()
{
    // The warning stays open after the click; only OK or closing the window ends it.
    ShellOpen(LinkprobeDownloadAddress());
}

// ExecModal is a member of TForm, so a form that is never shown serves as the caller. Going
// through it clears the hourglass before and after the warning and lets an installed script answer
// in place of the user. The result is dropped, since the warning asks nothing. Both forms live on
// the stack and are gone when this returns.
void TfrmRegUpdate::ShowModal()
{
    TfrmRegUpdate warning;
    TForm noOwner;   // the warning belongs to no window; this only carries the modal run
    noOwner.ExecModal(&warning);
}
