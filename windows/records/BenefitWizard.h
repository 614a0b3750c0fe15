#pragma once

#include <QList>

#include <functional>

#include "forms/FormBase.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QWidget;
class TBenefitDetailRecClass;
class TBenefitRecClass;
class TNumEdit;
class TQMComboBox;
class TQMHeaderControl;
class TReasonRecClass;
class TStringAlignGrid;

// The benefit-policy wizard: the leave reason, the policy's name and rules, one page per rate band and a
// summary; only Finish saves. What the user types (at least so long, up to so long, so many hours per
// year or for the whole period) becomes bands keyed by months of service, and the typed form is kept
// beside the computed one so the pages show it again.
class TfrmBenefitWizard : public TForm {
    Q_OBJECT
public:
    explicit TfrmBenefitWizard(QWidget *owner = nullptr);
    ~TfrmBenefitWizard() override;

    // "up to" at or past this many months ends the policy with an open band.
    static constexpr int OpenEndMonths = 960;

    // The policy to create or change, loaded and locked by the opener, who unlocks and frees it after.
    void SetPolicy(TBenefitRecClass *policy);

    int PageIndex() const { return m_page; }
    int BandIndex() const { return m_bandIndex; }

    // The reason dialog for "New Reason": shows the reason and returns the dialog's result. The
    // reason dialog by default; tests may put in their own, and without one "New Reason" is not offered.
    static std::function<int(TForm *owner, TReasonRecClass &reason)> ReasonDialog;

    // Handlers.
    void cboBenefitClick(int index);
    void cboBenefitDropDown();
    void spdReasonClick();
    void cmdNextClick();
    void cmdBackClick();
    void cmdExampleClick();
    void txtPolicyNameExit();
    void BasisClick();
    void chkMaxClick();
    void txtCarryOverChange();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormDestroy() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *BuildReasonPage();
    QWidget *BuildPolicyPage();
    QWidget *BuildRulesPage();
    QWidget *BuildSummaryPage();
    // Cancel, Examples, Back and Next.
    QBoxLayout *BuildButtonRow();
    void ConnectControls();
    void GoToPolicyPage(bool focusName);
    void GoToBandPage();
    // Reads page 2 into the current band; true when the page may be left forward.
    bool ReadBand();
    // On to the band after the current one (the stored one, or a new open-ended band), starting where the
    // current one ends, and shows it.
    void StepToNextBand();
    void ShowBand();
    void FillSummary();
    void ShowPage(int page);
    void SetNextCaption(bool finish);
    void Finish();
    void SelectReason(int reasonID);
    void UpdateCaptionForReason();
    double NumberOf(const TNumEdit *edit) const;
    void ArrangeSummaryColumns();
    // Widens the summary's sections to their headings and the widest texts their cells can hold.
    void FitSummarySections();

    TBenefitRecClass *m_policy = nullptr;
    QList<int> m_leastWidths;
    TBenefitDetailRecClass *m_band = nullptr;
    int m_page = 0;
    int m_bandIndex = 0;
    bool m_reasonByCaller = false;

    QStackedWidget *m_pages = nullptr;
    TQMComboBox *m_reasons = nullptr;
    QToolButton *m_newReason = nullptr;
    QLineEdit *m_policyName = nullptr;
    QWidget *m_defaultPanel = nullptr;
    QCheckBox *m_default = nullptr;
    QRadioButton *m_calendar = nullptr;
    QRadioButton *m_anniversary = nullptr;
    QRadioButton *m_userYear = nullptr;
    QRadioButton *m_annually = nullptr;
    QRadioButton *m_monthly = nullptr;
    QWidget *m_rateIncreasePanel = nullptr;
    QRadioButton *m_empAnniversary = nullptr;
    QRadioButton *m_benefitYear = nullptr;
    TNumEdit *m_start = nullptr;
    QRadioButton *m_startYears = nullptr;
    QRadioButton *m_startMonths = nullptr;
    TNumEdit *m_end = nullptr;
    QRadioButton *m_endYears = nullptr;
    QRadioButton *m_endMonths = nullptr;
    TNumEdit *m_hours = nullptr;
    QRadioButton *m_yearHours = nullptr;
    QRadioButton *m_periodHours = nullptr;
    TNumEdit *m_carryOver = nullptr;
    QLabel *m_carryOverLabel = nullptr;
    QCheckBox *m_max = nullptr;
    TNumEdit *m_maxHours = nullptr;
    QLabel *m_maxHoursLabel = nullptr;
    TQMHeaderControl *m_header = nullptr;
    TStringAlignGrid *m_grid = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_example = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
};
