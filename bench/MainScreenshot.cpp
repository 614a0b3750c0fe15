// Writes a picture of the main window on a small made-up office: a month of one employee's leave with
// comments, a company-wide day, a crowded day and the anniversary in view, the balances filled and the
// day list showing a picked day. Run it on a real display (an X server); the first argument is the PNG,
// the second the window's placement: "first" (the size a first start gives), "max" (maximised) or a size
// such as "1024x700" (the default).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>

#include "bench/BenchData.h"
#include "bench/BenchWindow.h"
#include "core/AppGlobals.h"
#include "core/settings/AppSettings.h"
#include "core/settings/TPrefer.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "platform/db/Query.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "windows/main/CalendarCells.h"
#include "windows/main/CalendarGrid.h"
#include "windows/main/Main.h"

namespace {

constexpr int Chosen = 1;
constexpr int Vacation = 1;
constexpr int Sick = 2;
constexpr int Personal = 3;
constexpr int Training = 4;
constexpr int Holiday = 5;
constexpr int JuryDuty = 6;
constexpr int Volunteer = 7;

// The stored colour form: red in the low byte, blue in the high one.
int Stored(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

TDate D(int year, int month, int day)
{
    return EncodeDate(year, month, day);
}

class Office {
public:
    explicit Office(TDaysawayDataMod &dm)
        : m_dm(dm)
    {
    }

    void Build()
    {
        m_dm.DaysawayDB.StartTransaction();
        for (const auto &[id, name, code] : {std::tuple{1, "Operations", "OPS"}, std::tuple{2, "Finance", "FIN"}})
            Exec(QStringLiteral("insert into Dept (DeptID, DeptName, DeptCode, ActiveFlag) values (:I, :N, :C, 1)"),
                 {{"I", id}, {"N", QString::fromLatin1(name)}, {"C", QString::fromLatin1(code)}});

        struct Reason {
            int id;
            const char *name;
            int color;
            bool policy;
        };
        const Reason reasons[] = {
            {Vacation, "Vacation", Stored(30, 90, 200), true},   {Sick, "Sick", Stored(200, 30, 30), true},
            {Personal, "Personal", Stored(20, 140, 60), true},   {Training, "Training", Stored(130, 40, 160), false},
            {Holiday, "Holiday", Stored(210, 120, 0), false},    {JuryDuty, "Jury Duty", Stored(0, 130, 140), false},
            {Volunteer, "Volunteer", Stored(120, 90, 40), false},
        };
        for (const Reason &r : reasons)
            Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, PaidFlag, PolicyFlag, DisplayColor) "
                                "values (:I, :N, 1, 1, :P, :C)"),
                 {{"I", r.id}, {"N", QString::fromLatin1(r.name)}, {"P", r.policy}, {"C", r.color}});

        // Policies for the three reasons that accrue; hours per year by months of service.
        Policy(1, Vacation, "Vacation", "C", "Y", "E", {{0, 60, 80, 40, 0}, {60, 960, 120, 60, 0}});
        Policy(2, Sick, "Sick", "C", "M", "B", {{0, 960, 64, 32, 0}});
        Policy(3, Personal, "Personal", "A", "Y", "E", {{0, 960, 24, 0, 0}});

        Employee(Chosen, "Morgan", "Alex", 1, D(2019, 5, 14));
        Employee(2, "Baker", "Pat", 1, D(2016, 2, 1));
        Employee(3, "Chen", "Lee", 2, D(2018, 9, 3));
        Employee(4, "Diaz", "Sam", 2, D(2021, 1, 11));
        Employee(5, "Evans", "Kim", 1, D(2015, 6, 22));
        Employee(6, "Fischer", "Jo", 2, D(2020, 11, 2));
        Exec(QStringLiteral("insert into EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) values (1, 1, :D, 16)"),
             {{"D", ToQDate(D(2019, 5, 14))}});

        // Earlier in the year, so the balances have hours taken.
        Entry(Chosen, Vacation, D(2024, 1, 2), 8);
        Entry(Chosen, Vacation, D(2024, 3, 15), 8);
        Entry(Chosen, Sick, D(2024, 2, 20), 8);
        Entry(Chosen, Personal, D(2024, 4, 12), 4);

        // The month shown.
        Entry(Chosen, Vacation, D(2024, 5, 6), 8);
        Entry(Chosen, Vacation, D(2024, 5, 7), 8);
        Entry(Chosen, Vacation, D(2024, 5, 8), 8, "Family trip");
        Entry(Chosen, Sick, D(2024, 5, 13), 8, "Flu");
        Entry(Chosen, Personal, D(2024, 5, 17), 4, "Moving house");
        // A crowded day: more lines than the day has room for.
        Entry(Chosen, Training, D(2024, 5, 22), 2, "First aid course");
        Entry(Chosen, Sick, D(2024, 5, 22), 1, "Doctor");
        Entry(Chosen, Personal, D(2024, 5, 22), 1);
        Entry(Chosen, JuryDuty, D(2024, 5, 22), 2);
        Entry(Chosen, Volunteer, D(2024, 5, 22), 2, "Food bank");
        Entry(0, Holiday, D(2024, 5, 27), 8, "Company holiday");
        Entry(Chosen, Training, D(2024, 5, 29), 8, "Conference");
        Entry(Chosen, Vacation, D(2024, 5, 30), 8);
        Entry(Chosen, Vacation, D(2024, 5, 31), 8);

        // Others on the crowded day, for the day list.
        Entry(2, Vacation, D(2024, 5, 22), 8);
        Entry(3, Sick, D(2024, 5, 22), 4, "Dentist");
        Entry(6, Training, D(2024, 5, 22), 8, "Spreadsheet class");
        m_dm.DaysawayDB.Commit();
    }

private:
    void Exec(const QString &sql, const QVariantMap &params)
    {
        db::Query query(m_dm.DaysawayDB);
        query.AddLine(sql);
        BenchExec(query, params);
    }
    void Policy(int id, int reason, const char *name, const char *accrual, const char *validate, const char *rate,
                const QList<TAccrualBand> &bands)
    {
        Exec(QStringLiteral("insert into BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                            "RateIncrease, DefaultPolicy) values (:P, :R, :N, :A, :V, :I, 1)"),
             {{"P", id}, {"R", reason}, {"N", QString::fromLatin1(name)}, {"A", QString::fromLatin1(accrual)},
              {"V", QString::fromLatin1(validate)}, {"I", QString::fromLatin1(rate)}});
        for (const TAccrualBand &b : bands)
            Exec(QStringLiteral("insert into BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                "CarryOverHours, MaximumHours) values (:P, :S, :E, :H, :C, :M)"),
                 {{"P", id}, {"S", b.StartMonths}, {"E", b.EndMonths}, {"H", double(b.EarnedHours)},
                  {"C", double(b.CarryOverHours)}, {"M", double(b.MaximumHours)}});
    }
    void Employee(int id, const char *last, const char *first, int dept, TDate hired)
    {
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, "
                            "DeptID) values (:I, :L, :F, :S, 1, 1, :D)"),
             {{"I", id}, {"L", QString::fromLatin1(last)}, {"F", QString::fromLatin1(first)}, {"S", ToQDate(hired)},
              {"D", dept}});
    }
    void Entry(int empID, int reason, TDate day, double hours, const char *comment = nullptr)
    {
        Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType, Comments) "
                            "values (:E, :W, :R, :H, :T, :C)"),
             {{"E", empID}, {"W", ToQDate(day)}, {"R", reason}, {"H", hours},
              {"T", empID == 0 ? QStringLiteral("G") : QStringLiteral("E")},
              {"C", comment ? QVariant(QString::fromLatin1(comment)) : QVariant()}});
    }

    TDaysawayDataMod &m_dm;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");

    TestDatabase fixture;
    if (!fixture.Open()) {
        err << "could not open a data folder\n";
        return 1;
    }
    TDaysawayDataMod &dm = fixture.DataMod();
    TDeletedDataMod store(dm);
    Office(dm).Build();

    MessageRecorder messages;
    const QString placement = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("1024x700");
    QSize size(1024, 700);
    if (placement != QLatin1String("first") && placement != QLatin1String("max")) {
        const QStringList parts = placement.split(QLatin1Char('x'));
        if (parts.size() != 2 || parts[0].toInt() <= 0 || parts[1].toInt() <= 0) {
            err << "placement is \"first\", \"max\" or WIDTHxHEIGHT, not " << placement << "\n";
            return 1;
        }
        size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    std::unique_ptr<TfrmMain> window = OpenSignedInMainWindow(fixture, size);
    if (!window) {
        err << "the main window did not sign in: " << messages.Last().instruction << "\n";
        return 1;
    }
    if (placement == QLatin1String("first")) {
        // What a first start shows: no placement saved yet.
        GlobalPreferenceList().SetValue(QStringLiteral("StartupState"), QString());
        window->RestoreWindowState();
    } else if (placement == QLatin1String("max")) {
        window->setWindowState(Qt::WindowMaximized);
        Settle(300);
        // A virtual X server without a window manager does not maximise: take the screen's space as a
        // window manager would.
        if (QScreen *screen = window->screen(); screen && window->width() < screen->availableGeometry().width() - 50)
            window->setGeometry(screen->availableGeometry());
    }
    Settle(300);
    UserRights = AdminRights;
    // The user year starts on 1 June, inside the four weeks shown.
    UserYearMonth = 6;
    UserYearDay = 1;
    // The chosen employee's box rows and markers follow the globals set above.
    window->FillReasonBox();
    window->FillEmployeeBox();
    if (!ChooseEmployee(*window, Chosen, Vacation, D(2024, 5, 5))) {
        err << "the employee or the reason is missing from its box\n";
        return 1;
    }
    Settle(200);

    // A click on the crowded day: the day list shows who is away then.
    BenchCell crowded;
    if (!FindCell(*window, D(2024, 5, 22), crowded)) {
        err << "the crowded day is not shown\n";
        return 1;
    }
    TCalendarGrid *grid = window->CalendarGrid();
    const QRect cellRect = grid->visualRect(grid->model()->index(crowded.Row, crowded.Column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
    Settle(300);

    if (messages.Count() != 0) {
        for (const MessageRequest &request : messages.Requests())
            err << "message: " << request.instruction << ": " << request.content << "\n";
        return 1;
    }
    const QFileInfo file(output);
    QDir().mkpath(file.absolutePath());
    const QPixmap picture = window->grab();
    if (!picture.save(file.absoluteFilePath(), "PNG")) {
        err << "could not write " << file.absoluteFilePath() << "\n";
        return 1;
    }
    QTextStream(stdout) << "wrote " << file.absoluteFilePath() << " (" << picture.width() << "x" << picture.height()
                        << ")\n";
    return 0;
}
