#include "windows/dialogs/About.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "windows/dialogs/InfoBoxFrame.h"
#include "forms/ScreenMetrics.h"
#include "windows/dialogs/Splash.h"
#include "core/WaitCursor.h"

namespace {

// Stands in when the executable has no LegalCopyright text.
const char *const DefaultLegalNotice = "Copyright (C) Quellmark. All rights reserved.";
const char *const FixedNotice =
    "This program is protected by copyright law. Copying or distributing this program, or any part of it, "
    "without permission is not allowed and may be prosecuted.";

QString ProgramVersionItem(const QString &item)
{
    return GetVersionInfoString(QCoreApplication::applicationFilePath(), item);
}

} // namespace

TAboutBox::TAboutBox(QWidget *owner)
    : TForm(owner)
{
    setObjectName(QStringLiteral("AboutBox"));

    const TInfoBoxFrame frame = BuildInfoBoxFrame(this, QStringLiteral("ProgramIcon"));
    m_icon = frame.Icon;
    // QLabel has no signal for a double-click, so the box watches the label's events itself.
    m_icon->installEventFilter(this);

    m_productName = new QLabel(QString::fromLatin1(ApplicationTitle), this);
    m_productName->setObjectName(QStringLiteral("lblProductName"));
    QFont large = m_productName->font();
    large.setPointSize(18);
    large.setBold(true);
    m_productName->setFont(large);
    m_edition = new QLabel(this);
    m_edition->setObjectName(QStringLiteral("lblEdition"));
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_copyright = new QLabel(this);
    m_copyright->setObjectName(QStringLiteral("lblCopyright"));
    frame.Texts->addWidget(m_productName);
    frame.Texts->addWidget(m_edition);
    frame.Texts->addWidget(m_version);
    frame.Texts->addWidget(m_copyright);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("Bevel1"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    auto *notice = new QLabel(QString::fromLatin1(FixedNotice), this);
    notice->setObjectName(QStringLiteral("lblComments"));
    notice->setWordWrap(true);
    frame.Below->addWidget(divider);
    frame.Below->addWidget(notice);

    // FormCreate writes to the labels without testing them, so they must all exist by now.
    FinishCreate();
}

TAboutBox::~TAboutBox()
{
    // Called while the object is still a TAboutBox; in the base class's destructor virtual calls
    // would no longer reach the overrides here.
    RunFormDestroy();
}

void TAboutBox::FormCreate()
{
    QString product = ProgramVersionItem(QStringLiteral("ProductName"));
    if (product.isEmpty())
        product = QString::fromLatin1(ApplicationTitle);
    setWindowTitle(QStringLiteral("About ") + product);
    m_edition->setText(QStringLiteral("Administrator"));
    ShowVersion(ProgramFileVersion());
    QString legal = ProgramVersionItem(QStringLiteral("LegalCopyright"));
    if (legal.isEmpty())
        legal = QString::fromLatin1(DefaultLegalNotice);
    m_copyright->setText(legal);
    ApplyFormFonts(this);
}

// Writes the line without the build, which FormActivate adds at the next activation.
void TAboutBox::ShowVersion(const QString &fileVersion)
{
    m_versionLine = VersionLineText(fileVersion);
    m_build = VersionBuildText(fileVersion);
    m_version->setText(m_versionLine);
}

void TAboutBox::FormActivate()
{
    // Built from the plain line each time: the box is activated again after its own message box.
    QString line = m_versionLine;
    // BuildFlag has to be set before the box is activated. With "42" in m_build the line ends in "
    // (Build 42)"; an empty build adds nothing, whatever the flag says.
    if (BuildFlag && !m_build.isEmpty())
        line += QStringLiteral("   (Build ") + m_build + QLatin1Char(')');
    m_version->setText(line);
    ResetCursor();
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_icon && event->type() == QEvent::MouseButtonDblClick) {
        ProgramIconDblClick();
        // The double-click ends here; other events go on to the base class.
        return true;
    }
    return TForm::eventFilter(watched, event);
}

// Prefers the directory of the database and falls back on the data module's folder setting when
// that is empty. With no data module the folder stays empty and the message names none.
void TAboutBox::ProgramIconDblClick()
{
    QString folder;
    if (DaysawayDataMod)
        folder = DaysawayDataMod->DaysawayDB.Directory();
    if (folder.isEmpty() && DaysawayDataMod)
        folder = DaysawayDataMod->GetDataFolder();
    AppMessageDlg(QStringLiteral("Data file location"),
                  QStringLiteral("Daysaway Data files are located in: ") + QDir::toNativeSeparators(folder),
                  mtInformation, mbOK);
}
