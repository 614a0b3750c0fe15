/*
 * Builds the lock-clearing window and drives one run from its button. A click moves the arrow
 * through three steps in a fixed order: exclusive access first, then the clearing of the locks,
 * then the ID counters, each starting only if the one before returned true. The work itself is
 * done by m_run, which calls back to advance the bar. The presence slot follows the window's
 * activation and closing, while the exclusive access follows the outcome of the run.
 */
#include "companions/Delatch/Delatchs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppMessage.h"
#include "core/StartUp.h"
#include "core/WaitCursor.h"
#include "forms/ScreenMetrics.h"
#include "core/data/DADataMod.h"

void SetDelatchNames()
{
    SetApplicationNames(QStringLiteral("Delatchs"));
}

TfrmDelatchs::TfrmDelatchs(TDaysawayDataMod &dataMod, QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_dataMod(dataMod), m_run(dataMod)
{
    setObjectName(QStringLiteral("frmDelatchs"));
    setWindowTitle(QStringLiteral("Clear Daysaway 2 Record Locks"));

    const auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblAccess = label("lblAccess", "Checking for exclusive access");
    lblLocked = label("lblLocked", "Releasing records that are locked");
    lblNextID = label("lblNextID", "Validating next record ID numbers");
    imgArrow = new QLabel(this);
    imgArrow->setObjectName(QStringLiteral("imgArrow"));
    imgArrow->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(16, 16));
    imgArrow->setFixedSize(16, 16);
    imgArrow->setVisible(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setValue(0);
    cmdDelatchs = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Delatchs"), this);
    cmdDelatchs->setObjectName(QStringLiteral("cmdDelatchs"));
    cmdDelatchs->setDefault(true);
    cmdCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    // The arrow's column keeps its width while the arrow is hidden, so the labels never move.
    m_steps = new QGridLayout;
    m_steps->setColumnMinimumWidth(0, 16);
    m_steps->addWidget(lblAccess, 0, 1);
    m_steps->addWidget(lblLocked, 1, 1);
    m_steps->addWidget(lblNextID, 2, 1);
    m_steps->setColumnStretch(1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdDelatchs);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(m_steps, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(ProgressBar);
    resize(393, 137);

    connect(cmdDelatchs, &QPushButton::clicked, this, [this]() { cmdDelatchsClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this]() { cmdCancelClick(); });
    // m_run is a member of this window, so the captured pointer stays valid as long as the
    // callback can be called.
    m_run.StepProgress = [this]() { StepProgress(); };

    // Comes last, when every widget exists: a virtual hook such as FormCreate cannot reach this
    // class from the base constructor.
    FinishCreate();
}

TfrmDelatchs::~TfrmDelatchs()
{
    // Runs here because m_run and the FormDestroy override are still usable; in the base
    // destructor both would be gone.
    RunFormDestroy();
}

void TfrmDelatchs::FormCreate()
{
    ApplyFormFonts(this);
}

void TfrmDelatchs::FormActivate()
{
    // A window is activated again whenever it regains focus, so only the first activation may take
    // a slot.
    if (FirstActivation())
        m_run.AcquireSlot();
}

bool TfrmDelatchs::FormCloseQuery()
{
    // Gives back the slot only. The exclusive access is left alone, since after a successful run
    // it has to outlast the window's closing.
    m_run.ReleaseSlot();
    return true;
}

void TfrmDelatchs::FormDestroy()
{
    // Closed without a close query (the program ends): nothing stays held.
    m_run.EndExclusiveAccess();
    m_run.ReleaseSlot();
}

QLabel *TfrmDelatchs::ArrowStep() const
{
    // isHidden reads the arrow's own flag, so the answer is right even while the window itself is
    // not on screen.
    return imgArrow->isHidden() ? nullptr : m_arrowStep;
}

void TfrmDelatchs::ShowStep(QLabel *label)
{
    if (m_arrowStep)
        m_steps->removeWidget(imgArrow);
    // Only the row is used; the other three values are there because getItemPosition fills all
    // four.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    m_steps->getItemPosition(m_steps->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    m_steps->addWidget(imgArrow, row, 0, Qt::AlignCenter);
    m_arrowStep = label;
    imgArrow->setVisible(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Draws at once, because the step that follows runs in the same click handler, before control
    // returns to the event loop.
    repaint();
}

void TfrmDelatchs::StepProgress()
{
    // QProgressBar ignores a value above its maximum, so a surplus step leaves the bar full.
    ProgressBar->setValue(ProgressBar->value() + 1);
}

void TfrmDelatchs::cmdDelatchsClick()
{
    const TWaitCursor wait;
    // One step per table plus one for each of the six counters: 20 tables give a maximum of 26.
    ProgressBar->setMaximum(m_dataMod.TableCount + 6);
    ProgressBar->setValue(0);
    bool succeeded = false;
    // A run that ends early, by a refusal or by an exception on its way to the caller, gives the
    // exclusive access back, so the run can start again once the other copy has gone.
    const auto endEarly = qScopeGuard([&]() {
        if (succeeded)
            return;
        m_run.EndExclusiveAccess();
        m_dataMod.FlushSuspended = false;
        ProgressBar->setValue(0);
    });

    ShowStep(lblAccess);
    if (!m_run.GetExclusiveAccess())
        return;
    ShowStep(lblLocked);
    // Set only once access is granted. An early end sets it back to false, while a successful run
    // leaves it true.
    m_dataMod.FlushSuspended = true;
    if (!m_run.ResetLockedByColumns())
        return;
    ShowStep(lblNextID);
    if (!m_run.ValidateNextIDs())
        return;
    // Must precede the message and close(): from here on endEarly does nothing, so the exclusive
    // access is kept.
    succeeded = true;

    // The exclusive access stays held until the program ends, so no copy starts in between.
    AppMessageDlg(QStringLiteral("Delatch succeeded"),
                  QStringLiteral("All record locks have been cleared.  You may now resume use of Daysaway 2."),
                  mtInformation, mbOK, 0);
    close();
}

void TfrmDelatchs::cmdCancelClick()
{
    close();
}
