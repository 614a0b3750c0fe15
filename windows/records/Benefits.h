#pragma once

#include "core/records/TBenefit.h"
#include "windows/records/EditableList.h"

// The list of benefit policies. A benefit's default policy is never deleted: every benefit keeps at least
// one policy, and only taking the benefit off its reason removes them all.
class TfrmBenefits : public TfrmEditableList {
    Q_OBJECT
public:
    explicit TfrmBenefits(QWidget *owner = nullptr);
    ~TfrmBenefits() override;

    // Equal benefits are ordered by policy name; other columns as every list does.
    static int ComparePolicies(TStringAlignGrid *grid, int col, int row1, int row2);

protected:
    TSQLRecClass &Record() override { return m_record; }
    int RecordID() const override { return m_record.PolicyID; }
    void SetRecordID(int id) override { m_record.PolicyID = id; }
    void LoadRecord() override;
    void LoadForDelete() override;
    int RunEditWindow() override;
    bool FillGrid() override;
    QString MissingTitle() const override;
    QString MissingText() const override;
    bool RefreshAfterDeleteError() const override { return true; }
    bool MayDelete(int row, bool block) override;
    QChar RestoreKind() const override { return u'P'; }
    QString PrintKey() const override { return QStringLiteral("BenefitList"); }
    int HelpContext() const override { return 150; }
    void resizeEvent(QResizeEvent *event) override;

private:
    // A header too narrow for all six columns as designed takes the difference off the first.
    void FitHeader();

    TBenefitRecClass m_record;
};
