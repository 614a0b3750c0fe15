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
#include "core/records/RecErrors.h"
#include "core/records/TEmp.h"
#include "core/records/TSQLRec.h"
#include "core/records/TUser.h"
#include "core/settings/TPrefer.h"
#include "exchange/ExportWizard.h"
#include "windows/dialogs/About.h"
#include "windows/dialogs/Bugs.h"
#include "windows/dialogs/DayTip.h"
#include "widgets/PickDate.h"
#include "windows/dialogs/Progress.h"
#include "widgets/SharedServices.h"
#include "widgets/controls/QMCombo.h"
#include "windows/main/CalendarGrid.h"
#include "reports/Selection.h"
#include "windows/glance/MonthGlance.h"
#include "widgets/help/HelpViewer.h"
#include "windows/prefs/PreferenceValues.h"
#include "windows/records/Benefits.h"
#include "windows/records/Depts.h"
#include "windows/records/Emps.h"
#include "windows/records/EmpRec.h"
#include "windows/records/Fields.h"
#include "windows/records/Reasons.h"
#include "windows/records/TimeList.h"
#include "windows/records/Users.h"
#include "exchange/ImportWizard.h"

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

void TfrmMain::RunCommand(QObject *sender, void (TfrmMain::*handler)())
{
    // A command whose right the rights word no longer holds (the preferences took it from the user's
    // group) opens nothing, whichever way it was reached.
    if (sender && !RightsAllow(sender))
        return;
    QObject *const previous = m_commandSender;
    m_commandSender = sender;
    struct Restore {
        QObject *&Sender;
        QObject *Previous;
        ~Restore() { Sender = Previous; }
    } restore{m_commandSender, previous};
    (this->*handler)();
}

void TfrmMain::RunWindowCommand(bool clearPicks, TCommandWindow kind, const std::function<void()> &open)
{
    if (clearPicks)
        ClearDayPicks();
    // Undone on every way out, also when the window raises an exception; so is any hourglass the window
    // left set.
    struct Restore {
        TfrmMain &Window;
        ~Restore()
        {
            Window.m_autoHints = true;
            ResetCursor();
        }
    } restore{*this};
    const TWaitCursor wait;
    if (kind != TCommandWindow::Other) {
        m_autoHints = false;
        if (kind == TCommandWindow::YearList)
            m_statusBar->clearMessage();
    }
    open();
}

void TfrmMain::OpenListWindow(const std::function<std::unique_ptr<TForm>()> &make)
{
    RunWindowCommand(true, TCommandWindow::ListWindow, [&] {
        const std::unique_ptr<TForm> list = make();
        ExecModal(list.get());
    });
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
        // The file dialog takes a folder that does not exist for a file name: without a documents
        // folder it opens on the home folder.
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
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

void TfrmMain::mnuFileImportClick()
{
    const TWaitCursor wait;
    if (RunImportCommand(*DaysawayDataMod, this))
        RefillAfterDataChange();
}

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

void TfrmMain::mnuDaysawayViewClick()
{
    const QString from = m_commandSender ? m_commandSender->objectName() : QString();
    const bool global = from == u"spdGlobal" || from == u"mnuEditGlobal";
    RunWindowCommand(true, TCommandWindow::YearList, [&] {
        ShowYearList(this, Year(AsOfDate()), global ? 0 : m_employee->EmpID,
                     global ? QStringLiteral("Global Daysaway") : QStringLiteral("Employee Daysaway"), global ? 550 : 510);
    });
    if (EmployeeChosen())
        LoadCalendarEntries();
    RefreshDayView();
}

void TfrmMain::spdEmpClick()
{
    // The editor works on the employee as stored now, held for this user while it is open (a copy that
    // holds it already leaves the editor read-only, after the lock message).
    try {
        m_employee->Load();
    } catch (const ERecNotFoundError &error) {
        ReportMissingEmployee(error);
        return;
    }
    bool saved = false;
    RunWindowCommand(true, TCommandWindow::Other, [&] {
        TRecordLock lock(*m_employee, CurrentUserName);
        TfrmEmpRec editor(this);
        editor.setWindowTitle(QStringLiteral("Edit Employee"));
        editor.SetEmployee(m_employee.get());
        saved = ExecModal(&editor) == QDialog::Accepted;
        if (saved)
            lock.Dismiss(); // a successful save gives the lock back itself
    });
    if (!saved)
        return;
    // The employee is found again by id: two employees may share a name.
    const int empID = m_employee->EmpID;
    FillEmployeeBox();
    const int index = m_empBox->IndexOfData(empID);
    if (index < 0) {
        SetReasonDragging(false);
        ClearCalendar();
    } else {
        m_empBox->setCurrentIndex(index);
        LoadCalendarEntries();
    }
    RefreshDayView();
}

void TfrmMain::mnuEditEmpClick()
{
    const bool wasChosen = EmployeeChosen();
    const int empID = wasChosen ? m_employee->EmpID : 0;
    OpenListWindow([this] { return std::make_unique<TfrmEmps>(this); });
    FillEmployeeBox();
    if (m_empBox->count() == 0) {
        EnableEmployeeCommands(false);
        SetReasonDragging(false);
    }
    if (wasChosen) {
        const int index = m_empBox->IndexOfData(empID);
        if (index < 0) {
            SetReasonDragging(false);
            ClearCalendar();
        } else {
            m_empBox->setCurrentIndex(index);
            LoadCalendarEntries();
            RefreshBalances();
        }
    }
    RefreshDayView();
}

void TfrmMain::mnuEditDeptClick()
{
    OpenListWindow([this] { return std::make_unique<TfrmDepts>(this); });
}

void TfrmMain::mnuEditFieldsClick()
{
    OpenListWindow([this] { return std::make_unique<TfrmFields>(this); });
}

void TfrmMain::mnuEditUsersClick()
{
    OpenListWindow([this] { return std::make_unique<TfrmUsers>(this); });
}

void TfrmMain::mnuEditBenefitClick()
{
    OpenListWindow([this] { return std::make_unique<TfrmBenefits>(this); });
    FillReasonBox();
    if (!m_reasonsExist)
        return;
    m_spdGlobal->setEnabled(true);
    if (EmployeeChosen()) {
        m_spdDaysawayView->setEnabled(true);
        if (QAction *entries = MenuItem(QStringLiteral("mnuEditDaysaway")))
            entries->setEnabled(true);
        SetReasonDragging(true);
        RefreshBalances();
    }
}

void TfrmMain::mnuEditReasonClick()
{
    OpenListWindow([this] { return std::make_unique<TfrmReasons>(this); });
    FillReasonBox();
    const bool chosen = EmployeeChosen();
    EnableGlobalCommands(m_reasonsExist);
    m_spdDaysawayView->setEnabled(m_reasonsExist && chosen);
    if (QAction *entries = MenuItem(QStringLiteral("mnuEditDaysaway")))
        entries->setEnabled(m_reasonsExist && chosen);
    SetReasonDragging(m_reasonsExist && chosen);
    if (chosen) {
        LoadCalendarEntries();
        RefreshBalances();
    }
    RefreshDayView();
}

void TfrmMain::mnuEditPreferencesClick()
{
    TPreferencesOutcome outcome;
    RunWindowCommand(true, TCommandWindow::Other, [&] { outcome = EditPreferences(this); });
    if (!outcome.Accepted)
        return;
    // The signed-in user's group decides the new rights word, not the old word's value (two groups may
    // have had the same word).
    UserRights = GroupRights(CurrentUserAccess);
    // What the group lost or gained shows at once: its menu items and tool buttons hide or come back.
    ApplyMenuRights();
    if (outcome.After.ToolBar != outcome.Before.ToolBar || outcome.After.ShowButtonBorder != outcome.Before.ShowButtonBorder)
        ApplyToolBarPreference();
    if (outcome.After.EmpDisplay != outcome.Before.EmpDisplay) {
        const int empID = EmployeeChosen() ? m_employee->EmpID : 0;
        FillEmployeeBox();
        const int index = empID ? m_empBox->IndexOfData(empID) : -1;
        if (index >= 0) {
            m_empBox->setCurrentIndex(index);
        } else {
            // The calendar keeps its dates only.
            ClearCalendar();
            EnableEmployeeCommands(false);
        }
    }
    if (EmployeeChosen())
        RefreshBalances();
}


void TfrmMain::spdAsOfDateClick()
{
    const TWaitCursor wait; // until the picker opens
    ClearDayPicks();
    TfrmPickDate picker(this);
    picker.DateText = FormatDate(AsOfDate(), DateDisplayFormat);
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

void TfrmMain::mnuReportGlanceClick()
{
    RunWindowCommand(false, TCommandWindow::Other, [this] { ShowMonthGlance(this, CurrentDay()); });
}

void TfrmMain::mnuReportClick()
{
    // The report menu's items and their report keys; the dialog takes its caption and help from the key.
    static const struct {
        const char *item;
        const char *key;
    } reports[] = {
        {"mnuReportDaysaway", "Daysaway"},  {"mnuReportCalendar", "Calendar"}, {"mnuReportBalances", "Balances"},
        {"mnuReportDeptInfo", "Department"}, {"mnuReportEmpInfo", "EmpInfo"},  {"mnuReportPolicyDetail", "PolicyDetail"},
    };
    const QString from = m_commandSender ? m_commandSender->objectName() : QString();
    for (const auto &report : reports)
        if (from == QLatin1String(report.item))
            RunWindowCommand(true, TCommandWindow::Other,
                             [&] { ShowReportSelection(this, QString::fromLatin1(report.key)); });
}

// --- Help menu ---------------------------------------------------------------------------------------------

void TfrmMain::mnuHelpContentsClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [] { ShowHelpContents(); });
}

void TfrmMain::spdHelpClick()
{
    ClearDayPicks();
    ShowHelpContext(HelpContext());
}

void TfrmMain::mnuHelpQuickStartClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [] { ShowQuickStart(); });
}

void TfrmMain::mnuHelpTechSupportClick()
{
    RunWindowCommand(true, TCommandWindow::Other, [] { ShowTechnicalSupport(); });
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
