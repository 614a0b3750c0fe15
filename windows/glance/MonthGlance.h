#pragma once

#include <QPointer>

#include "core/records/MonthGrid.h"
#include "forms/FormBase.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TStringAlignGrid;

// The month at a glance: one month as a calendar of weeks in which every day lists the leave of all
// employees the user may see and the global entries, each line in its reason's colour. The user steps
// through months, chooses how the seven columns share the width, and prints or previews the view as the
// report "Glance". Grid row r - 1 holds week row r of the month grid; the header row names the days.
class TfrmMonthGlance : public TForm {
    Q_OBJECT
public:
    explicit TfrmMonthGlance(QWidget *owner = nullptr);
    ~TfrmMonthGlance() override;

    // The month to open on (the date's year and month); called before the window is shown.
    void SetMonth(TDate date);
    int ShownYear() const;
    int ShownMonth() const;
    TGlanceColumnMode ColumnMode() const;
    const TMonthGrid &MonthGrid() const { return m_grid; }

    // Controls, named as the window's parts.
    QToolButton *spdBack = nullptr;
    QToolButton *spdNext = nullptr;
    QComboBox *cboMonth = nullptr;
    QSpinBox *spnYear = nullptr;
    QRadioButton *btnEven = nullptr;
    QRadioButton *btnWeekend = nullptr;
    QRadioButton *btnCustom = nullptr;
    TStringAlignGrid *grdCalendar = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdPreview = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdHelp = nullptr;

    // The handlers, callable by tests as the buttons call them.
    void StepMonth(int delta);          // -1 back, +1 next; stops at January 1900 and December 9999
    void btnEvenColsClick();
    void btnShrinkWeekendClick();
    void btnCustomClick();
    void cmdPrintClick(bool preview);
    void cmdHelpClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormDestroy() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildAndLoad();
    void ShowGrid();
    void FitRowHeights();
    void ApplyColumnMode();
    void SetWidths(const std::function<std::array<int, 7>(int)> &widthsFor);
    void RestorePlacement();
    void RestoreColumnMode();
    void SavePreferences();
    void UpdateStepButtons();
    void DrawCell(int col, int row, QPainter *painter, const QRect &rect);
    int LineHeight() const;

    TMonthGrid m_grid;
    bool m_loaded = false;
    bool m_widthLock = false;
    bool m_settingMonth = false;
};

// Opens the month at a glance on the month of `date`, modally, owned by `owner`.
void ShowMonthGlance(QWidget *owner, TDate date);
