#pragma once

#include <functional>

#include "forms/FormBase.h"

class QEventLoop;
class QLabel;
class QPushButton;

// The progress window while a report's pages are generated; Cancel aborts the report. When the job needs
// the user to acknowledge something, the button turns into "Ok" and the job waits for it.
class TQMStatusForm : public TForm {
    Q_OBJECT
public:
    explicit TQMStatusForm(QWidget *parent = nullptr);
    ~TQMStatusForm() override;

    QLabel *StatusLabel = nullptr;
    QPushButton *CancelButton = nullptr;
    std::function<void()> OnCancel;

    void SetStatus(const QString &text);

    // Shows `text` (when given), turns the button into "Ok" and processes messages until the user
    // presses it; the button reads "Cancel" again afterwards. Returns QDialog::Accepted.
    int WaitForOk(const QString &text = {});
    bool Waiting() const { return m_waitLoop != nullptr; }

    // Esc acts as the button: it aborts the report, or ends the wait.
    void reject() override;

private:
    void ButtonClick();

    QEventLoop *m_waitLoop = nullptr;
};
