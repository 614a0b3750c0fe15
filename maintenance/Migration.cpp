#include "maintenance/Migration.h"

#include <QDir>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "core/records/TDaysaway.h"
#include "maintenance/V1Data.h"
#include "platform/db/EngineError.h"
#include "platform/db/TransactionGuard.h"

namespace {

const QString CR = QStringLiteral("\r");

// A row of a table component: append, set the fields, post.
void AppendRow(db::Table &table, const QList<QPair<const char *, QVariant>> &fields)
{
    table.Append();
    try {
        for (const auto &field : fields)
            table.SetField(QLatin1String(field.first), field.second);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

void RemoveCounter(TDaysawayDataMod &dataMod, const QString &name)
{
    db::Table &ids = dataMod.tblNextID;
    ids.SetIndexName(QString());
    if (ids.FindKey({name}))
        ids.Delete();
}

void AppendCounter(TDaysawayDataMod &dataMod, const QString &name, qint32 next)
{
    AppendRow(dataMod.tblNextID, {{"TableName", name}, {"NextID", next}});
}

const QString CounterText = QStringLiteral("The following error occurred saving the next Reason ID record: ");

} // namespace

QStringList TMigration::StepNames()
{
    return {QStringLiteral("Daysaway Reasons"), QStringLiteral("Benefit Policies"), QStringLiteral("Departments"),
            QStringLiteral("Employees"),        QStringLiteral("Benefit Accruals"), QStringLiteral("Employee Daysaway "),
            QStringLiteral("Global Daysaway")};
}

TMigration::TMigration(TDaysawayDataMod &dataMod, const QString &v1Folder, const QString &iniPath)
    : m_dataMod(dataMod), m_folder(v1Folder), m_iniPath(iniPath)
{
}

bool TMigration::RunStep(const QString &file, int recordSize, const QString &failureText,
                         const QStringList &emptyTables, const std::function<void(const QList<QByteArray> &)> &body)
{
    m_failureText = failureText;
    QString message;
    try {
        const TV1File v1 = ReadV1Records(m_folder, file, recordSize);
        db::TransactionGuard guard({&m_dataMod.DaysawayDB});
        for (const QString &name : emptyTables)
            m_dataMod.TableFor(name)->EmptyTable();
        if (v1.Found) {
            if (BarRange)
                BarRange(int(v1.Records.size()));
            body(v1.Records);
        }
        guard.Commit();
        return true;
    } catch (const EV1FileError &error) {
        message = error.Message() + CR + CR + QStringLiteral("Nothing of this file was migrated.");
    } catch (const db::EngineError &error) {
        message = m_failureText + error.Message() + CR + CR + QStringLiteral("The record was NOT saved.");
    }
    // The step's transaction has ended: its tables are as they were before it.
    ResetCursor();
    MessageDlg(message, mtError, mbOK);
    return false;
}

void TMigration::Count(int step, bool ok)
{
    if (!ok)
        FailedSteps << StepNames().value(step).trimmed();
    if (StepDone)
        StepDone(step);
}

void TMigration::ConvertSettings()
{
    const QMap<QString, QString> ini = ReadIniSection(m_iniPath, QStringLiteral("Initialization"));
    db::Table &prefer = m_dataMod.tblPreferences;
    prefer.SetIndexName(QString());
    const auto put = [&](const QString &id, const QString &value, bool overwrite) {
        if (prefer.FindKey({id})) {
            if (!overwrite)
                return;
            prefer.Edit();
            prefer.SetField(QStringLiteral("PreferValue"), value);
            prefer.Post();
        } else {
            AppendRow(prefer, {{"PreferID", id}, {"PreferValue", value}});
        }
    };
    try {
        db::TransactionGuard guard({&m_dataMod.DaysawayDB});
        put(QStringLiteral("UserMonth"), ini.value(QStringLiteral("benefitmonth"), QStringLiteral("1")), true);
        put(QStringLiteral("UserDay"), ini.value(QStringLiteral("benefitday"), QStringLiteral("1")), true);
        put(QStringLiteral("RecordTime"), QStringLiteral("0"), false);
        guard.Commit();
    } catch (const db::EngineError &error) {
        ResetCursor();
        MessageDlg(error.Message(), mtError, mbOK);
    }
}

bool TMigration::ConvertReasons()
{
    return RunStep(QStringLiteral("Reason.dat"), 41,
                   QStringLiteral("The following error occurred saving the Reason record: "), {QStringLiteral("Reason")},
                   [this](const QList<QByteArray> &records) {
                       RemoveCounter(m_dataMod, QStringLiteral("Reason"));
                       qint32 highest = 0;
                       for (const QByteArray &record : records) {
                           const TV1Reason reason = DecodeV1Reason(record);
                           if (reason.IsReason) {
                               AppendRow(m_dataMod.tblReasons, {{"ReasonID", reason.ReasonID},
                                                                {"Reason", reason.Name},
                                                                {"ActiveFlag", reason.Active},
                                                                {"PolicyFlag", reason.HasPolicy},
                                                                {"DisplayColor", clWindowText}});
                               highest = qMax(highest, reason.ReasonID);
                           }
                           if (BarStep)
                               BarStep();
                       }
                       m_failureText = CounterText;
                       AppendCounter(m_dataMod, QStringLiteral("Reason"), highest + 1);
                   });
}

bool TMigration::ConvertPolicies()
{
    m_policies.clear();
    const bool ok = RunStep(
        QStringLiteral("Reason.dat"), 41, QString(), {QStringLiteral("BenefitPolicy"), QStringLiteral("BenefitDetail")},
        [this](const QList<QByteArray> &records) {
            RemoveCounter(m_dataMod, QStringLiteral("Benefit"));
            qint32 counter = 0;
            int orphans = 0;
            for (const QByteArray &record : records) {
                const TV1Reason reason = DecodeV1Reason(record);
                if (reason.IsReason && reason.HasPolicy) {
                    ++counter;
                    m_policies << TPolicyReasonRecClass{reason.ReasonID, counter};
                    m_failureText = QStringLiteral("The following error occurred saving the Policy record: ");
                    const QChar validation = reason.ValidationCode == QLatin1Char('E') ? QLatin1Char('M') : reason.ValidationCode;
                    AppendRow(m_dataMod.tblBenefit, {{"PolicyID", counter},
                                                     {"PolicyName", QStringLiteral("Standard Policy")},
                                                     {"ReasonID", reason.ReasonID},
                                                     {"DefaultPolicy", true},
                                                     {"AccrualCode", QString(reason.AccrualCode)},
                                                     {"ValidateCode", QString(validation)}});
                } else if (!reason.IsReason) {
                    // A band with no policy before it would belong to no policy at all.
                    if (counter == 0) {
                        ++orphans;
                    } else {
                        m_failureText = QStringLiteral("The following error occurred saving the Policy Detail record: ");
                        const bool years = reason.EndMonths >= 12 && reason.EndMonths % 12 == 0;
                        AppendRow(m_dataMod.tblBenefitDetail, {{"PolicyID", counter},
                                                               {"StartMonths", reason.StartMonths},
                                                               {"DisplayStartPeriod", QStringLiteral("M")},
                                                               {"EndMonths", reason.EndMonths},
                                                               {"DisplayEndPeriod", years ? QStringLiteral("Y") : QStringLiteral("M")},
                                                               {"EarnedHours", double(reason.EarnedHours)},
                                                               {"DisplayEarnedHours", double(reason.EarnedHours)},
                                                               {"DisplayEarnedPeriod", QStringLiteral("Y")},
                                                               {"CarryOverHours", double(reason.CarryOverHours)}});
                    }
                }
                if (BarStep)
                    BarStep();
            }
            if (orphans > 0)
                Notes << QString::number(orphans) + QStringLiteral(" rate band(s) before the first benefit policy in Reason.dat were skipped.");
            m_failureText = CounterText;
            AppendCounter(m_dataMod, QStringLiteral("Benefit"), counter + 1);
        });
    if (!ok)
        m_policies.clear(); // the policies were rolled back: no employee may point at them
    return ok;
}

bool TMigration::ConvertDepartments()
{
    return RunStep(QStringLiteral("Dept.dat"), 76,
                   QStringLiteral("The following error occurred saving the Deptartment record: "), {QStringLiteral("Dept")},
                   [this](const QList<QByteArray> &records) {
                       RemoveCounter(m_dataMod, QStringLiteral("Depts"));
                       qint32 highest = 0;
                       for (const QByteArray &record : records) {
                           const TV1Dept dept = DecodeV1Dept(record);
                           AppendRow(m_dataMod.tblDepts, {{"DeptID", dept.DeptID},
                                                          {"DeptName", dept.Name},
                                                          {"DeptCode", dept.Code},
                                                          {"ActiveFlag", dept.Active},
                                                          {"ManagerID", dept.ManagerID}});
                           highest = qMax(highest, dept.DeptID);
                           if (BarStep)
                               BarStep();
                       }
                       m_failureText = CounterText;
                       AppendCounter(m_dataMod, QStringLiteral("Depts"), highest + 1);
                   });
}

bool TMigration::ConvertEmployees()
{
    return RunStep(
        QStringLiteral("Emp.dat"), 99, QString(),
        {QStringLiteral("Employee"), QStringLiteral("EmpBenefit"), QStringLiteral("EmpField")},
        [this](const QList<QByteArray> &records) {
            RemoveCounter(m_dataMod, QStringLiteral("Emps"));
            qint32 highest = 0;
            for (const QByteArray &record : records) {
                const TV1Emp emp = DecodeV1Emp(record);
                if (emp.Kind == '1') {
                    m_failureText = QStringLiteral("The following error occurred saving the Employee record: ");
                    QList<QPair<const char *, QVariant>> fields = {{"EmpID", emp.EmpID},
                                                                   {"FirstName", emp.FirstName},
                                                                   {"LastName", emp.LastName},
                                                                   {"EmpCode", emp.Code},
                                                                   {"StartDate", emp.StartDate},
                                                                   {"ActiveFlag", true},
                                                                   {"EligibleFlag", emp.Eligible},
                                                                   {"DeptID", emp.DeptID}};
                    if (emp.EndDate.isValid())
                        fields.append({"EndDate", emp.EndDate});
                    AppendRow(m_dataMod.tblEmps, fields);
                    highest = qMax(highest, emp.EmpID);
                    if (emp.Eligible) {
                        m_failureText = QStringLiteral("The following error occurred assigning default Policies to an Employee: ");
                        for (const TPolicyReasonRecClass &policy : m_policies)
                            AppendRow(m_dataMod.tblEmpBenefit,
                                      {{"EmpID", emp.EmpID}, {"ReasonID", policy.ReasonID}, {"PolicyID", policy.PolicyID}});
                    }
                }
                if (BarStep)
                    BarStep();
            }
            m_failureText = QStringLiteral("The following error occurred saving the next Employee ID record: ");
            AppendCounter(m_dataMod, QStringLiteral("Emps"), highest + 1);
        });
}

bool TMigration::ConvertAccruals()
{
    return RunStep(QStringLiteral("Emp.dat"), 99,
                   QStringLiteral("The following error occurred saving the Employee Benefit Accrual record: "),
                   {QStringLiteral("EmpAccrual")}, [this](const QList<QByteArray> &records) {
                       qint32 empID = 0;
                       for (const QByteArray &record : records) {
                           const TV1Emp emp = DecodeV1Emp(record);
                           if (emp.Kind == '1')
                               empID = emp.EmpID;
                           else if (emp.Kind == '2')
                               for (const TV1Item &item : emp.Items)
                                   AppendRow(m_dataMod.tblEmpAccrual, {{"EmpID", empID},
                                                                       {"ReasonID", item.ReasonID},
                                                                       {"AccruedHours", double(item.Hours)},
                                                                       {"AccrualDate", item.Date}});
                           if (emp.DeclaredItems > 6)
                               Notes << QStringLiteral("A record of employee ") + QString::number(empID)
                                            + QStringLiteral(" in Emp.dat claims ") + QString::number(emp.DeclaredItems)
                                            + QStringLiteral(" items; the six that fit were migrated.");
                           if (BarStep)
                               BarStep();
                       }
                   });
}

bool TMigration::ConvertEmployeeEntries()
{
    return RunStep(QStringLiteral("Emp.dat"), 99,
                   QStringLiteral("The following error occurred saving the Employee Daysaway record: "),
                   {QStringLiteral("Daysaway")}, [this](const QList<QByteArray> &records) {
                       qint32 empID = 0;
                       for (const QByteArray &record : records) {
                           const TV1Emp emp = DecodeV1Emp(record);
                           if (emp.Kind == '1')
                               empID = emp.EmpID;
                           else if (emp.Kind == '3')
                               for (const TV1Item &item : emp.Items) {
                                   // An exemption from a global entry is kept under minus the employee's id.
                                   const bool exemption = item.Hours < 0;
                                   AppendRow(m_dataMod.tblDaysaway,
                                             {{"EmpID", exemption ? -empID : empID},
                                              {"ReasonID", item.ReasonID},
                                              {"Hours", double(item.Hours)},
                                              {"WeekDate", item.Date},
                                              {"RecType", exemption ? QStringLiteral("D") : QStringLiteral("E")}});
                               }
                           if (BarStep)
                               BarStep();
                       }
                   });
}

bool TMigration::ConvertGlobalEntries()
{
    return RunStep(QStringLiteral("globals.dat"), 16,
                   QStringLiteral("The following error occurred saving the Global Daysaway record: "), {},
                   [this](const QList<QByteArray> &records) {
                       for (const QByteArray &record : records) {
                           const TV1Item item = DecodeV1Global(record);
                           AppendRow(m_dataMod.tblDaysaway, {{"EmpID", 0},
                                                             {"ReasonID", item.ReasonID},
                                                             {"Hours", double(item.Hours)},
                                                             {"WeekDate", item.Date},
                                                             {"RecType", QStringLiteral("G")}});
                           if (BarStep)
                               BarStep();
                       }
                   });
}

bool TMigration::Run()
{
    try {
        m_dataMod.SetAccessMode(1);
        m_dataMod.FlushSuspended = true;
    } catch (const EDataBaseAccessError &error) {
        ResetCursor();
        AppMessageDlg(QStringLiteral("Migration failed"),
                      error.Message() + CR + CR + QStringLiteral("Your old Daysaway data was NOT migrated.")
                          + QStringLiteral("  Please close program and try again."),
                      mtWarning, mbOK, 0);
        return false;
    }
    ConvertSettings();
    const QList<std::function<bool()>> steps = {
        [this] { return ConvertReasons(); },     [this] { return ConvertPolicies(); },
        [this] { return ConvertDepartments(); }, [this] { return ConvertEmployees(); },
        [this] { return ConvertAccruals(); },    [this] { return ConvertEmployeeEntries(); },
        [this] { return ConvertGlobalEntries(); }};
    for (int step = 0; step < steps.size(); ++step) {
        if (StepStarted)
            StepStarted(step);
        Count(step, steps[step]());
    }
    return true;
}
