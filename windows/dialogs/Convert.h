#pragma once

#include <QList>
#include <QString>

#include "forms/FormBase.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TDaysawayDataMod;

// The "Daysaway Data Migration" window: moves the data of version 1 into the database. The only window
// of the migration-only start; closing it ends the program.
class TfrmConvert : public TForm {
    Q_OBJECT
public:
    explicit TfrmConvert(TDaysawayDataMod &dataMod, QWidget *parent = nullptr);

    // Where the version-1 ini file is looked for (its name in any letter case); the program's folder
    // unless set.
    QString ProgramFolder;

    QWidget *pnlIntro = nullptr;
    QWidget *pnlMigrate = nullptr;
    QList<QLabel *> StepLabels;
    QList<QLabel *> Arrows; // imgArrow1 to imgArrow7
    QLabel *lblCompleted = nullptr;
    QLabel *lblNotes = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *cmdMigrate = nullptr;
    QPushButton *cmdClose = nullptr;

    void cmdMigrateClick();
    // The version-1 folder named by the ini file (the ini file's own folder when it names a folder of
    // another system, such as a drive letter), or the program's folder when it names none.
    QString VersionOneFolder() const;

private:
    void RunMigration(const QString &folder);
    QString IniPath() const;

    TDaysawayDataMod &m_dataMod;
};
