#pragma once

#include <functional>

#include "windows/FormBase.h"

class QLabel;
class QPushButton;

// The progress window while a report's pages are generated; Cancel aborts the report.
class TQMStatusForm : public TForm {
    Q_OBJECT
public:
    explicit TQMStatusForm(QWidget *parent = nullptr);

    QLabel *StatusLabel = nullptr;
    QPushButton *CancelButton = nullptr;
    std::function<void()> OnCancel;

    void SetStatus(const QString &text);
};
