/*
 * Moves version-1 data into the current database from one window. The constructor builds two
 * panels that trade places: the introduction shows first, and the step list stays hidden until the
 * user starts the run. cmdMigrateClick asks before replacing existing data, resolves the source
 * folder and hands over to RunMigration, which hangs its callbacks on a TMigration and turns the
 * outcome into labels and icons. Arrows and StepLabels are parallel lists in the order of
 * TMigration::StepNames, and the step numbers the migration reports index straight into Arrows.
 */
#include "windows/dialogs/Convert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "maintenance/Migration.h"
#include "maintenance/V1Data.h"
#include "platform/db/EngineError.h"

TfrmConvert::TfrmConvert(TDaysawayDataMod &dataMod, QWidget *parent) : TForm(parent), m_dataMod(dataMod)
{
    setObjectName(QStringLiteral("frmConvert"));
    setWindowTitle(QStringLiteral("Daysaway Data Migration"));
    auto *layout = new QVBoxLayout(this);

    pnlIntro = new QWidget(this);
    pnlIntro->setObjectName(QStringLiteral("pnlIntro"));
    auto *intro = new QVBoxLayout(pnlIntro);
    for (const QString &text :
         {QStringLiteral("To move data from Version 1 to Version 2, the information must first be extracted from the "
                         "existing database, and then loaded into the new database."),
          QStringLiteral("When you click on the Migrate button below, all of the information in your current version "
                         "of Daysaway will replace any information you have added to the newer version."),
          QStringLiteral("The data in your current version of Daysaway 1.x will not be affected by this Migration.")}) {
        auto *label = new QLabel(text, pnlIntro);
        label->setWordWrap(true);
        intro->addWidget(label);
    }
    layout->addWidget(pnlIntro);

    pnlMigrate = new QWidget(this);
    pnlMigrate->setObjectName(QStringLiteral("pnlMigrate"));
    auto *grid = new QGridLayout(pnlMigrate);
    grid->addWidget(new QLabel(QStringLiteral("Loading data..."), pnlMigrate), 0, 0, 1, 2);
    const QStringList names = TMigration::StepNames();
    // Row 0 holds the heading, so step i sits on row i + 1 and its arrow counts from 1: i = 0
    // gives row 1 and imgArrow1. The result and notes labels take the two rows after the last
    // step.
    for (int i = 0; i < names.size(); ++i) {
        auto *arrow = new QLabel(pnlMigrate);
        arrow->setObjectName(QStringLiteral("imgArrow%1").arg(i + 1));
        arrow->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(16));
        arrow->hide();
        auto *label = new QLabel(names[i], pnlMigrate);
        grid->addWidget(arrow, i + 1, 0);
        grid->addWidget(label, i + 1, 1);
        Arrows << arrow;
        StepLabels << label;
    }
    lblCompleted = new QLabel(pnlMigrate);
    lblCompleted->setObjectName(QStringLiteral("lblCompleted"));
    lblCompleted->setWordWrap(true);
    grid->addWidget(lblCompleted, names.size() + 1, 0, 1, 2);
    lblNotes = new QLabel(pnlMigrate);
    lblNotes->setWordWrap(true);
    grid->addWidget(lblNotes, names.size() + 2, 0, 1, 2);
    pnlMigrate->hide();
    layout->addWidget(pnlMigrate);

    ProgressBar = new QProgressBar(this);
    layout->addWidget(ProgressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdMigrate = new QPushButton(QStringLiteral("Migrate"), this);
    cmdMigrate->setObjectName(QStringLiteral("cmdMigrate"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    buttons->addWidget(cmdMigrate);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdMigrate, &QPushButton::clicked, this, [this] { cmdMigrateClick(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    FinishCreate();
}

// Read afresh at each call, so ProgramFolder can still be set after construction. VersionOneFolder
// and the migration both take the ini file from here and so agree on which one is used.
QString TfrmConvert::IniPath() const
{
    const QString folder = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    return FindV1File(folder, QStringLiteral("Daysaway.ini"));
}

namespace {

// A folder of another system (a drive letter or a network share, as every version-1 ini names it) does
// not name a folder here.
bool NamesFolderHere(const QString &path)
{
    // Matches a letter with a colon, or two slashes of either kind, at the start only: "C:\DATA"
    // and "\\server\share" are foreign, "/home/data" and relative names are not.
    static const QRegularExpression foreign(QStringLiteral("^([A-Za-z]:|[\\\\/]{2})"));
    return !foreign.match(path).hasMatch();
}

} // namespace

QString TfrmConvert::VersionOneFolder() const
{
    const QString programFolder = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    const QString ini = IniPath();
    // A missing entry and a blank one both arrive as an empty string and lead to the program's
    // folder.
    QString folder = ReadIniSection(ini, QStringLiteral("Initialization")).value(QStringLiteral("apppath"));
    if (folder.isEmpty())
        return programFolder;
    // The data then lie beside the ini file, where they were copied with it.
    if (!NamesFolderHere(folder))
        return QFileInfo(ini).absolutePath();
    // Backslashes become forward slashes and one closing slash is dropped, so "\data\v1\" gives
    // "/data/v1". The size test keeps a bare "/" from turning into an empty path.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

void TfrmConvert::cmdMigrateClick()
{
    bool hasData = false;
    // Employees and reasons stand for the whole database here: a record in either is enough to
    // ask. A table that raises EngineError counts as empty, so it does not block the migration.
    // Tables opened here stay open.
    for (db::Table *table : {&m_dataMod.tblEmps, &m_dataMod.tblReasons}) {
        try {
            if (!table->IsActive())
                table->Open();
            table->First();
            hasData = hasData || !table->IsEmpty();
        } catch (const db::EngineError &) {
        }
    }
    // With both tables empty the question is skipped. Any answer but Yes returns before the panels
    // or buttons have changed.
    if (hasData
        && AppMessageDlg(QStringLiteral("Continue migration ?"),
                         QStringLiteral("The migration will replace all information you already have in Daysaway 2.  Are "
                                        "you sure you want to continue?"),
                         mtConfirmation, mbYes | mbNo, 0)
               != mrYes)
        return;
    const QString folder = VersionOneFolder();
    // Nothing enables cmdMigrate again, so one window makes one run. RunMigration gives cmdClose
    // back, except when access was refused.
    cmdMigrate->setEnabled(false);
    cmdClose->setEnabled(false);
    pnlIntro->hide();
    pnlMigrate->show();
    RunMigration(folder);
}

void TfrmConvert::RunMigration(const QString &folder)
{
    TWaitCursor wait;
    TMigration migration(m_dataMod, folder, IniPath());
    // The callbacks must be in place before Run. The repaint draws the arrow at once, where update
    // would only queue the drawing for the event loop.
    migration.StepStarted = [this](int step) {
        Arrows[step]->show();
        repaint();
    };
    migration.StepDone = [this](int step) {
        Arrows[step]->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16));
        ProgressBar->setValue(0);
    };
    migration.BarRange = [this](int maximum) {
        // A range of 0 to 0 would put the bar in its busy animation, so a step with nothing to
        // count gets 0 to 1 and rests at zero.
        ProgressBar->setRange(0, qMax(1, maximum));
        ProgressBar->setValue(0);
    };
    // QProgressBar ignores values above its maximum, so surplus steps leave a full bar full.
    migration.BarStep = [this] { ProgressBar->setValue(ProgressBar->value() + 1); };
    const TMigrationOutcome outcome = migration.Run();
    if (outcome == TMigrationOutcome::NoAccess)
        return; // both buttons stay disabled; the message asked the user to close the program
    cmdClose->setEnabled(true);
    QFont bold = lblCompleted->font();
    bold.setBold(true);
    lblCompleted->setFont(bold);
    if (outcome == TMigrationOutcome::Migrated) {
        lblCompleted->setText(QStringLiteral("Daysaway Data Migration Completed"));
    } else {
        QString text = QStringLiteral("Your old Daysaway data was NOT migrated.");
        // With StoppedAt "at step X" the text reads "Daysaway Data Migration stopped at step X.
        // Your old Daysaway data was NOT migrated."
        if (!migration.StoppedAt.isEmpty())
            text = QStringLiteral("Daysaway Data Migration stopped ") + migration.StoppedAt + QStringLiteral(".  ") + text;
        lblCompleted->setText(text);
        // Failed steps are found by caption, not by number, so the names in FailedSteps must equal
        // the label texts once those are trimmed. Only the picture changes: the arrow of a step
        // that never started stays hidden.
        for (int i = 0; i < StepLabels.size(); ++i)
            if (migration.FailedSteps.contains(StepLabels[i]->text().trimmed()))
                Arrows[i]->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16));
    }
    lblNotes->setText(migration.Notes.join(QLatin1Char('\n')));
}
