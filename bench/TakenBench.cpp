// Times the leave-taken report (detail, by department, with opening and closing balances) and the
// reason-balances report (every reason, by department) for every employee over a year of entries, each
// written to a PDF file, next to a same-run baseline on the same data: the balance sweep of the balances
// panel (every employee's balance for every reason as of one date). Prints the times and each report's
// ratio to the sweep; the goal is a report that costs at most twice the sweep.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

#include "bench/BenchData.h"
#include "core/AppGlobals.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/FileRenderers.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

namespace {
constexpr int DeptCount = 10;
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    TDaysawayDataMod &dm = fixture.DataMod();
    UserYearMonth = 7;
    UserYearDay = 1;
    OrganizationName = QStringLiteral("Benchmark Organisation");
    const QList<AccrualEmployee> employees = BuildBenchData(dm);

    // The bench data has no departments: ten of them, the employees dealt out in turn.
    TIDStringList depts;
    db::Query insert(dm.DaysawayDB);
    insert.AddLine(QStringLiteral("insert into Dept (DeptID, DeptName, ActiveFlag) values (:D, :N, 1)"));
    for (int d = 1; d <= DeptCount; ++d) {
        const QString name = QStringLiteral("Department %1").arg(d, 2, 10, QLatin1Char('0'));
        BenchExec(insert, {{"D", d}, {"N", name}});
        depts.Add(name, d);
    }
    db::Query assign(dm.DaysawayDB);
    assign.AddLine(QStringLiteral("update Employee set DeptID = (EmpID % :N) + 1"));
    BenchExec(assign, {{"N", DeptCount}});

    const TDate start = EncodeDate(2019, 1, 1), end = EncodeDate(2019, 12, 31);
    MessageRecorder messages; // leavers' expired accruals are answered, not waited on

    // Baseline: the balances panel's sweep as of the period end.
    double checksum = 0;
    const auto sweep = [&] {
        for (const AccrualEmployee &emp : employees) {
            db::ReadScope scope(dm.DaysawayDB);
            LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
            TAccrualEngine engine(emp);
            for (int r = 1; r <= BenchReasonCount; ++r) {
                try {
                    const float accrued = engine.CalcAccrual(r, false, end);
                    const TBenefitYear year = engine.BenefitYear(r, end);
                    checksum += accrued - engine.GetHoursTaken(r, year.Start, year.End);
                } catch (const ERecError &) {
                }
            }
            scope.End();
        }
    };
    sweep(); // warm both paths once
    QElapsedTimer timer;
    timer.start();
    sweep();
    const qint64 sweepNs = timer.nsecsElapsed();

    const auto setJob = [&](TfrmDAReport &host) {
        host.Job.ReportKey = QStringLiteral("Daysaway");
        host.Job.Detail = true;
        host.Job.ByEmployee = false;
        host.Job.IncludeBalances = true;
        host.Job.StartDate = start;
        host.Job.EndDate = end;
        host.SetSelectedItems(&depts);
    };
    QTemporaryDir dir;
    // Writes a report to PDF twice (the first run warms the fonts and statements) and times the second.
    struct TReportRun {
        qint64 Ns = 0;
        int Pages = 0;
        qint64 Bytes = 0;
    };
    const auto timeReport = [&](const std::function<void(TfrmDAReport &)> &job, const QString &name) {
        TReportRun run;
        const QString file = dir.filePath(name);
        for (int pass = 0; pass < 2; ++pass) {
            TfrmDAReport host;
            job(host);
            timer.restart();
            if (!host.Execute(TReportDestination::File, QStringLiteral("PDF"), file))
                return TReportRun{};
            run.Ns = timer.nsecsElapsed();
            run.Pages = host.Snapshot().PageCount();
        }
        run.Bytes = QFileInfo(file).size();
        return run;
    };
    const TReportRun taken = timeReport(setJob, QStringLiteral("taken.pdf"));
    const auto setBalancesJob = [&](TfrmDAReport &host) {
        host.Job.ReportKey = QStringLiteral("Balances");
        host.Job.ByEmployee = false;
        host.Job.IncludeAllReasons = true;
        host.Job.AsOfDate = end;
        host.SetSelectedItems(&depts);
    };
    const TReportRun balances = timeReport(setBalancesJob, QStringLiteral("balances.pdf"));
    if (taken.Pages == 0 || balances.Pages == 0) {
        out << "a report was not written\n";
        return 1;
    }

    // The parts of each report: the pages alone, and the file alone from the same pages.
    struct TParts {
        qint64 PagesNs = 0;
        qint64 FileNs = 0;
    };
    const auto timeParts = [&](const std::function<void(TfrmDAReport &)> &job) {
        TParts parts;
        TfrmDAReport host;
        job(host);
        timer.restart();
        host.Generate();
        parts.PagesNs = timer.nsecsElapsed();
        timer.restart();
        rpt::RenderPdf(host.Snapshot(), dir.filePath(QStringLiteral("again.pdf")));
        parts.FileNs = timer.nsecsElapsed();
        return parts;
    };
    const TParts takenParts = timeParts(setJob);
    const TParts balancesParts = timeParts(setBalancesJob);

    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 1); };
    const auto ratio = [&](qint64 ns) { return QString::number(double(ns) / double(std::max<qint64>(sweepNs, 1)), 'f', 2); };
    out << BenchEmployeeCount << " employees in " << DeptCount << " departments, " << BenchReasonCount
        << " reasons, entries of " << ToQDate(start).toString(Qt::ISODate) << " to " << ToQDate(end).toString(Qt::ISODate)
        << ":\n"
        << "  leave-taken report (detail, by department, balances) to PDF: " << ms(taken.Ns) << " ms, " << taken.Pages
        << " pages, " << taken.Bytes / 1024 << " KiB\n"
        << "  reason-balances report (every reason, by department) to PDF: " << ms(balances.Ns) << " ms, "
        << balances.Pages << " pages, " << balances.Bytes / 1024 << " KiB\n"
        << "  balance sweep (every employee and reason as of " << ToQDate(end).toString(Qt::ISODate)
        << "): " << ms(sweepNs) << " ms\n"
        << "  ratios to the sweep: leave taken " << ratio(taken.Ns) << ", reason balances " << ratio(balances.Ns)
        << " (goal: at most 2 each)\n"
        << "  of which, for the leave taken: the pages " << ms(takenParts.PagesNs) << " ms, the PDF file from them "
        << ms(takenParts.FileNs) << " ms\n"
        << "  of which, for the reason balances: the pages " << ms(balancesParts.PagesNs) << " ms, the PDF file from them "
        << ms(balancesParts.FileNs) << " ms\n"
        << "(" << messages.Count() << " accrual warnings answered; checksum " << checksum << ")\n";
    return 0;
}
