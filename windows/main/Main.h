#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "core/DateLib.h"
#include "windows/main/CalendarGrid.h"
#include "forms/FormBase.h"
#include "widgets/help/HelpContext.h"

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class TDateEdit;
class TDaysawayRecClass;
class TEmployeeRecClass;
class ERecNotFoundError;
class TImageList;
class TQMComboBox;
class TQMListBox;
class TWaitCursor;

// The name of the message a second start of the program sends to the running copy.
inline const char *const InstanceMessageName = "Daysaway2";

class TfrmMain;
// Runs the program on its main window: shows it and runs the event loop until the window closes, which
// ends the program whatever other window is still open.
int RunMainWindow(TfrmMain &window);

// The administrator program's main window: tool bar with the employee box, the calendar area, the
// balances panel and day list, the menus with their rights masks, sign-in at the first activation and
// the deferred start at the timer's first tick.
class TfrmMain : public TForm {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The first window size and the minimum window size, at 96 dots per inch. The first size shows the
    // four weeks with a day's date and three entry lines per day on a 1366x768 screen; the minimum keeps
    // the date and two entry lines.
    static constexpr int DesignWidth = 900;
    static constexpr int DesignHeight = 620;
    static constexpr int MinimumWidth = 760;
    static constexpr int MinimumHeight = 500;
    static constexpr int DeferredStartInterval = 3000;

    // Hides every menu item (and the Report menu) and tool button whose rights mask shares no bit with
    // UserRights; it never shows one again.
    void ApplyMenuRights();
    // Whether the rights word allows the command of a menu item or tool button (its "Tag" rights mask).
    static bool RightsAllow(const QObject *control);
    void FillEmployeeBox();
    void ApplyToolBarPreference();
    // Places the window from the preference "StartupState"; a malformed value gives the designed placement.
    void RestoreWindowState();
    // The placement as "StartupState" keeps it: "0" maximised, else "top,left,width,height".
    QString WindowStateText() const;
    // The application's activation: the first one lays out the bottom panel and the tool bar by the rights.
    void AppActivate();
    // The timer: the deferred start at its first tick after sign-in.
    void Timer1Timer();
    // A second start of the program asked this copy to come forward.
    void RestoreFromInstanceMessage();
    // Closing the window ends the program: the other windows still open (the help window) close with it.
    void done(int result) override;

    bool SignedIn() const { return m_signedIn; }
    int UserSlot() const { return m_userSlot; }
    bool EmployeesExist() const { return m_employeesExist; }
    bool ReasonsExist() const { return m_reasonsExist; }
    bool FirstTime() const { return m_firstTime; }
    QTimer *Timer() const { return m_timer1; }
    TEmployeeRecClass *Employee() const { return m_employee.get(); }

    // The menu action by control name ("mnuFileBackup"; "mnuReport" is the Report menu itself).
    QAction *MenuItem(const QString &name) const;

    virtual void FillReasonBox();
    virtual void RefreshDayView();
    // The chosen employee of the employee box: read, shown in the calendar and the balances.
    virtual void cboEmpBoxClick();

    // The four-week calendar. SetCalendarStart shows the four weeks from the Sunday on or before the date
    // (that date becomes the current day); LoadCalendarEntries reloads the chosen employee's markers and
    // entries, the trash can and the balances.
    virtual void SetCalendarStart(TDate date);
    virtual void ArrangeCalendar();
    void LoadCalendarEntries();
    void ClearCalendar();
    void ClearDayPicks();
    TCalendarGrid *CalendarGrid() const { return m_calendar; }
    TCalendarCells &CalendarCells();
    TTrashCan *Trash() const { return m_trash; }
    bool TrashFull() const { return m_trashFull; }
    QString MonthCaption() const;
    // Whether an employee is chosen (the calendar shows their leave).
    bool EmployeeChosen() const;

    // Calendar events.
    void grdCalendarMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int column, int row);
    void grdCalendarKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void grdCalendarClick();
    void grdCalendarDblClick();
    void grdCalendarMouseMove(int column, int row);
    bool grdCalendarDragOver(TDragSource source, int column, int row);
    void grdCalendarDragDrop(TDragSource source, int column, int row);
    bool imgTrashDragOver(TDragSource source);
    void imgTrashDragDrop(TDragSource source);
    void imgTrashDblClick();
    void spdCalendarScrollMouseDown(const QString &buttonName);
    void spdCalendarScrollMouseUp();

    // The drops as plain steps. PickUpEntry takes the top entry of a day for a move or the trash (false
    // when the day has none or the user may not change entries); DropReason adds the reason box's reason
    // on the day, or on every picked day when the day is picked; MoveEntry moves the picked-up entry to
    // the day; TrashEntry deletes it (an employee entry) or exempts this employee from it (a global one).
    bool PickUpEntry(int column, int row);
    void DropReason(int column, int row);
    void MoveEntry(int column, int row);
    void TrashEntry();

    // The restore window for deleted entries of an employee; true when it ended with OK.
    std::function<bool(QWidget *owner, int empID)> ShowEntryRestore;
    virtual void LoadBalancesSort();
    virtual void SaveBalancesSort();

    // The balances panel: every row's year basis, hours scheduled in the benefit year, hours available
    // and the balance, for the chosen employee as of the as-of date.
    virtual void RefreshBalances();
    virtual void ClearBalances();
    TDate AsOfDate() const;
    void SetAsOfDate(TDate date);
    bool BalancesAscending() const { return m_balancesAscending; }
    int BalancesSortColumn() const { return m_balancesSortColumn; }
    QTableWidget *BalancesGrid() const { return m_balances; }
    // The day the day list shows (the calendar's current day).
    TDate CurrentDay() const { return m_currentDay; }
    void SetCurrentDay(TDate date);
    TQMListBox *DayList() const { return m_dayList; }
    QString DayViewCaption() const;

    // Balances header and grid handlers.
    void hdrBalancesSectionClick(int section);
    void hdrBalancesSectionResize(int section, int oldSize, int newSize);
    // The balance columns' widths, kept per user as "BalancesSettings" under the State key.
    void RestoreBalanceWidths();
    void SaveBalanceWidths();

    // Menu and tool-button commands.
    virtual void mnuDaysawayViewClick();
    virtual void spdEmpClick();
    virtual void spdDateClick();
    // The as-of date button: a date picker, then the balances for the chosen date.
    virtual void spdAsOfDateClick();
    virtual void mnuReportGlanceClick();
    virtual void mnuReportClick();
    virtual void mnuFileBackupClick();
    virtual void mnuFileRestoreClick();
    virtual void mnuFileSetupClick();
    virtual void mnuFileImportClick();
    virtual void mnuFileExportClick();
    virtual void mnuFileExitClick();
    virtual void mnuEditEmpClick();
    virtual void mnuEditDeptClick();
    virtual void mnuEditFieldsClick();
    virtual void mnuEditBenefitClick();
    virtual void mnuEditReasonClick();
    virtual void mnuEditUsersClick();
    virtual void mnuEditPreferencesClick();
    virtual void mnuHelpContentsClick();
    virtual void mnuHelpQuickStartClick();
    virtual void mnuHelpTipClick();
    virtual void mnuHelpTechSupportClick();
    virtual void mnuHelpBugsClick();
    virtual void mnuHelpAboutClick();
    virtual void spdHelpClick();

    // The tips file the deferred start shows; "DAYSAWAY.TIP" beside the program by default.
    QString TipsFile;

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void FormDestroy() override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The status bar's long hints: the window is no QMainWindow, so it shows them itself.
    bool event(QEvent *event) override;

private:
    void BuildToolBar(QWidget *panel);
    void BuildMainPanel(QWidget *panel);
    void BuildBottomPanel(QWidget *panel);
    void BuildMenus();
    QAction *AddItem(QMenu *menu, const char *name, int tag, const QString &caption, void (TfrmMain::*handler)());
    QAction *AddSeparator(QMenu *menu, const char *name, int tag);
    void DesignedPlacement();
    void CloseFromActivation();
    void SetTabChain();
    void SizeBottomPanel();

    // Controls.
    QMenuBar *m_menuBar = nullptr;
    QList<QMenu *> m_menus;
    QMenu *m_reportMenu = nullptr;
    QFrame *m_toolBack = nullptr;
    QLabel *m_lblEmp = nullptr;
    TQMComboBox *m_empBox = nullptr;
    QList<QToolButton *> m_toolButtons;
    QToolButton *m_spdDaysawayView = nullptr;
    QToolButton *m_spdEmp = nullptr;
    QToolButton *m_spdGlobal = nullptr;
    QToolButton *m_spdGlance = nullptr;
    QToolButton *m_spdDate = nullptr;
    QToolButton *m_spdHelp = nullptr;
    QWidget *m_pnlMain = nullptr;
    TQMComboBox *m_reasonBox = nullptr;
    QLabel *m_lblMonth = nullptr;
    QList<QLabel *> m_dayLabels;
    TCalendarGrid *m_calendar = nullptr;
    TTrashCan *m_trash = nullptr;
    TReasonDragStarter *m_reasonDrag = nullptr;
    QToolButton *m_spdCalendarUp = nullptr;
    QToolButton *m_spdCalendarDown = nullptr;
    QFrame *m_pnlBottom = nullptr;
    QWidget *m_pnlAccruals = nullptr;
    QWidget *m_pnlBalances = nullptr;
    QToolButton *m_spdAsOfDate = nullptr;
    // The as-of date the balances are computed for; the hidden date edit only holds today.
    QLabel *m_lblAsOfDate = nullptr;
    TDateEdit *m_txtAsOfDate = nullptr;
    QTableWidget *m_balances = nullptr;
    TImageList *m_sortImages = nullptr;
    QLabel *m_lblDayViewDate = nullptr;
    TQMListBox *m_dayList = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusDate = nullptr;
    QTimer *m_timer1 = nullptr;

    // State.
    std::unique_ptr<TEmployeeRecClass> m_employee;
    int m_userSlot = 0;
    bool m_signedIn = false;
    bool m_firstTime = false;
    bool m_bringForward = true;
    bool m_deferredStartDone = false;
    bool m_employeesExist = false;
    bool m_reasonsExist = false;
    int m_balancesSortColumn = 0;
    bool m_balancesAscending = true;
    TDate m_currentDay = 0;
    void SortBalances();
    void FitBalanceColumns();
    // The week-scroll button being held, empty when none.
    QString m_scrollButton;
    // Where the picked-up entry was shown: its day and its place in that day's list.
    int m_dragColumn = -1;
    int m_dragRow = -1;
    int m_dragIndex = -1;
    bool m_trashFull = false;
    void ScrollCalendar(int days);
    void ShowTrash(bool full);
    enum class DropOutcome { Saved, Failed, Duplicate };
    // `wait` is the drop's hourglass, shown again after a duplicate's message.
    DropOutcome SaveDroppedEntry(TDaysawayRecClass &entry, int column, int row, TWaitCursor &wait);
    void BuildCalendarHooks();

    // The chosen employee's row is gone (another copy deleted it): says so and refills the employee box.
    void ReportMissingEmployee(const ERecNotFoundError &error);
    // Commands. A handler shared by several items reads the item that ran it from m_commandSender.
    void RunCommand(QObject *sender, void (TfrmMain::*handler)());
    QObject *m_commandSender = nullptr;
    enum class TCommandWindow { Other, ListWindow, YearList };
    // Runs a command that opens a window: the day picks cleared first when asked, the hourglass while
    // the window is made, the status bar's automatic hints off while a list window is open, and the
    // cursor and hints back at the end whatever happens.
    void RunWindowCommand(bool clearPicks, TCommandWindow kind, const std::function<void()> &open);
    // A list window's command: the window `make` gives, modal, in the frame of RunWindowCommand.
    void OpenListWindow(const std::function<std::unique_ptr<TForm>()> &make);
    // The List and Emp buttons and the entries menu item (they need a chosen employee).
    void EnableEmployeeCommands(bool enabled);
    // The global entry button and menu item (they need reasons).
    void EnableGlobalCommands(bool enabled);
    // Whether a reason can be dragged from the reason box onto the calendar.
    void SetReasonDragging(bool enabled);
    // After an import or a restore replaced the data: both boxes refilled, nobody chosen, the calendar
    // cleared.
    void RefillAfterDataChange();
    // The backup or restore file, asked for once the exclusive lock is held; empty when cancelled.
    QString ChooseArchive(bool restore);
    bool m_autoHints = true;
};

// The shared picked-entry record: the entry last picked up in the calendar; nullptr outside the main
// window's life.
TDaysawayRecClass *PickedEntry();
