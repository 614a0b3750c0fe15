/*
 * Shows one user record in a form and writes the choices made there back to it. ShowRecord copies
 * the record into the widgets; from then on the handlers write changes to m_record as they happen,
 * and StoreEdits writes the name and group once more. The access group steers the rest:
 * Administrator disables the employee list, while the other groups need an employee to pass
 * Validate. Validate also keeps the only administrator in that group, relying on AdminCount from
 * the caller and WasAdministrator from ShowRecord. The record belongs to the caller and must be
 * set before ShowRecord runs.
 */
#include "windows/records/UserRec.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/records/TUser.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/TextLimit.h"

namespace {

// The employee filler's filter for those without an end date.
constexpr int CurrentEmployees = 1;
// Access codes as the record holds them. ShowRecord treats a code other than "A" or "M" as
// Employee, so changing a letter here would show existing users in the wrong group.
const QString Administrator = QStringLiteral("A");
const QString Manager = QStringLiteral("M");
const QString Employee = QStringLiteral("E");
const QString Product = QStringLiteral("Daysaway");

// Tab stops at an exclusive radio group once, on its checked button, in both directions: the others take
// the focus by click and by the arrow keys only, which also check them.
void TabToCheckedButton(std::initializer_list<QRadioButton *> group)
{
    // The connected lambda outlives this call, but the initializer_list's array does not, hence
    // the copy that the lambda captures.
    const QList<QRadioButton *> buttons(group);
    const auto follow = [buttons] {
        for (QRadioButton *button : buttons)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton *button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, button, follow);
    // Sets the starting policies, since toggled has not fired yet. While no button is checked, Tab
    // skips the whole group.
    follow();
}

} // namespace

TfrmUserRec::TfrmUserRec(QWidget *owner)
    : TfrmRecEdit(owner, 620)
{
    setWindowTitle(QStringLiteral("Daysaway User"));
    txtUserID = new QLineEdit(this);
    txtUserID->setObjectName(QStringLiteral("txtUserID"));
    SetTextLimit(txtUserID, 30);
    cboEmployees = new TQMComboBox(this);
    cboEmployees->setObjectName(QStringLiteral("cboEmployees"));
    grpAccess = new QGroupBox(QStringLiteral(" Access Group "), this);
    grpAccess->setObjectName(QStringLiteral("grpAccess"));
    btnAdministrator = new QRadioButton(QStringLiteral("Administrator"), grpAccess);
    btnAdministrator->setObjectName(QStringLiteral("btnAdministrator"));
    btnManager = new QRadioButton(QStringLiteral("Manager"), grpAccess);
    btnManager->setObjectName(QStringLiteral("btnManager"));
    btnEmployee = new QRadioButton(QStringLiteral("Employee"), grpAccess);
    btnEmployee->setObjectName(QStringLiteral("btnEmployee"));
    auto *group = new QVBoxLayout(grpAccess);
    group->addWidget(btnAdministrator);
    group->addWidget(btnManager);
    group->addWidget(btnEmployee);
    TabToCheckedButton({btnAdministrator, btnManager, btnEmployee});

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Network User ID"), txtUserID);
    form->addRow(QStringLiteral("Employee Name"), cboEmployees);
    form->addRow(QString(), grpAccess);
    FieldsLayout()->addLayout(form);

    connect(txtUserID, &QLineEdit::editingFinished, this, [this] {
        if (m_record)
            m_record->SetUserName(txtUserID->text());
    });
    // Qt emits activated and clicked for user actions, not for setCurrentIndex or setChecked.
    // Filling the form therefore does not run these handlers, and ShowRecord has to call the group
    // handlers itself.
    connect(cboEmployees, &QComboBox::activated, this, &TfrmUserRec::cboEmployeesChange);
    connect(btnAdministrator, &QRadioButton::clicked, this, &TfrmUserRec::btnAdministratorClick);
    connect(btnManager, &QRadioButton::clicked, this, &TfrmUserRec::btnOtherGroupClick);
    connect(btnEmployee, &QRadioButton::clicked, this, &TfrmUserRec::btnOtherGroupClick);

    FinishCreate();
}

TfrmUserRec::~TfrmUserRec()
{
    RunFormDestroy();
}

void TfrmUserRec::FormCreate()
{
    ApplyFormFonts(this);
    // The placeholder goes in at row 0 after the fill, so employees start at row 1. Its data is 0,
    // which cboEmployeesChange stores as "no employee"; Validate and btnAdministratorClick also
    // count on this row.
    FillEmployeeList(*cboEmployees, CurrentEmployees, false, 0, false);
    cboEmployees->insertItem(0, QStringLiteral("<No Employee Name Assigned>"), QVariant::fromValue<qint32>(0));
    cboEmployees->setCurrentIndex(0);
}

TSQLRecClass *TfrmUserRec::Record() const { return m_record; }
bool TfrmUserRec::IsNewRecord() const { return m_record && m_record->UserID == 0; }

QString TfrmUserRec::CaptionFor(bool isNew) const
{
    return isNew ? QStringLiteral("New Daysaway User") : QStringLiteral("Edit Daysaway User");
}

QString TfrmUserRec::ModifiedText() const
{
    return QStringLiteral("This Daysaway User record has been modified.  Do you want to save your changes?");
}

QWidget *TfrmUserRec::FirstField() const { return txtUserID; }

void TfrmUserRec::ShowRecord()
{
    if (m_record->UserID == 0) {
        // a new user starts as a manager, and that alone is no change to save
        m_record->SetUserAccess(Manager);
        m_record->SetModified(false);
    }
    txtUserID->setText(m_record->UserName());
    // Read before the group handlers run, because they write the checked group back through
    // StoreAccess.
    const QString access = m_record->UserAccess();
    if (access == Administrator) {
        btnAdministrator->setChecked(true);
        btnAdministratorClick();
    } else {
        (access == Manager ? btnManager : btnEmployee)->setChecked(true);
        btnOtherGroupClick();
    }
    // By id: two employees may share a name.
    cboEmployees->setCurrentIndex(m_record->EmpID() < 1 ? 0 : cboEmployees->IndexOfData(m_record->EmpID()));
    // Later clicks leave this untouched, so Validate can still tell that the user came in as an
    // administrator.
    WasAdministrator = access == Administrator;
}

void TfrmUserRec::StoreAccess()
{
    if (!m_record)
        return;
    if (btnAdministrator->isChecked())
        m_record->SetUserAccess(Administrator);
    else if (btnManager->isChecked())
        m_record->SetUserAccess(Manager);
    else if (btnEmployee->isChecked())
        m_record->SetUserAccess(Employee);
}

// The combo box moves to row 0 without emitting activated, so cboEmployeesChange does not run and
// EmpID stays. ShowRecord selects the employee after calling this, so an administrator with a
// linked employee shows that name in the disabled list.
void TfrmUserRec::btnAdministratorClick()
{
    // An administrator sees everybody: no employee of his own is needed. The record keeps its EmpID.
    cboEmployees->setCurrentIndex(0);
    cboEmployees->setEnabled(false);
    StoreAccess();
}

void TfrmUserRec::btnOtherGroupClick()
{
    cboEmployees->setEnabled(true);
    StoreAccess();
}

void TfrmUserRec::cboEmployeesChange(int index)
{
    // Index -1 means no row and has no item data to store.
    if (m_record && index >= 0)
        m_record->SetEmpID(cboEmployees->GetItemData(index));
}

// Catches a name whose editingFinished has not fired yet. The employee is left out on purpose: for
// an administrator the list may stand at row 0, and copying that would wipe the EmpID the record
// keeps.
void TfrmUserRec::StoreEdits()
{
    if (!m_record)
        return;
    m_record->SetUserName(txtUserID->text());
    StoreAccess();
}

// Stops at the first failed check, tells the user and puts the focus on the field concerned. A
// User ID of spaces alone counts as missing.
bool TfrmUserRec::Validate()
{
    if (txtUserID->text().trimmed().isEmpty()) {
        AppMessageDlg(QStringLiteral("Required field"),
                      QStringLiteral("Please assign a User ID to this ") + Product + QStringLiteral(" User."),
                      mtInformation, mbOK);
        txtUserID->setFocus();
        return false;
    }
    // Administrators need no employee, and staying in or joining the group cannot lower the count,
    // so the two checks below do not apply.
    if (btnAdministrator->isChecked())
        return true;
    // With AdminCount 1, changing that administrator to Manager is refused; with 2 it goes on to
    // the employee check. A new user never stops here, as ShowRecord starts him as a manager.
    if (WasAdministrator && AdminCount == 1) {
        AppMessageDlg(QStringLiteral("Administrator user required"),
                      QStringLiteral("This ") + Product + QStringLiteral(" User cannot be changed from the ")
                          + QStringLiteral(" Administrator Access Group at this time.  You must have at")
                          + QStringLiteral(" least 1 Administrator user."),
                      mtInformation, mbOK);
        btnAdministrator->setFocus();
        return false;
    }
    // Refuses both row 0, the placeholder, and -1, no selection.
    if (cboEmployees->currentIndex() <= 0) {
        AppMessageDlg(QStringLiteral("Required field"),
                      QStringLiteral("This ") + Product + QStringLiteral(" User must be assigned an Employee Name in")
                          + QStringLiteral(" order to access information correctly as ")
                          + (btnManager->isChecked() ? QStringLiteral("a Manager") : QStringLiteral("an Employee"))
                          + QStringLiteral("."),
                      mtInformation, mbOK);
        cboEmployees->setFocus();
        return false;
    }
    return true;
}

bool TfrmUserRec::SaveRecord()
{
    return SaveCatching<EDupUserNameError>(QStringLiteral("Duplicate User record"),
                                           [this] { return m_record->Save(CurrentUserName); });
}
