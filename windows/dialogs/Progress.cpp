/*
 * Runs long database work and shows its progress: backup, restore, the upgrade of the data files
 * and the filling of a new database. The maintenance functions report through the callbacks that
 * Display ties to the labels, the arrow and the bar. The mode flags must be set before the window
 * is activated, because FormActivate picks captions and bar range from them. The command functions
 * wrap the window in RunExclusive or RunUpgradeAlone, and ReloadAfterRestore afterwards brings the
 * program's global settings and the signed-in user in line with the restored data.
 */
#include "windows/dialogs/Progress.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "core/records/TUser.h"
#include "core/settings/AppSettings.h"
#include "maintenance/Maintenance.h"

namespace {

constexpr int ZipBarMaximum = 10001;

} // namespace

// CustomizeWindowHint drops the default title-bar buttons and only the title is asked for, so the
// window offers no close button while work is running.
TfrmProgress::TfrmProgress(TDaysawayDataMod &dataMod, QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_dataMod(dataMod)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Please wait..."));
    auto *layout = new QVBoxLayout(this);

    lblUpgrade = new QLabel(QStringLiteral("PLEASE NOTE - An important change is being made to the Daysaway database "
                                           "files.  This version of Daysaway will automatically update your data files "
                                           "to the latest version of the Daysaway database and save a backup of your "
                                           "current data."),
                            this);
    lblUpgrade->setObjectName(QStringLiteral("lblUpgrade"));
    lblUpgrade->setWordWrap(true);
    lblUpgrade->hide();
    layout->addWidget(lblUpgrade);

    // Fills the label member through the reference and returns the empty slot in front of it.
    // ArrowAt recognises a step row by its shape, exactly two items with the label second, so
    // adding an item here would stop the arrow from finding its place. The fixed slot width keeps
    // the captions aligned whether or not the arrow is there: a 16-pixel icon gives a 20-pixel
    // slot.
    const auto stepRow = [&](QLabel *&label, const QString &name, const QString &caption) {
        auto *row = new QHBoxLayout;
        auto *arrowSlot = new QWidget(this);
        arrowSlot->setFixedWidth(style()->pixelMetric(QStyle::PM_SmallIconSize) + 4);
        row->addWidget(arrowSlot);
        label = new QLabel(caption, this);
        label->setObjectName(name);
        row->addWidget(label, 1);
        layout->addLayout(row);
        return arrowSlot;
    };
    QWidget *firstSlot = stepRow(lblLocked, QStringLiteral("lblLocked"),
                                 QStringLiteral("Releasing records you may still have locked"));
    stepRow(lblDeleted, QStringLiteral("lblDeleted"), QStringLiteral("Removing records you deleted"));
    // One arrow serves both rows; ArrowAt moves it from slot to slot.
    imgArrow = new QLabel(firstSlot);
    imgArrow->setObjectName(QStringLiteral("imgArrow"));
    imgArrow->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(style()->pixelMetric(QStyle::PM_SmallIconSize)));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    layout->addWidget(ProgressBar);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdContinue = new QPushButton(QStringLiteral("&Update"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Only PrepareUpgrade shows the buttons. A backup or restore runs without them.
    cmdContinue->hide();
    cmdCancel->hide();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinueClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    FinishCreate();
}

TfrmProgress::~TfrmProgress() = default;

// The flags start out false, and RunInWindow or PrepareUpgrade sets them after construction. An
// upgrade leaves the backup and restore flags false.
void TfrmProgress::FormCreate()
{
    BackupMode = RestoreMode = UpgradeMode = Restored = false;
}

void TfrmProgress::FormActivate()
{
    // Only a window working on the program's global data module is centred. The window's own
    // centre is subtracted to get its top left corner: a screen centre of (960, 520) and a window
    // centre of (200, 100) give (760, 420).
    if (&m_dataMod == DaysawayDataMod) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The two jobs run in opposite order: a backup is written and then tested, a restore tests the
    // file first. The second line stays hidden until SecondStep. With neither flag set, the
    // captions and range made elsewhere are kept.
    if (BackupMode) {
        lblLocked->setText(QStringLiteral("Backing Up Database Files..."));
        lblDeleted->setText(QStringLiteral("Testing Backup File for errors..."));
    } else if (RestoreMode) {
        lblLocked->setText(QStringLiteral("Testing Backup File for errors..."));
        lblDeleted->setText(QStringLiteral("Restoring Database Files..."));
    }
    if (BackupMode || RestoreMode) {
        lblDeleted->hide();
        ArrowAt(lblLocked);
        ProgressBar->setRange(0, ZipBarMaximum);
    }
}

void TfrmProgress::ArrowAt(QLabel *label)
{
    // The arrow sits in the slot in front of its step line.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    for (int i = 0; layout && i < layout->count(); ++i) {
        // Items that are not horizontal rows cast to null and are passed over, and the button row
        // fails the count with its stretch and two buttons. If no row holds the label, the arrow
        // stays where it was.
        auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(i)->layout());
        if (row && row->count() == 2 && row->itemAt(1)->widget() == label) {
            imgArrow->setParent(row->itemAt(0)->widget());
            imgArrow->move(0, 0);
            // Changing a widget's parent hides it, so the arrow must be shown again after the
            // move.
            imgArrow->show();
            return;
        }
    }
}

void TfrmProgress::Repaint()
{
    if (isVisible())
        repaint();
}

// The callbacks hold this window's pointer, so the returned object must not be used after the
// window is gone.
TMaintenanceDisplay TfrmProgress::Display()
{
    TMaintenanceDisplay display;
    display.SecondStep = [this] {
        lblDeleted->show();
        ArrowAt(lblDeleted);
        Repaint();
    };
    display.Bar = [this](int position) {
        // QProgressBar ignores a value outside its range and would stay where it was. Clamping
        // moves it to the nearest end instead: in a range of 0 to 100, position 130 shows as 100.
        ProgressBar->setValue(qBound(ProgressBar->minimum(), position, ProgressBar->maximum()));
        if (isVisible())
            ProgressBar->repaint();
    };
    display.UpgradeStep = [this](const QString &text) {
        lblDeleted->setText(text);
        // Waiting events, clicks included, are handled between upgrade steps. That is why
        // cmdContinueClick disables both buttons before any work starts.
        QCoreApplication::processEvents();
        Repaint();
    };
    // The window stays on top: a backup's outcome is told only once it is gone. The upgrade's own backup
    // is a step of the upgrade, which goes on in the window.
    display.Finished = [this] {
        if (BackupMode)
            hide();
    };
    return display;
}

// Turns the plain progress window into the upgrade question. It must run before the window is
// shown, and it sets the backup name that cmdContinueClick and UpgradeTables rely on.
void TfrmProgress::PrepareUpgrade(const QString &dataFolder)
{
    BackupFileName = UpgradeBackupName(dataFolder);
    cmdContinue->show();
    cmdCancel->show();
    lblUpgrade->show();
    const QFontMetrics metrics(lblLocked->font());
    // The path is shortened in the middle to 333 pixels, so its start and the file name stay
    // readable. The full name remains in BackupFileName. The line break in the text is why the
    // label needs a height of two lines.
    lblLocked->setText(QStringLiteral("Backing up current Daysaway data files to:\n  ")
                       + metrics.elidedText(QDir::toNativeSeparators(BackupFileName), Qt::ElideMiddle, 333));
    lblLocked->setMinimumHeight(metrics.lineSpacing() * 2);
    lblDeleted->setText(QStringLiteral("Upgrading Daysaway data files to version 4.0"));
    lblDeleted->hide();
    ProgressBar->setValue(0);
    ArrowAt(lblLocked);
    // ArrowAt has just shown the arrow, but nothing runs until the user agrees, so it is hidden
    // again.
    imgArrow->hide();
    // BackupMode stays false, so FormActivate keeps these captions and the Finished callback
    // leaves the window open after the upgrade's own backup.
    UpgradeMode = true;
    setWindowTitle(QStringLiteral("Daysaway Database Upgrade"));
    // The upgrade shows its messages while this window is open, and a window kept on top could
    // cover them. Changing a window flag hides a visible window, which is another reason to do
    // this before showing it.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    adjustSize();
}

// Confirms, backs up, then upgrades, in that order. Each way out but the last rejects the dialog,
// so RunEngineUpgrade sees success only after a finished upgrade.
void TfrmProgress::cmdContinueClick()
{
    if (AppMessageDlg(QStringLiteral("Update Daysaway Database ?"),
                      QStringLiteral("Are you sure you want to proceed with the Daysaway database upgrade?"),
                      mtConfirmation, mbYes | mbNo, 0)
        != mrYes) {
        // Answering No closes the window just as Cancel does.
        reject();
        return;
    }
    cmdContinue->setEnabled(false);
    cmdCancel->setEnabled(false);
    lblLocked->show();
    ArrowAt(lblLocked);
    // Each phase sets its own bar range: this one for the backup, and 0 to 100 in UpgradeTables
    // for the upgrade.
    ProgressBar->setRange(0, ZipBarMaximum);
    TWaitCursor wait;
    // Without a good backup the upgrade would change the only copy of the data.
    if (!Backup(BackupFileName)) {
        AppMessageDlg(QStringLiteral("Upgrade stopped"),
                      QStringLiteral("The backup of your data files failed, so the upgrade was not started and your "
                                     "data files were not changed.  Please correct the problem and start Daysaway "
                                     "again."),
                      mtWarning, mbOK, 0);
        reject();
        return;
    }
    lblDeleted->show();
    ArrowAt(lblDeleted);
    // A stopped upgrade leaves the file at its old version: the program does not open on it.
    if (!UpgradeTables()) {
        reject();
        return;
    }
    accept();
}

// Serves both the upgrade of the live data and that of a restored backup. BackupFileName must be
// set beforehand, since the messages name it and the log goes into its folder. The log lines are
// cleared on entry and on both ways out, so none carry over to a later run.
bool TfrmProgress::UpgradeTables()
{
    UpgradeLogLines.clear();
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    QString failure;
    if (!UpgradeDatabaseTables(m_dataMod, &UpgradeLogLines, Display(), &failure)) {
        // The flag, set only by Restore, picks the text: after a restore the named file is the
        // archive being restored, otherwise it is the backup made just before the upgrade.
        if (m_upgradingRestore)
            AppMessageDlg(QStringLiteral("Upgrade stopped"),
                          QStringLiteral("The upgrade of the restored data files stopped: ") + failure
                              + QStringLiteral(".\r\rNothing was restored: your Daysaway data is as it was before the "
                                               "restore, and the backup file ")
                              + QDir::toNativeSeparators(BackupFileName)
                              + QStringLiteral(" is unchanged.  Please correct the problem (free some disk space, for "
                                               "instance) and restore the backup file again."),
                          mtWarning, mbOK, 0);
        else
            AppMessageDlg(QStringLiteral("Upgrade stopped"),
                          QStringLiteral("The upgrade of your data files stopped: ") + failure
                              + QStringLiteral(".\r\rNothing of the upgrade was kept: your data files are whole, as they were "
                                               "before it, and so is the backup ")
                              + QDir::toNativeSeparators(BackupFileName)
                              + QStringLiteral(".  Please correct the problem (free some disk space, for instance) and start "
                                               "Daysaway again: the upgrade will be offered again."),
                          mtWarning, mbOK, 0);
        UpgradeLogLines.clear();
        return false;
    }
    if (AppMessageDlg(QStringLiteral("Upgrade Complete"),
                      QStringLiteral("The upgrade of your data files is complete.  Do you want to save a log of the "
                                     "upgrade proces?"),
                      mtConfirmation, mbYes | mbNo, 0)
        == mrYes) {
        // The log lands beside the backup: an archive "/backups/day.zip" puts it in "/backups". An
        // empty path from SaveUpgradeLog means it could not be written. Neither that nor declining
        // the log changes the result, which is still true.
        const QString folder = QFileInfo(BackupFileName).absolutePath();
        const QString path = SaveUpgradeLog(folder, UpgradeLogLines);
        if (path.isEmpty())
            ShowMessage(QStringLiteral("Unable to save the log in ") + QDir::toNativeSeparators(folder));
        else
            ShowMessage(QStringLiteral("File saved to ") + QDir::toNativeSeparators(path));
    }
    UpgradeLogLines.clear();
    return true;
}

bool TfrmProgress::Backup(const QString &archivePath)
{
    return BackupDatabase(m_dataMod, archivePath, UpgradeMode, Display());
}

bool TfrmProgress::Restore(const QString &archivePath)
{
    // RestoreDatabase gets the upgrade as a function to call on the archive it names. That name
    // goes into BackupFileName, so messages and log refer to the archive. The flag is raised only
    // around the call, and a false result goes back to RestoreDatabase.
    Restored = RestoreDatabase(
        m_dataMod, archivePath,
        [this](const QString &archive) {
            BackupFileName = archive;
            m_upgradingRestore = true;
            const bool upgraded = UpgradeTables();
            m_upgradingRestore = false;
            return upgraded;
        },
        Display());
    return Restored;
}

// --- the progress of a new database ---------------------------------------------------------------

TProgressDataProgress::TProgressDataProgress(TDaysawayDataMod &dataMod) : m_dataMod(dataMod) {}

// Takes the window away even when the caller leaves early, for example through an exception. After
// an earlier Finish there is no window left and this does nothing.
TProgressDataProgress::~TProgressDataProgress()
{
    Finish();
}

void TProgressDataProgress::Begin(const QString &caption, int maximum)
{
    // The cast succeeds only for a program with widgets. Otherwise m_window stays null, and StepIt
    // and Finish do nothing.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return; // a console run only counts
    m_window = std::make_unique<TfrmProgress>(m_dataMod);
    QFont bold = m_window->lblDeleted->font();
    bold.setBold(true);
    m_window->lblDeleted->setFont(bold);
    // The second step's label serves as the only caption here, so the first line and the arrow are
    // hidden.
    m_window->lblDeleted->setText(caption);
    m_window->imgArrow->hide();
    m_window->lblLocked->hide();
    m_window->ProgressBar->setRange(0, maximum);
    m_window->ProgressBar->setValue(0);
    // The window must not block: show returns at once and the caller goes on with its work,
    // calling StepIt as it proceeds.
    m_window->setModal(false);
    m_window->show();
    m_window->repaint();
}

void TProgressDataProgress::StepIt()
{
    if (!m_window)
        return;
    QProgressBar *bar = m_window->ProgressBar;
    // More steps than announced leave the bar full: with a maximum of 12, the thirteenth call
    // stays at 12.
    bar->setValue(qMin(bar->maximum(), bar->value() + 1));
    bar->repaint();
}

void TProgressDataProgress::Finish()
{
    if (m_window)
        m_window->hide();
    m_window.reset();
}

// --- the data module's upgrade and the main window's commands -----------------------------------------

bool RunEngineUpgrade(TDaysawayDataMod &dataMod, const QString &dataFolder)
{
    return RunUpgradeAlone(dataMod, [&] {
        TfrmProgress window(dataMod);
        window.PrepareUpgrade(dataFolder);
        ResetCursor();
        TForm noOwner; // the upgrade runs before any window exists; this only carries the modal run
        // Cancel, a declined question, a failed backup and a stopped upgrade all come back as
        // false; only cmdContinueClick's accept gives true.
        return noOwner.ExecModal(&window) == QDialog::Accepted;
    });
}

namespace {

// The window without modality for one backup or restore, released afterwards.
template <typename Work>
bool RunInWindow(TDaysawayDataMod &dataMod, QWidget *owner, bool restore, Work work)
{
    TWaitCursor wait;
    TfrmProgress window(dataMod, owner);
    // Both flags must be set before showing and activating the window, because FormActivate reads
    // them. Exactly one of them is true here.
    window.BackupMode = !restore;
    window.RestoreMode = restore;
    window.setModal(false);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        window.show();
    // Activation is requested outright, not left to the window system, so the preparation does not
    // depend on the window having been shown.
    window.RunActivate();
    window.repaint();
    const bool result = work(window);
    window.hide();
    return result;
}

} // namespace

bool RunBackupCommand(TDaysawayDataMod &dataMod, const ArchiveChooser &chooseFile, QWidget *owner)
{
    // Stays false when the work is refused, when no file is chosen and when the backup fails; the
    // caller gets no distinction between them.
    bool written = false;
    RunExclusive(dataMod, QStringLiteral("Unable to lock database for Backup. Please try again later."), BackupRefused(),
                 [&] {
                     // The file is chosen inside the exclusive run, so a user who is refused the
                     // database is not asked for a name first. An empty name means the choice was
                     // cancelled.
                     const QString archivePath = chooseFile();
                     if (!archivePath.isEmpty())
                         written = RunInWindow(dataMod, owner, false, [&](TfrmProgress &w) { return w.Backup(archivePath); });
                 });
    return written;
}

// Works like the backup command, with the restore flag set in the window. A true result only says
// that the data was restored: reloading the settings and signing the user in again is left to
// ReloadAfterRestore.
bool RunRestoreCommand(TDaysawayDataMod &dataMod, const ArchiveChooser &chooseFile, QWidget *owner)
{
    bool restored = false;
    RunExclusive(dataMod, RestoreRefused(), RestoreRefused(), [&] {
        const QString archivePath = chooseFile();
        if (!archivePath.isEmpty())
            restored = RunInWindow(dataMod, owner, true, [&](TfrmProgress &w) { return w.Restore(archivePath); });
    });
    return restored;
}

bool RunBackupCommand(TDaysawayDataMod &dataMod, const QString &archivePath, QWidget *owner)
{
    // A chooser that simply returns the given path lets both forms share one implementation. It
    // may capture by reference because the whole run ends before this function returns. An empty
    // path does nothing and gives false.
    return RunBackupCommand(dataMod, ArchiveChooser([&] { return archivePath; }), owner);
}

bool RunRestoreCommand(TDaysawayDataMod &dataMod, const QString &archivePath, QWidget *owner)
{
    return RunRestoreCommand(dataMod, ArchiveChooser([&] { return archivePath; }), owner);
}

void ReloadAfterRestore(const QString &logonName, const QString &userName, const std::function<void()> &refill)
{
    // Kept for comparison because LoadSettings can change the global value.
    const bool wasInDays = RecordInDays;
    LoadSettings();
    // The default amount is replaced only when the unit changed: switching to days sets 1,
    // switching to hours sets 8. With the same unit as before, the current amount stays.
    if (RecordInDays != wasInDays)
        DefaultAmount = RecordInDays ? 1.0f : 8.0f;
    LoadOrganizationName();
    // The function may be empty. It runs after the settings are loaded, so whatever it refreshes
    // can already use the restored values.
    if (refill)
        refill();
    AppMessageDlg(QStringLiteral("Restore complete"), QStringLiteral("Your Daysaway data was successfully restored."),
                  mtInformation, mbOK, 0);
    // The restored user list may differ from the one this session signed in with. The current
    // identity is saved before the attempt so that it can be put back whatever a failed sign-in
    // did to these globals.
    const int rights = UserRights;
    const int empID = CurrentEmpID;
    const int deptID = CurrentDeptID;
    const QString access = CurrentUserAccess;
    bool signedIn = false;
    try {
        signedIn = SignInNetworkUser(logonName, userName);
    } catch (const EUserTypeError &) {
        // A user type error counts as a failed sign-in and takes the same path as a plain false.
        signedIn = false;
    }
    if (!signedIn) {
        // The session goes on with its earlier rights, which leaves the user able to edit the user
        // list as the message asks. After a successful sign-in these saved values are not used.
        UserRights = rights;
        CurrentEmpID = empID;
        CurrentDeptID = deptID;
        CurrentUserAccess = access;
        AppMessageDlg(QStringLiteral("Daysaway access error"),
                      QStringLiteral("You are no longer included in the list as a valid Daysaway user.  However, you "
                                     "will still be able to make changes until you exit Daysaway.")
                          + QStringLiteral("\r\r")
                          + QStringLiteral("Please make sure you edit the Daysaway Users to add your Network User ID as "
                                           "an Administrator before exiting Daysaway."),
                      mtInformation, mbOK, 0);
    }
}
