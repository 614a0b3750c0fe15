// Times opening the month at a glance (the month's query, the grid and the row heights) for 5,000
// employees and a month of their leave, next to a same-run baseline on the same file: the raw range query
// for the same rows through the SQLite library, every row stepped and its columns read. Prints both
// medians and their ratio; the goal is a window that opens in at most three times the raw query.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <sqlite3.h>

#include "bench/GlanceData.h"
#include "core/AppGlobals.h"
#include "core/records/MonthGrid.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "support/TestDatabase.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/glance/MonthGlance.h"

namespace {

constexpr int Employees = 5000;
constexpr int GlanceYear = 2024;
constexpr int GlanceMonth = 5;
constexpr int Runs = 9;

// The month's rows as the window asks for them, read straight through the SQLite library.
class RawRangeQuery {
public:
    explicit RawRangeQuery(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        const char *sql =
            "select T.WeekDate, CASE WHEN T.EmpID = 0 THEN '*Company*' ELSE E.LastName END as LastName,"
            " CASE WHEN T.EmpID = 0 THEN '' ELSE E.FirstName END as FirstName, R.Reason, R.DisplayColor"
            " from Daysaway T JOIN Reason R on (T.ReasonID = R.ReasonID)"
            " LEFT OUTER JOIN Employee E on (T.EmpID > 0 and E.EmpID = T.EmpID)"
            " where T.WeekDate between ?1 and ?2 and (T.EmpID = 0 or E.EmpID is not null)"
            " order by T.WeekDate, LastName, FirstName";
        sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr);
    }
    ~RawRangeQuery()
    {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    bool Valid() const { return m_statement != nullptr; }
    int Run(const QByteArray &first, const QByteArray &last, qint64 &checksum)
    {
        sqlite3_reset(m_statement);
        sqlite3_bind_text(m_statement, 1, first.constData(), int(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_statement, 2, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                checksum += sqlite3_column_bytes(m_statement, c) + (sqlite3_column_text(m_statement, c) ? 1 : 0);
            checksum += sqlite3_column_int(m_statement, 4);
            ++rows;
        }
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    SettingsSandbox settings; // the window's placement and widths go to a private place
    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    const int monthEntries = BuildGlanceOffice(fixture.DataMod(), Employees, GlanceYear, GlanceMonth);
    UserRights = urAllEntries;
    MessageRecorder messages;

    RawRangeQuery raw(fixture.DataFilePath());
    if (!raw.Valid()) {
        out << "the raw query could not be prepared\n";
        return 1;
    }
    const TDate first = EncodeDate(GlanceYear, GlanceMonth, 1);
    const QByteArray firstText = ToQDate(first).toString(Qt::ISODate).toLatin1();
    const QByteArray lastText = ToQDate(first + DaysInMonth(first) - 1).toString(Qt::ISODate).toLatin1();

    QElapsedTimer timer;
    QList<qint64> rawTimes, modelTimes, windowTimes;
    qint64 checksum = 0;
    int rawRows = 0, gridLines = 0, tallest = 0;
    for (int run = 0; run <= Runs; ++run) { // run 0 warms the caches and statements
        timer.start();
        rawRows = raw.Run(firstText, lastText, checksum);
        const qint64 rawNs = timer.nsecsElapsed();

        timer.restart();
        TMonthGrid grid;
        grid.Build(GlanceYear, GlanceMonth);
        grid.LoadEntries();
        const qint64 modelNs = timer.nsecsElapsed();

        timer.restart();
        {
            TfrmMonthGlance glance;
            glance.SetMonth(first);
            glance.show();
            glance.RunActivate(); // the month's query, the grid's cells and the row heights
            const qint64 windowNs = timer.nsecsElapsed();
            if (run > 0)
                windowTimes << windowNs;
            gridLines = 0;
            for (int row = 1; row <= TMonthGrid::WeekRows; ++row) {
                gridLines += glance.MonthGrid().EntryLines(row);
                tallest = std::max(tallest, glance.grdCalendar->rowHeight(row - 1));
            }
            glance.reject();
        }
        if (run > 0) {
            rawTimes << rawNs;
            modelTimes << modelNs;
        }
    }
    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 2); };
    const qint64 rawMedian = Median(rawTimes), windowMedian = Median(windowTimes);
    out << Employees << " employees, " << monthEntries << " entries in " << ToQDate(first).toString(QStringLiteral("MMMM yyyy"))
        << " (a year of entries in the file), medians of " << Runs << " runs:\n"
        << "  opening the month at a glance (query, grid, row heights): " << ms(windowMedian) << " ms\n"
        << "  raw range query through SQLite, " << rawRows << " rows stepped and read: " << ms(rawMedian) << " ms\n"
        << "  ratio: " << QString::number(double(windowMedian) / double(std::max<qint64>(rawMedian, 1)), 'f', 2)
        << " (goal: at most 3)\n"
        << "  of which the month grid alone (query and cells): " << ms(Median(modelTimes)) << " ms\n"
        << "(" << gridLines << " lines in the fullest cells of the weeks, tallest row " << tallest << " px; checksum "
        << checksum << ")\n";
    return 0;
}
