/*
 * Shows tips one at a time in a modal window and decides at program start whether they appear at
 * all. The window works through a TTipOfDayClass reader that FormCreate makes, the first
 * activation loads and CloseReader frees. The file path must therefore be set between construction
 * and the first activation. At startup, stored preferences choose between the quick start, this
 * window and nothing, and ShowStartupHelp carries out the choice.
 */
#include "windows/dialogs/DayTip.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/settings/TPrefer.h"
#include "windows/dialogs/Splash.h"
#include "windows/dialogs/TDayTips.h"
#include "widgets/help/HelpViewer.h"
#include "core/WaitCursor.h"
#include "forms/ScreenMetrics.h"

namespace {

const char *const LoadFailedText = "Failed to load the tip of the day file (Daysaway.tip).";

// Gives an empty string when no record is found, so callers cannot tell a missing setting from a
// blank one and treat both as the default. Type 0 and the key pick the record, and the write in
// DecideStartupHelp uses the same pair.
QString ReadInitialization(const QString &key)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(0);
    preference.SetKey(key);
    return preference.Load() ? preference.PreferValue() : QString();
}

} // namespace

TfrmTips::TfrmTips(QWidget *owner)
    : TForm(owner)
{
    setObjectName(QStringLiteral("frmTips"));
    setWindowTitle(QStringLiteral("Tip of the Day"));

    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("lblBackground"));
    // A label does not paint its own background by default. Without this the colour FormCreate
    // puts in the palette would not show.
    m_background->setAutoFillBackground(true);
    m_background->setPixmap(ProgramIconPixmap(32));
    m_background->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_background->setContentsMargins(8, 12, 8, 8);
    m_background->setFixedWidth(ScaleByDPI(56));

    auto *area = new QFrame(this);
    area->setObjectName(QStringLiteral("pnlTip"));
    area->setAutoFillBackground(true);
    // Background and text colour are set together, and the child labels inherit them, so the tip
    // stays black on white under a dark desktop theme.
    QPalette white = area->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    area->setPalette(white);

    auto *heading = new QLabel(QStringLiteral("Did you know..."), area);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont headingFont(QStringLiteral("Times New Roman"));
    headingFont.setPointSize(14);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *line = new QFrame(area);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_tip = new QLabel(area);
    m_tip->setObjectName(QStringLiteral("lblTip"));
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setFont(QFont(QStringLiteral("Arial"), 10));
    m_tip->setMinimumHeight(ScaleByDPI(110));

    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->addWidget(heading);
    areaLayout->addWidget(line);
    areaLayout->addWidget(m_tip, 1);

    auto *band = new QHBoxLayout;
    band->setSpacing(0);
    band->addWidget(m_background);
    band->addWidget(area, 1);
    auto *bandFrame = new QFrame(this);
    bandFrame->setFrameShape(QFrame::Panel);
    bandFrame->setFrameShadow(QFrame::Sunken);
    // Setting the layout moves the picture label and the tip area, created as children of the
    // window, under bandFrame.
    bandFrame->setLayout(band);
    band->setContentsMargins(0, 0, 0, 0);

    m_showTips = new QCheckBox(QStringLiteral("Show Tips at Startup"), this);
    m_showTips->setObjectName(QStringLiteral("chkShowTips"));
    auto *next = new QPushButton(QStringLiteral("Next Tip"), this);
    next->setObjectName(QStringLiteral("cmdNext"));
    auto *previous = new QPushButton(QStringLiteral("Previous Tip"), this);
    previous->setObjectName(QStringLiteral("cmdPrevious"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);

    connect(next, &QPushButton::clicked, this, &TfrmTips::cmdNextClick);
    connect(previous, &QPushButton::clicked, this, &TfrmTips::cmdPreviousClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // This also fires when FormActivate changes the box from the stored flag. The handler then
    // writes the same value back to the reader.
    connect(m_showTips, &QCheckBox::toggled, this, &TfrmTips::chkShowTipsClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_showTips);
    buttons->addStretch();
    buttons->addWidget(previous);
    buttons->addWidget(next);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bandFrame, 1);
    layout->addLayout(buttons);
    resize(ScaleByDPI(440), ScaleByDPI(250));

    FinishCreate();
}

// A virtual call made from here still reaches this class's FormDestroy; from the base destructor
// it no longer would. The body also belongs in this file because the header only declares the
// reader's class, and the unique_ptr needs the full type to delete it.
TfrmTips::~TfrmTips()
{
    RunFormDestroy();
}

void TfrmTips::FormCreate()
{
    m_tips = std::make_unique<TTipOfDayClass>();
    // The band takes the selection colour of the desktop's palette.
    QPalette palette = m_background->palette();
    // The colour is read from the active group but set for all groups, so the band looks the same
    // when the window loses focus.
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    m_background->setPalette(palette);
    ApplyFormFonts(this);
}

// Has an effect only before the first activation, which loads the file. After closing there is no
// reader and the path is dropped.
void TfrmTips::SetTipsFile(const QString &path)
{
    if (m_tips)
        m_tips->FileName = path;
}

void TfrmTips::FormActivate()
{
    // Only the first activation reads the file and the stored place; later activations (after switching
    // windows) must not throw away the tip the user moved to or the unticked check box.
    if (m_tips && FirstActivation()) {
        m_loaded = m_tips->LoadTips();
        // A failed load puts the message where the tip would be and leaves m_loaded false, which
        // turns Next and Previous into no-ops. The check box is filled from the reader either way.
        m_tip->setText(m_loaded ? m_tips->CurrentTip() : QString::fromLatin1(LoadFailedText));
        m_showTips->setChecked(m_tips->ShowTips);
    }
    ResetCursor();
}

void TfrmTips::cmdNextClick()
{
    if (m_tips && m_loaded)
        m_tip->setText(m_tips->NextTip());
}

void TfrmTips::cmdPreviousClick()
{
    if (m_tips && m_loaded)
        m_tip->setText(m_tips->PreviousTip());
}

void TfrmTips::chkShowTipsClick()
{
    if (m_tips)
        m_tips->ShowTips = m_showTips->isChecked();
}

// The Close button's accept and the Escape key's reject both end here, so the reader is freed as
// soon as the window closes, not when the object is destroyed.
void TfrmTips::done(int result)
{
    TForm::done(result);
    CloseReader();
}

void TfrmTips::FormDestroy()
{
    CloseReader();
}

// Runs again from FormDestroy after a normal close. The pointer is null by then, so the reader is
// not freed twice.
void TfrmTips::CloseReader()
{
    // Freeing the reader stores its place and the flag.
    m_tips.reset();
}

QString DefaultTipsFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DAYSAWAY.TIP"));
}

// Call it once per start: on a first run it also writes the preference, and a second call would
// then go on to the tip setting.
TStartupHelp DecideStartupHelp()
{
    const QString firstTime = ReadInitialization(QStringLiteral("FirstTime"));
    if (firstTime.isEmpty() || firstTime == QLatin1String("Y")) {
        TPreferenceRecClass preference;
        preference.SetPreferType(0);
        preference.SetKey(QStringLiteral("FirstTime"));
        preference.SetPreferValue(QStringLiteral("N"));
        preference.Save(CurrentUserName);
        return TStartupHelp::QuickStart;
    }
    const QString showTips = ReadInitialization(QStringLiteral("ShowTips"));
    // The stored value runs against its name: missing or "0" brings up the tip, and any other
    // value, such as "1", keeps it away.
    if (showTips.isEmpty() || showTips == QLatin1String("0"))
        return TStartupHelp::TipOfDay;
    return TStartupHelp::None;
}

void ShowTipOfDay(TForm *owner, const QString &tipsFile)
{
    auto *tips = new TfrmTips(owner);
    tips->SetTipsFile(tipsFile);
    // Without an owner the window runs its own modal loop. The object outlives either run and is
    // let go by Release below.
    if (owner)
        owner->ExecModal(tips);
    else
        tips->exec();
    tips->Release();
}

void ShowStartupHelp(TForm *owner, const QString &tipsFile)
{
    switch (DecideStartupHelp()) {
    case TStartupHelp::QuickStart:
        ShowQuickStart();
        break;
    case TStartupHelp::TipOfDay:
        ShowTipOfDay(owner, tipsFile);
        break;
    case TStartupHelp::None:
        break;
    }
}
