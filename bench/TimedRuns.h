#pragma once

// Wall and CPU time of one piece of work, and the median of several, for the benchmarks that time a
// program's run and its floor in turns. The CPU time is this process's and that of the child processes
// it waited for meanwhile (a shell run as a floor).
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <sys/resource.h>

struct TimedRun {
    double WallMs = 0;
    double CpuMs = 0;
};

inline double CpuMsSoFar()
{
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

template <typename Work>
TimedRun TimeRun(Work &&work)
{
    QElapsedTimer wall;
    const double cpu = CpuMsSoFar();
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, CpuMsSoFar() - cpu};
}

inline double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The medians of the runs of one side.
struct TimedSide {
    QList<double> Wall, Cpu;
    void Add(const TimedRun &run)
    {
        Wall << run.WallMs;
        Cpu << run.CpuMs;
    }
    double MedianWall() const { return Median(Wall); }
    double MedianCpu() const { return Median(Cpu); }
};

// The peak resident memory of this process so far, in MB.
inline double PeakResidentMb()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return double(self.ru_maxrss) / 1024.0;
}
