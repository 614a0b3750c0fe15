#pragma once

#include <QElapsedTimer>
#include <functional>

// How a long run (an import, an export) shows it is alive; both may be empty.
struct TRunProgress {
    std::function<void(int maximum, int position)> SetProgress;
    std::function<void()> ProcessMessages;
    int IntervalMs = 100; // the least time between two steps passed on; 0 passes every step
};

// Passes a run's steps on to its progress often enough to look alive, and no more: a bar repainted and
// the events handled for every few records would cost more than the records themselves. The first and
// the last step always pass.
class TProgressPacer {
public:
    explicit TProgressPacer(const TRunProgress &progress) : m_progress(progress) {}

    void Step(int maximum, int position)
    {
        if (m_shown.isValid() && position < maximum && m_shown.elapsed() < m_progress.IntervalMs)
            return;
        m_shown.start();
        if (m_progress.SetProgress)
            m_progress.SetProgress(maximum, position);
        if (m_progress.ProcessMessages)
            m_progress.ProcessMessages();
    }

private:
    const TRunProgress &m_progress;
    QElapsedTimer m_shown;
};
