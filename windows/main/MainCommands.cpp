// The main window's menu and tool commands: which window each opens, what it hands over and what the
// main window refreshes afterwards; backup, restore and import under the exclusive-operation lock.
#include "windows/main/Main.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/StartUp.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "core/settings/TPrefer.h"
#include "exchange/ExportWizard.h"
#include "windows/About.h"
#include "windows/Bugs.h"
#include "windows/DayTip.h"
#include "windows/PickDate.h"
#include "windows/Progress.h"
#include "windows/SharedServices.h"
#include "windows/controls/QMCombo.h"
#include "windows/main/CalendarGrid.h"

namespace {

// The bring-forward flag off for as long as the object lives: a dialog of the window system (file or
// printer) must not be covered by the main window coming forward.
class TBringForwardOff {
public:
    explicit TBringForwardOff(bool &flag) : m_flag(flag) { m_flag = false; }
    ~TBringForwardOff() { m_flag = true; }
    TBringForwardOff(const TBringForwardOff &) = delete;
    TBringForwardOff &operator=(const TBringForwardOff &) = delete;

private:
    bool &m_flag;
};

} // namespace

// --- Shared steps ------------------------------------------------------------------------------------------

void TfrmMain::RunWindowCommand(bool clearPicks, TCommandWindow kind, const std::function<void()> &open)
{
    if (clearPicks)
        ClearDayPicks();
    // Undone on every way out, also when the window raises an exception.
    struct Restore {
        TfrmMain &Window;
        ~Restore()
        {
            Window.m_autoHints = true;
            ResetCursor();
        }
    } restore{*this};
    SetHourglass();
    if (kind != TCommandWindow::Other) {
        m_autoHints = false;
        if (kind == TCommandWindow::YearList)
            m_statusBar->clearMessage();
    }
    open();
}

void TfrmMain::EnableEmployeeCommands(bool enabled)
{
    m_spdDaysawayView->setEnabled(enabled);
    m_spdEmp->setEnabled(enabled);
    if (QAction *entries = MenuItem(QStringLiteral("mnuEditDaysaway")))
        entries->setEnabled(enabled);
}

void TfrmMain::EnableGlobalCommands(bool enabled)
{
    m_spdGlobal->setEnabled(enabled);
    if (QAction *global = MenuItem(QStringLiteral("mnuEditGlobal")))
        global->setEnabled(enabled);
}

void TfrmMain::SetReasonDragging(bool enabled)
{
    if (enabled)
        m_reasonBox->setCursor(Qt::PointingHandCursor);
    else
        m_reasonBox->unsetCursor();
    m_reasonDrag->Enabled = enabled;
}

void TfrmMain::RefillAfterDataChange()
{
    FillReasonBox();
    FillEmployeeBox();
    EnableEmployeeCommands(false);
    SetReasonDragging(false);
    EnableGlobalCommands(m_reasonsExist);
    m_reasonBox->setEnabled(m_reasonsExist);
    ClearCalendar();
    RefreshDayView();
}

QString TfrmMain::ChooseArchive(bool restore)
{
    const QString key = restore ? QStringLiteral("LastRestore") : QStringLiteral("LastBackup");
    const QString last = ReadPreferenceValue(1, key);
    QString fileName;
    QString folder;
    if (last.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    } else {
        fileName = QFileInfo(last).fileName();
        folder = QFileInfo(last).absolutePath();
    }
    int filterIndex = 1;
    ResetCursor();
    if (!ShowFileDialog(this, QStringLiteral("zip"), QStringLiteral("Daysaway Backup (*.zip)|*.zip"), folder,
                        restore ? QStringLiteral("Restore from Daysaway Backup") : QStringLiteral("Backup Daysaway Data"),
                        fileName, filterIndex, restore, !restore, false, true, restore))
        return QString();
    SavePreferenceValue(1, key, fileName, CurrentUserName);
    return fileName;
}

// --- File menu ---------------------------------------------------------------------------------------------

void TfrmMain::mnuFileBackupClick()
{
    const TBringForwardOff noBringForward(m_bringForward);
    RunBackupCommand(*DaysawayDataMod, [this] { return ChooseArchive(false); }, this);
    ResetCursor();
}

void TfrmMain::mnuFileRestoreClick()
{
    const TBringForwardOff noBringForward(m_bringForward);
    if (!RunRestoreCommand(*DaysawayDataMod, [this] { return ChooseArchive(true); }, this)) {
        ResetCursor();
        return;
    }
    ReloadAfterRestore(TQMNetworkUser().UserName(), CurrentUserName, [this] { RefillAfterDataChange(); });
}

void TfrmMain::mnuFileImportClick() {}

void TfrmMain::mnuFileExportClick()
{
    TfrmExport wizard(this);
    ExecModal(&wizard);
}

void TfrmMain::mnuFileSetupClick()
{
    ClearDayPicks();
    const TBringForwardOff noBringForward(m_bringForward);
    QPrinter printer;
    if (!PrinterName.isEmpty())
        printer.setPrinterName(PrinterName);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    if (!printer.printerName().isEmpty())
        PrinterName = printer.printerName();
}

void TfrmMain::mnuFileExitClick()
{
    close();
}

// --- Edit menu and tool buttons ----------------------------------------------------------------------------

void TfrmMain::mnuDaysawayViewClick() {}
void TfrmMain::spdEmpClick() {}
void TfrmMain::mnuEditEmpClick() {}
void TfrmMain::mnuEditDeptClick() {}
void TfrmMain::mnuEditFieldsClick() {}
void TfrmMain::mnuEditBenefitClick() {}
void TfrmMain::mnuEditReasonClick() {}
void TfrmMain::mnuEditUsersClick() {}
void TfrmMain::mnuEditPreferencesClick() {}

void TfrmMain::spdAsOfDateClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ClearDayPicks();
    TfrmPickDate picker(this);
    picker.DateText = FormatDate(AsOfDate(), DateDisplayFormat);
    QGuiApplication::restoreOverrideCursor();
    if (ExecModal(&picker) != QDialog::Accepted)
        return;
    const TDate chosen = ParseUserDate(picker.DateText);
    if (chosen == 0)
        return;
    SetAsOfDate(chosen);
    if (m_employee && m_employee->EmpID > 0 && m_empBox->currentIndex() >= 0)
        RefreshBalances();
}

// --- Report menu -------------------------------------------------------------------------------------------

void TfrmMain::mnuReportGlanceClick() {}
void TfrmMain::mnuReportClick() {}

// --- Help menu ---------------------------------------------------------------------------------------------

void TfrmMain::mnuHelpContentsClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [] { ShowHelpContext(1110); });
}

void TfrmMain::spdHelpClick()
{
    ClearDayPicks();
    ShowHelpContext(1110);
}

void TfrmMain::mnuHelpQuickStartClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [] { ShowHelpContext(10); });
}

void TfrmMain::mnuHelpTechSupportClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [] { ShowHelpContext(30); });
}

void TfrmMain::mnuHelpTipClick()
{
    ShowTipOfDay(this, TipsFile);
}

void TfrmMain::mnuHelpBugsClick()
{
    TfrmBugs bugs(this);
    ExecModal(&bugs);
}

void TfrmMain::mnuHelpAboutClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [this] {
        TAboutBox about(this);
        ExecModal(&about);
    });
}
