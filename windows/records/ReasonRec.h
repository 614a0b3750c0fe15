#pragma once

#include "windows/records/RecEdit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class TReasonRecClass;

// The leave-reason dialog. The policy wizard opens it for a new benefit reason with the policy check box
// disabled; a description is then required before the save.
class TfrmReasonRec : public TfrmRecEdit {
    Q_OBJECT
public:
    explicit TfrmReasonRec(QWidget *owner = nullptr);
    ~TfrmReasonRec() override;

    void SetRecord(TReasonRecClass *record) { m_record = record; }

    QLineEdit *txtReason = nullptr;
    QCheckBox *chkActive = nullptr;
    QCheckBox *chkPolicy = nullptr;
    QComboBox *cboColorBox = nullptr;
    QToolButton *spdDefault = nullptr;
    QCheckBox *chkRestricted = nullptr;

    // The colour box's line for a stored colour, added as a custom line when the box has none.
    int ColorIndex(qint32 color);
    qint32 SelectedColor() const;

    void cboColorBoxChange(int index);
    void spdDefaultClick();

protected:
    TSQLRecClass *Record() const override;
    bool IsNewRecord() const override;
    QString CaptionFor(bool isNew) const override;
    void ShowRecord() override;
    void StoreEdits() override;
    bool Validate() override;
    bool SaveRecord() override;
    QString ModifiedText() const override;
    QWidget *FirstField() const override;

    void FormCreate() override;

private:
    void ShowDescriptionColor(qint32 color);

    TReasonRecClass *m_record = nullptr;
    bool m_showing = false;
};
