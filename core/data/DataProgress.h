#pragma once

#include <QString>

// What the data module needs of a progress display while it builds a new database: a caption, a
// range, a step and a way to take it down. The full progress window of backup and restore can stand
// behind it later; tests put a recorder behind it.
class TDataProgress {
public:
    virtual ~TDataProgress() = default;
    virtual void Begin(const QString &caption, int maximum) = 0; // shows the display at position 0
    virtual void StepIt() = 0;                                   // one step further, repainted at once
    virtual void Finish() = 0;                                   // takes the display down
};

// Shows nothing: the display when no windows are installed.
class TNoDataProgress : public TDataProgress {
public:
    void Begin(const QString &, int) override {}
    void StepIt() override {}
    void Finish() override {}
};
