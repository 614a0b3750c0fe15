#pragma once

#include <QBoxLayout>
#include <QString>

#include "core/AppMessage.h"
#include "core/records/RecErrors.h"
#include "forms/FormBase.h"

class QPushButton;
class QWidget;
class TSQLRecClass;

// The shape of the small dialogs that edit one record for a list window: the opener loads and locks the
// record and hands it over; the dialog shows its values, writes each control's value into it, and saves
// it on OK or when the user agrees to save on closing. It never loads, locks, unlocks or frees it.
class TfrmRecEdit : public TForm {
    Q_OBJECT
public:
    TfrmRecEdit(QWidget *owner, int helpContext);
    ~TfrmRecEdit() override;

    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;

    void cmdOKClick();
    void cmdHelpClick();

protected:
    // The record the opener handed over; nullptr before that.
    virtual TSQLRecClass *Record() const = 0;
    virtual bool IsNewRecord() const = 0;
    virtual QString CaptionFor(bool isNew) const = 0;
    // Copies the record's values into the controls.
    virtual void ShowRecord() = 0;
    // Writes what the text fields hold into the record, as leaving them does.
    virtual void StoreEdits() {}
    // The dialog's own checks before the save; false after its message and with the focus on the field.
    virtual bool Validate() { return true; }
    // The record's save for the current user, with the duplicate-name message; false keeps the dialog open.
    virtual bool SaveRecord() = 0;
    virtual QString ModifiedText() const = 0;
    virtual QWidget *FirstField() const = 0;

    // Saves through `save`; the record's duplicate exception E is shown under `title`. Either failure puts
    // the focus on the first field.
    template <typename E, typename Save> bool SaveCatching(const QString &title, Save save)
    {
        try {
            if (save())
                return true;
        } catch (const E &error) {
            ShowDuplicate(title, error.Message());
        }
        FocusFirstField();
        return false;
    }
    void ShowDuplicate(const QString &title, const QString &text);
    void FocusFirstField();

    void FormActivate() override;
    bool FormCloseQuery() override;

    // The fields above the OK, Cancel and Help row.
    QBoxLayout *FieldsLayout() const { return m_fields; }

private:
    bool ValidateAndSave();
    void ArrangeTabOrder();
    // Widens the text boxes whose text would not show whole.
    void FitTextBoxes();

    QBoxLayout *m_fields = nullptr;
};
