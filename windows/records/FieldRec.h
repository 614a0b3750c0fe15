#pragma once

#include "windows/records/RecEdit.h"

class QCheckBox;
class QLineEdit;
class TUserFieldRecClass;

// The custom employee data item dialog: its description and active flag.
class TfrmFieldRec : public TfrmRecEdit {
    Q_OBJECT
public:
    explicit TfrmFieldRec(QWidget *owner = nullptr);
    ~TfrmFieldRec() override;

    // The description column keeps this many characters.
    static constexpr int MaxDescLength = 30;

    void SetRecord(TUserFieldRecClass *record) { m_record = record; }

    QLineEdit *txtFieldName = nullptr;
    QCheckBox *chkActive = nullptr;

protected:
    TSQLRecClass *Record() const override;
    bool IsNewRecord() const override;
    QString CaptionFor(bool isNew) const override;
    void ShowRecord() override;
    void StoreEdits() override;
    bool SaveRecord() override;
    QString ModifiedText() const override;
    QWidget *FirstField() const override;

    void FormCreate() override;

private:
    TUserFieldRecClass *m_record = nullptr;
};
