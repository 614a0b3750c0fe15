#pragma once

#include <QPixmap>
#include <QString>

#include "core/records/RecordRows.h"
#include "reports/Preview.h"
#include "forms/FormBase.h"

class QCheckBox;
class QComboBox;
class QDrag;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TDateEdit;
class TQMComboBox;
class TQMListBox;
class TSelectionList;

// The drag cursor of the dialog's lists: one sheet for a single picked item, a stack of sheets for more.
QPixmap SelectionDragCursor(int pickedCount);
// The drag of a list's picked items with the cursor for their number; nullptr when none is picked.
QDrag *MakeSelectionDrag(TQMListBox *list);

// The report-options dialog of the six reports of the Report menu: the user moves employees,
// departments, benefits or policies from the source list into the destination list, sets the report's
// options and saves, previews or prints it. One showing can run several jobs; the destination list keeps
// its items between them.
class TfrmSelection : public TForm {
    Q_OBJECT
public:
    explicit TfrmSelection(QWidget *owner = nullptr);
    ~TfrmSelection() override;

    // Shows and places the key's controls, fills the lists and sets the dialog's height.
    void SetupForReport(const QString &reportKey);
    QString ReportKey() const { return m_key; }

    // The job the dialog would run now: parameters from the controls and a copy of the destination
    // items in list order.
    void FillJob(TReportJob &job, TIDStringList &items) const;

    // Handlers.
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExcAllBtnClick();
    // A drop of `source`'s picked items on `target`: from the source list onto the destination list is
    // Include, the other way Exclude; anything else is ignored.
    void lstDragDrop(TQMListBox *target, TQMListBox *source);
    void btnEmpsClick();
    void btnDeptsClick();
    void chkNewPageClick();
    void chkIncludeAllClick();
    void spdDateClick(TDateEdit *box);
    void txtDateExit(TDateEdit *box);
    // Save As, Preview or Print.
    void cmdReportClick(TReportDestination destination);
    void cmdHelpClick();

    // Controls, named as in the dialog's layout.
    QLabel *lblSource = nullptr;
    QLabel *lblDestination = nullptr;
    TQMListBox *lstSource = nullptr;
    TQMListBox *lstDestination = nullptr;
    QPushButton *IncludeBtn = nullptr;
    QPushButton *IncAllBtn = nullptr;
    QPushButton *ExcludeBtn = nullptr;
    QPushButton *ExAllBtn = nullptr;
    QFrame *bvlOptions = nullptr;
    QGroupBox *pnlSelectFrom = nullptr;
    QRadioButton *btnEmps = nullptr;
    QRadioButton *btnDepts = nullptr;
    QLabel *lblSelectFrom = nullptr;
    QComboBox *cboEmpType = nullptr;
    QCheckBox *chkNewPage = nullptr;
    QGroupBox *pnlReportType = nullptr;
    QRadioButton *btnDetail = nullptr;
    QRadioButton *btnSummary = nullptr;
    QCheckBox *chkBalances = nullptr;
    QWidget *pnlDates = nullptr;
    TDateEdit *txtStartDate = nullptr;
    TDateEdit *txtEndDate = nullptr;
    QToolButton *spdStartDate = nullptr;
    QToolButton *spdEndDate = nullptr;
    QGroupBox *pnlAsOfDate = nullptr;
    TDateEdit *txtAsOfDate = nullptr;
    QToolButton *spdAsOfDate = nullptr;
    QGroupBox *pnlEmpInfo = nullptr;
    QCheckBox *chkEmpInfo = nullptr;
    QCheckBox *chkComments = nullptr;
    QCheckBox *chkEmpAccruals = nullptr;
    QCheckBox *chkPolicies = nullptr;
    QGroupBox *pnlPolicy = nullptr;
    QCheckBox *chkDetails = nullptr;
    QCheckBox *chkAssignedEmps = nullptr;
    TQMComboBox *cboReasons = nullptr;
    QLabel *lblReason = nullptr;
    QGroupBox *grpGlobals = nullptr;
    QRadioButton *btnOncePerDay = nullptr;
    QRadioButton *btnEachEmp = nullptr;
    QGroupBox *grpWeekDays = nullptr;
    QRadioButton *btnEven = nullptr;
    QRadioButton *btnWeekend = nullptr;
    QCheckBox *chkReasonColors = nullptr;
    QCheckBox *chkIncludeAll = nullptr;
    QCheckBox *chkIncludeDeptName = nullptr;
    QCheckBox *chkTotals = nullptr;
    QCheckBox *chkNewMonth = nullptr;
    QLabel *lblDeptEmps = nullptr;
    QComboBox *cboDeptEmps = nullptr;
    QCheckBox *chkDeptEmp = nullptr;
    QPushButton *cmdSaveAs = nullptr;
    QPushButton *cmdPreview = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdHelp = nullptr;

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    // The window's parts, one builder each.
    void BuildLists();
    void BuildSelectFrom();
    void BuildReportTypeAndDates();
    void BuildPrintGroups();
    void BuildLooseOptions();
    void BuildButtonRow();
    void ConnectControls();
    // Widens the captions the window's font does not fit, and the window with them.
    void FitCaptionsToFont();
    void UpdateButtons();
    void MoveItems(TQMListBox *from, TQMListBox *to, bool all);
    void FillReasonBox(const QString &firstLine);
    bool CheckDates();
    void Refuse(const QString &instruction, const QString &text, QWidget *focus);
    bool IsPolicyReport() const;

    QString m_key;
};

// What the main window's Report menu calls for one report key ("Daysaway", "Calendar", "Balances",
// "Department", "EmpInfo", "PolicyDetail"): the options dialog with its caption and help context, shown
// modally over `owner` until the user closes it.
void ShowReportSelection(TForm *owner, const QString &reportKey);
// The caption and help context the dialog takes for a key; false for a key the dialog does not serve.
bool ReportSelectionLook(const QString &reportKey, QString &caption, int &helpContext);
