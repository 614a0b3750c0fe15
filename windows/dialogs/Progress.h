#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/data/DataProgress.h"
#include "forms/FormBase.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TDaysawayDataMod;
struct TMaintenanceDisplay;

// The "Please wait..." window of the long maintenance work: the progress of a new database, backup,
// restore, and the engine upgrade with its automatic backup.
class TfrmProgress : public TForm {
    Q_OBJECT
public:
    explicit TfrmProgress(TDaysawayDataMod &dataMod, QWidget *parent = nullptr);
    ~TfrmProgress() override;

    bool BackupMode = false;
    bool RestoreMode = false;
    bool UpgradeMode = false;
    bool Restored = false;
    QString BackupFileName;
    QStringList UpgradeLogLines;

    QLabel *lblLocked = nullptr;
    QLabel *lblDeleted = nullptr;
    QLabel *lblUpgrade = nullptr;
    QLabel *imgArrow = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *cmdContinue = nullptr;
    QPushButton *cmdCancel = nullptr;

    void PrepareUpgrade(const QString &dataFolder);
    // False when a table could not be upgraded (said, with what follows: after a restore nothing was
    // restored, at the start the program stops).
    bool UpgradeTables();
    bool Backup(const QString &archivePath);
    bool Restore(const QString &archivePath);
    void cmdContinueClick();

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    TMaintenanceDisplay Display();
    void ArrowAt(QLabel *label);
    void Repaint();

    TDaysawayDataMod &m_dataMod;
    bool m_upgradingRestore = false; // the upgrade is of a restored file, before it takes the data file's place
};

// The progress of a new database shown in the window (modeless, a bold caption on the second line).
class TProgressDataProgress : public TDataProgress {
public:
    explicit TProgressDataProgress(TDaysawayDataMod &dataMod);
    ~TProgressDataProgress() override;
    void Begin(const QString &caption, int maximum) override;
    void StepIt() override;
    void Finish() override;
    TfrmProgress *Window() const { return m_window.get(); }

private:
    TDaysawayDataMod &m_dataMod;
    std::unique_ptr<TfrmProgress> m_window;
};

// The data module's engine upgrade: the window in upgrade mode, modal; false when the user cancelled or
// the upgrade could not be done.
bool RunEngineUpgrade(TDaysawayDataMod &dataMod, const QString &dataFolder);

// The main window's backup and restore commands: the exclusive-operation protocol, then, with the lock
// held, chooseFile (the user picks the archive only once the operation may go ahead; an empty name
// cancels), then the window without modality. True when the backup was written, or the data restored.
using ArchiveChooser = std::function<QString()>;
bool RunBackupCommand(TDaysawayDataMod &dataMod, const ArchiveChooser &chooseFile, QWidget *owner = nullptr);
bool RunRestoreCommand(TDaysawayDataMod &dataMod, const ArchiveChooser &chooseFile, QWidget *owner = nullptr);
// The same on an archive already chosen.
bool RunBackupCommand(TDaysawayDataMod &dataMod, const QString &archivePath, QWidget *owner = nullptr);
bool RunRestoreCommand(TDaysawayDataMod &dataMod, const QString &archivePath, QWidget *owner = nullptr);

// What follows a successful restore: the settings of the restored data are loaded (the default amount
// follows a change between days and hours), the organisation name, the caller's displays refilled
// (refill), "Restore complete", and the user is signed in again; when the restored users no longer hold
// the user, the rights stay as they were until the program ends and the user is told.
void ReloadAfterRestore(const QString &logonName, const QString &userName, const std::function<void()> &refill = {});
