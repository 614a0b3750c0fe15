#pragma once

#include <QString>

#include "forms/FormBase.h"

class QLabel;

// The problem-report window, shown modally from the main window.
class TfrmBugs : public TForm {
    Q_OBJECT
public:
    explicit TfrmBugs(QWidget *owner = nullptr);
    ~TfrmBugs() override;

    // A click on the address: the user's mail program starts a new message to it.
    void lblEmailClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_email = nullptr;
};
