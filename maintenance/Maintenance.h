#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TDaysawayDataMod;

// What backup, restore and the upgrade tell the window that shows them. Every hook is optional.
struct TMaintenanceDisplay {
    // The second step line comes into view and the arrow moves to it.
    std::function<void()> SecondStep;
    // The bar's position (the window has set its range).
    std::function<void(int position)> Bar;
    // The step text of the table being upgraded.
    std::function<void(const QString &text)> UpgradeStep;
    // The work is over and its outcome is about to be told: a window that shows the progress and would
    // cover the message can go.
    std::function<void()> Finished;
};

// The bar position of an archive batch: 1 at its start, 10001 at its end, in 64-bit arithmetic so that
// archives over 2 GB move the bar as smaller ones do.
int ZipBarPosition(qint64 bytesDone, qint64 batchTotal);

// The archive name of the upgrade's automatic backup in the folder: Daysaway2DBBackup.zip, or the
// first of Daysaway2DBBackup1.zip, Daysaway2DBBackup2.zip, ... that does not exist.
QString UpgradeBackupName(const QString &dataFolder);

// What backup and restore tell a user while another copy has the data open (under the title of the
// exclusive-operation refusals).
QString BackupRefused();
QString RestoreRefused();

// Backup and restore run under the exclusive-operation lock (the caller's), with every table closed and
// held exclusively for their whole length: another copy that has any table open, presence slot or not,
// makes them refuse before the data file is touched, and no copy opens a table meanwhile. Each first
// clears what a killed backup or restore of this program left (the unfinished archives beside the
// archive, beside the archive of this user's last killed backup and in the data folder, the staging
// folders in the data folder), and nothing else.

// Backs up the data folder's data file into a ZIP archive and tests it: every entry's checksum, and the
// data file in it opened and checked as a restore checks it (extracted beside the archive, else in the
// temporary folder, where there is room for it; the data folder's disk needs none). The archive is written under a temporary
// name beside the target and moves over an older archive only after it tested good, so a failed backup
// keeps the older one. Unless keepClosed, shared access returns afterwards. True when the archive was
// written and tested good.
bool BackupDatabase(TDaysawayDataMod &dataMod, const QString &archivePath, bool keepClosed,
                    const TMaintenanceDisplay &display = {});

// Brings back the data file from an archive. Only an archive whose entries are all bare file names of
// plain files is taken; its data file is tested, extracted into a staging folder inside the data
// folder (refused before writing when its declared size passes the free space or its first bytes are
// no data file's, stopped when it holds more than it declares) and checked there (every table present,
// each passing the integrity check, an engine version this program knows) before it replaces the data
// file, so any failure leaves the data folder as it was. Data of an older engine version is upgraded
// there, before it replaces anything (upgrade: the caller's upgrade run, given the archive path, true
// when it went through; it runs with the data module on the staged file): an upgrade that stops
// restores nothing. After a restore the deleted-records store is emptied. True when the data file was
// replaced.
bool RestoreDatabase(TDaysawayDataMod &dataMod, const QString &archivePath,
                     const std::function<bool(const QString &archivePath)> &upgrade,
                     const TMaintenanceDisplay &display = {});

// One upgrade of every table of the data module to the current layout and engine version, keeping
// every row, in one transaction: the first table that cannot be upgraded (a full disk, a damaged table)
// stops it, and the file is left whole as it was, still at its old version, so the next start offers
// the upgrade again. Nothing is shown: the engine's reason comes back in `failure`. Log lines are
// appended to `log` when given (the failing table's included).
bool UpgradeDatabaseTables(TDaysawayDataMod &dataMod, QStringList *log, const TMaintenanceDisplay &display = {},
                           QString *failure = nullptr);

// Whether data of this engine version needs the upgrade (older than 4.00; none stored is current).
bool NeedsEngineUpgrade(const QString &engineVersion);
// Whether data of this engine version has a layout newer than this program knows: a version above the
// current one, or a stored version that is no number (none that this program wrote).
bool IsNewerEngineVersion(const QString &engineVersion);

// The engine upgrade of the opening, alone: under the exclusive-operation lock and with every table of
// the data module held exclusively, so a second copy starting on the same old file is refused (with
// the message that an exclusive operation is in progress) instead of backing up or rewriting the file
// at the same time. Leftovers of killed backups and restores are cleared first. When another copy has
// upgraded the file meanwhile, `upgrade` is not run. True when the file is current: upgraded by
// `upgrade` (its result) or already; false after a refusal or a failed upgrade.
bool RunUpgradeAlone(TDaysawayDataMod &dataMod, const std::function<bool()> &upgrade);

// At a start, under the exclusive-operation lock (nothing while an exclusive operation runs): clears the
// unfinished archive a killed backup of this user left beside its archive, wherever that was, and, with
// no other copy running (the caller holds its own presence slot, at most), the leftovers of killed
// backups and restores in the data folder.
void ClearLeftoversWhenAlone(TDaysawayDataMod &dataMod);

// Saves the upgrade log as DaysawayUpgrade.log in the folder; the path written, or empty on failure.
QString SaveUpgradeLog(const QString &folder, const QStringList &lines);
