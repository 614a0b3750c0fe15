#pragma once

#include <QString>

#include "windows/FormBase.h"

class QLabel;

// How users reach support: settings of the installation (section Initialization: "SupportEmail",
// "SupportFax", "SupportVoiceMail"), machine scope first, with built-in defaults.
QString SupportEmailAddress();
QString SupportFaxNumber();
QString SupportVoiceMailNumber();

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
