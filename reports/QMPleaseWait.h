#pragma once

#include "forms/FormBase.h"

class QLabel;

// The please-wait window while a report file is written.
class TfrmWait : public TForm {
    Q_OBJECT
public:
    explicit TfrmWait(QWidget *parent = nullptr);
    QLabel *lblWaitMsg = nullptr;
};
