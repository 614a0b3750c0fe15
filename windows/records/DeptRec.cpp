/*
 * Edits one department through m_record. ShowRecord copies the record into the controls, and user
 * edits go back through the signal handlers, field by field. StoreEdits copies the two texts once
 * more, and SaveRecord writes the record out. The handlers tolerate a null m_record, whereas
 * ShowRecord and SaveRecord need one to be set.
 */
#include "windows/records/DeptRec.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/AppGlobals.h"
#include "core/records/TDept.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/TextLimit.h"

namespace {
// The employee filler's filter for those without an end date.
constexpr int CurrentEmployees = 1;
} // namespace

TfrmDeptRec::TfrmDeptRec(QWidget *owner)
    : TfrmRecEdit(owner, 220)
{
    setWindowTitle(QStringLiteral("Edit Department"));
    txtDeptName = new QLineEdit(this);
    txtDeptName->setObjectName(QStringLiteral("txtDeptName"));
    SetTextLimit(txtDeptName, 50);
    txtDeptCode = new QLineEdit(this);
    txtDeptCode->setObjectName(QStringLiteral("txtDeptCode"));
    SetTextLimit(txtDeptCode, 15);
    chkActive = new QCheckBox(QStringLiteral(" Department is Active"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    cboManagers = new TQMComboBox(this);
    cboManagers->setObjectName(QStringLiteral("cboManagers"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), txtDeptName);
    form->addRow(QStringLiteral("Dept ID"), txtDeptCode);
    form->addRow(QString(), chkActive);
    form->addRow(QStringLiteral("Manager"), cboManagers);
    FieldsLayout()->addLayout(form);

    // editingFinished comes on Return or loss of focus, not on each keystroke, so the record can
    // lag behind the text while the user types.
    connect(txtDeptName, &QLineEdit::editingFinished, this, [this] {
        if (m_record)
            m_record->SetDeptName(txtDeptName->text());
    });
    connect(txtDeptCode, &QLineEdit::editingFinished, this, [this] {
        if (m_record)
            m_record->SetDeptCode(txtDeptCode->text());
    });
    // clicked, unlike toggled, is not emitted by setChecked, so ShowRecord does not write back to
    // the record.
    connect(chkActive, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_record)
            m_record->SetActiveFlag(checked);
    });
    // activated fires only on a user's choice. The setCurrentIndex call in ShowRecord therefore
    // leaves the stored manager alone, even when it selects nothing.
    connect(cboManagers, &QComboBox::activated, this, &TfrmDeptRec::cboManagersChange);

    FinishCreate();
}

TfrmDeptRec::~TfrmDeptRec()
{
    // Called here because FormDestroy is virtual: from a base destructor the call would no longer
    // reach this class's version.
    RunFormDestroy();
}

void TfrmDeptRec::FormCreate()
{
    ApplyFormFonts(this);
    FillEmployeeList(*cboManagers, CurrentEmployees, false, 0, false);
    // Inserted after the fill so that it lands at index 0, the row ShowRecord selects for ids
    // below 1. Choosing it stores its data, 0, as the manager id.
    cboManagers->insertItem(0, QStringLiteral("<No Manager>"), QVariant::fromValue<qint32>(0));
}

void TfrmDeptRec::FormDestroy()
{
    cboManagers->clear();
}

TSQLRecClass *TfrmDeptRec::Record() const { return m_record; }
bool TfrmDeptRec::IsNewRecord() const { return m_record && m_record->DeptID == 0; }

QString TfrmDeptRec::CaptionFor(bool isNew) const
{
    return isNew ? QStringLiteral("New Department") : QStringLiteral("Edit Department");
}

QString TfrmDeptRec::ModifiedText() const
{
    return QStringLiteral("This Department record has been modified. Do you want to save your changes?");
}

QWidget *TfrmDeptRec::FirstField() const { return txtDeptName; }

void TfrmDeptRec::ShowRecord()
{
    txtDeptName->setText(m_record->DeptName());
    txtDeptCode->setText(m_record->DeptCode());
    chkActive->setChecked(m_record->ActiveFlag());
    // By id: two employees may share a name. A manager who is no longer a current employee selects
    // nothing, and the stored manager stays unless the user picks another.
    cboManagers->setCurrentIndex(m_record->ManagerID() < 1 ? 0 : cboManagers->IndexOfData(m_record->ManagerID()));
}

void TfrmDeptRec::cboManagersChange(int index)
{
    // The row's data is the employee id, which is what gets stored, not the index. A negative
    // index means no row and changes nothing.
    if (m_record && index >= 0)
        m_record->SetManagerID(cboManagers->GetItemData(index));
}

void TfrmDeptRec::StoreEdits()
{
    if (!m_record)
        return;
    // A save can start while the cursor is still in a text field, before editingFinished has
    // fired, so both texts are read again. The check box and the combo write to the record at once
    // and need no such step.
    m_record->SetDeptName(txtDeptName->text());
    m_record->SetDeptCode(txtDeptCode->text());
}

bool TfrmDeptRec::SaveRecord()
{
    // The save is passed as a callback so that SaveCatching can run it and deal with
    // EDupDeptNameError under the given title.
    return SaveCatching<EDupDeptNameError>(QStringLiteral("Duplicate record error"),
                                           [this] { return m_record->Save(CurrentUserName); });
}
