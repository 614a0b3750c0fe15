#pragma once

#include "companions/Delatch/DelatchRun.h"
#include "forms/FormBase.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class TDaysawayDataMod;

// The program's names for the settings and the system (no display name, which the window system would
// append to the window's title).
void SetDelatchNames();

// The lock-clearing program's one window: three steps shown as labels, the arrow beside the step
// that runs, a progress bar, and the buttons to run and to close. It holds a presence slot from its
// first activation until it closes.
class TfrmDelatchs : public TForm {
    Q_OBJECT
public:
    explicit TfrmDelatchs(TDaysawayDataMod &dataMod, QWidget *parent = nullptr);
    ~TfrmDelatchs() override;

    // Handlers, public so tests drive them.
    void cmdDelatchsClick();
    void cmdCancelClick();

    TDelatchRun &Run() { return m_run; }
    // The step label the arrow stands beside; nullptr while it is hidden.
    QLabel *ArrowStep() const;

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void FormDestroy() override;

private:
    void ShowStep(QLabel *label);
    void StepProgress();

    TDaysawayDataMod &m_dataMod;
    TDelatchRun m_run;
    QLabel *m_arrowStep = nullptr;

    QGridLayout *m_steps = nullptr;
    QLabel *lblAccess = nullptr;
    QLabel *lblLocked = nullptr;
    QLabel *lblNextID = nullptr;
    QLabel *imgArrow = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *cmdDelatchs = nullptr;
    QPushButton *cmdCancel = nullptr;
};
