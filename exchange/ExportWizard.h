#pragma once

#include "exchange/ExportData.h"
#include "exchange/WizardBase.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QToolButton;
class TDateEdit;
class TQMCheckListBox;

// The modal "Data Export Wizard": what to export, which elements, which records, which format and file,
// and a summary; its last page writes the transfer file and has the chosen plug-in turn it into the file.
class TfrmExport : public TWizardBase {
    Q_OBJECT
public:
    explicit TfrmExport(QWidget *owner = nullptr, const QString &transferFolder = PluginFolder());
    ~TfrmExport() override;

    TQMCheckListBox *lstDataElements = nullptr;
    QWidget *pnlDaysaway = nullptr;
    QWidget *pnlBenefits = nullptr;
    TDateEdit *txtStartDate = nullptr;
    TDateEdit *txtEndDate = nullptr;
    TDateEdit *txtAsOfDate = nullptr;
    QRadioButton *btnAll = nullptr;
    QRadioButton *btnSelect = nullptr;
    QCheckBox *chkReasons = nullptr;
    QLineEdit *txtExportFile = nullptr;
    QPushButton *spdBrowse = nullptr;

    TDate StartDate = 0;
    TDate EndDate = 0;
    TDate AsOfDate = 0;
    QList<TExportFieldClass> Elements;

    void cboInfoTypeClick();
    void cboFileTypeClick() override;
    void LoadDataElements();
    void lstDataElementsDblClick(int row);
    void btnRangeClick();
    void spdDateClick(TDateEdit *box);
    void spdBrowseClick();
    void txtDateExit(TDateEdit *box);
    QString BuildSummary() const override;
    void RunExport();

    int ExportType() const;
    // The wizard's choices as the builders take them.
    TExportSettings Settings() const;

protected:
    void RunWizard() override { RunExport(); }
    QString RunCaption() const override;
    bool LeavePageForward(int page) override;
    // Employee and department data have no record page: Next and Back pass over page 3.
    int PageAfter(int page) const override;
    int PageBefore(int page) const override;
    void FormCreate() override;
    void FormActivate() override;
    void FormDestroy() override;
    // Room for the largest page: the wizard opens on its short welcome page, and the later pages hold
    // several rows of fields.
    QSize FirstSize() const;

private:
    bool SkipsRecordPage() const;
    // Checks a range or as-of box on Next: a missing or unreadable date is refused.
    bool CheckDateBox(TDateEdit *box, const QString &missingText);
    void ReportDateError(TDateEdit *box, const QString &message, bool missing);

    QList<QWidget *> m_rangeControls; // the range boxes with their labels and calendar buttons
};
