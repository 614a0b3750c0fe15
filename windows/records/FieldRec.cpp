/*
 * Edits the description and active flag of one custom data item. The record belongs to the caller:
 * ShowRecord copies it into the controls, the signal handlers write changes back as they happen,
 * and StoreEdits picks up the text once more before SaveRecord writes the record under the current
 * user's name.
 */
#include "windows/records/FieldRec.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/AppGlobals.h"
#include "core/records/TUserField.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/TextLimit.h"

namespace {
const QString DesignCaption = QStringLiteral("Custom Employee Data Item");
} // namespace

TfrmFieldRec::TfrmFieldRec(QWidget *owner)
    : TfrmRecEdit(owner, 320)
{
    setWindowTitle(DesignCaption);
    txtFieldName = new QLineEdit(this);
    txtFieldName->setObjectName(QStringLiteral("txtFieldName"));
    // no longer than the column keeps, so what is typed is what is stored
    SetTextLimit(txtFieldName, MaxDescLength);
    chkActive = new QCheckBox(QStringLiteral("Data Item is Active"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Description"), txtFieldName);
    form->addRow(QString(), chkActive);
    FieldsLayout()->addLayout(form);

    // editingFinished comes when the field loses focus or Enter is pressed, not at each keystroke;
    // until then the record holds the old text.
    connect(txtFieldName, &QLineEdit::editingFinished, this, [this] {
        if (m_record)
            m_record->SetFieldDesc(txtFieldName->text());
    });
    // clicked is emitted for the user's clicks but not for setChecked, so ShowRecord can set the
    // box without writing to the record.
    connect(chkActive, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_record)
            m_record->SetActiveFlag(checked);
    });

    FinishCreate();
}

TfrmFieldRec::~TfrmFieldRec()
{
    RunFormDestroy();
}

void TfrmFieldRec::FormCreate()
{
    ApplyFormFonts(this);
}

TSQLRecClass *TfrmFieldRec::Record() const { return m_record; }
// A FieldID of 0 marks an item not stored yet; with no record set the answer is false.
bool TfrmFieldRec::IsNewRecord() const { return m_record && m_record->FieldID == 0; }

QString TfrmFieldRec::CaptionFor(bool isNew) const
{
    return (isNew ? QStringLiteral("New ") : QStringLiteral("Edit ")) + DesignCaption;
}

QString TfrmFieldRec::ModifiedText() const
{
    return QStringLiteral("This Custom Employee Data Item record has been modified. Do you want to save your changes?");
}

QWidget *TfrmFieldRec::FirstField() const { return txtFieldName; }

void TfrmFieldRec::ShowRecord()
{
    txtFieldName->setText(m_record->FieldDesc());
    chkActive->setChecked(m_record->ActiveFlag());
}

void TfrmFieldRec::StoreEdits()
{
    // Catches text typed since the last editingFinished, as when the field still has the focus.
    if (m_record)
        m_record->SetFieldDesc(txtFieldName->text());
}

bool TfrmFieldRec::SaveRecord()
{
    return SaveCatching<EDupFieldNameError>(QStringLiteral("Duplicate record error"),
                                            [this] { return m_record->Save(CurrentUserName); });
}
