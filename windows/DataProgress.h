#pragma once

#include <QString>
#include <memory>

#include "core/data/DataProgress.h"

class QLabel;
class QProgressBar;
class QWidget;

// A plain modeless window with a bold caption and a bar.
class TPlainDataProgress : public TDataProgress {
public:
    explicit TPlainDataProgress(QWidget *owner = nullptr);
    ~TPlainDataProgress() override;

    void Begin(const QString &caption, int maximum) override;
    void StepIt() override;
    void Finish() override;

    QWidget *Window() const;
    int Position() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
