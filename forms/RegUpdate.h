#pragma once

#include "forms/FormBase.h"

class QLabel;

// The warning shown at start-up when the network settings are unsafe for shared data files.
class TfrmRegUpdate : public TForm {
    Q_OBJECT
public:
    explicit TfrmRegUpdate(QWidget *parent = nullptr);
    ~TfrmRegUpdate() override;

    // Opens the download page, as a click on Label4 does.
    void Label4Click();

    // Shows the warning modally over no window.
    static void ShowModal();

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label4 = nullptr;
};
