/*
 * Converts the files of an old Daysaway data folder into the tables of the current data module, in
 * one transaction. Run drives it: ReadAndCheckFiles loads the four files into members and refuses
 * unusable data before any table is touched, then the settings and the seven steps are written and
 * committed together. The steps depend on their order: ConvertPolicies fills m_policies, which
 * ConvertEmployees hands out, and ConvertEmployeeEntries empties the table that
 * ConvertGlobalEntries then adds to. While they work they keep m_failureText and m_recordPlace up
 * to date, from which Run builds the error message and StoppedAt. Items that are left out do not
 * stop the run but are reported in Notes.
 */
#include "maintenance/Migration.h"

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/records/EntryHours.h"
#include "core/records/TDaysaway.h"
#include "maintenance/V1Data.h"
#include "platform/db/EngineError.h"
#include "platform/db/TransactionGuard.h"

namespace {

const QString CR = QStringLiteral("\r");

// A row of a table component: append, set the fields, post.
void AppendRow(db::Table &table, const QList<QPair<const char *, QVariant>> &fields)
{
    // Append stands outside the try: when it throws there is no new row to cancel.
    table.Append();
    try {
        for (const auto &field : fields)
            table.SetField(QLatin1String(field.first), field.second);
        table.Post();
    } catch (...) {
        // Drops the half-filled row, so the table does not stay in the middle of an insert, and
        // passes the error on to Run, which words the message.
        table.Cancel();
        throw;
    }
}

// Deletes the counter row so that AppendCounter can add it anew at the end of the step. A counter
// that does not exist yet is no error.
void RemoveCounter(TDaysawayDataMod &dataMod, const QString &name)
{
    db::Table &ids = dataMod.tblNextID;
    ids.SetIndexName(QString());
    if (ids.FindKey({name}))
        ids.Delete();
}

// `next` is the first free id: the steps pass the highest id they saw plus one, so reasons 3, 7
// and 5 store 8, and a file without any stores 1.
void AppendCounter(TDaysawayDataMod &dataMod, const QString &name, qint32 next)
{
    AppendRow(dataMod.tblNextID, {{"TableName", name}, {"NextID", next}});
}

// Shared by the reason, policy and department steps for their counter rows; ConvertEmployees uses
// a text of its own.
const QString CounterText = QStringLiteral("The following error occurred saving the next Reason ID record: ");

// Names the step's whole list of tables, because the text is set once, before the first of them is
// emptied.
QString EmptyingText(const QStringList &tables)
{
    return QStringLiteral("The following error occurred emptying the table ") + tables.join(QStringLiteral(", "))
           + QStringLiteral(": ");
}

// "record 3 of Emp.dat", from the record's index.
QString RecordPlace(int index, const TV1File &file)
{
    return QStringLiteral("record ") + QString::number(index + 1) + QStringLiteral(" of ") + QFileInfo(file.Path).fileName();
}

// QString::number gives at most six significant digits here, which hides the noise of widening a
// float: 0.1 stays 0.1 and does not become 0.10000000149.
QString HoursText(float hours)
{
    return QString::number(double(hours));
}

// The placeholder keeps a note readable when the bad date is the very reason the item was skipped.
QString DateText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("no valid date");
}

// Why a leave entry (or a global one) cannot be migrated; empty when it can.
QString EntryFault(const TV1Item &item)
{
    // The hours are checked first, so an entry with bad hours and a bad date is reported for its
    // hours only.
    if (!EntryCanHold(item.Hours))
        return QStringLiteral("its hours (") + HoursText(item.Hours) + QStringLiteral(") are no amount an entry can hold");
    if (!item.Date.isValid())
        return QStringLiteral("it has no valid date");
    return QString();
}

} // namespace

// The order must match the `steps` array in Run: the index given to StepStarted and StepDone, and
// the name put in FailedSteps, both refer to it. Run trims the name before it stores it, as one of
// them ends in a space.
QStringList TMigration::StepNames()
{
    return {QStringLiteral("Daysaway Reasons"), QStringLiteral("Benefit Policies"), QStringLiteral("Departments"),
            QStringLiteral("Employees"),        QStringLiteral("Benefit Accruals"), QStringLiteral("Employee Daysaway "),
            QStringLiteral("Global Daysaway")};
}

// The order must match the `files` array in ReadAndCheckFiles, which pairs the two by index. The
// number beside a name is handed to ReadV1Records with it.
const QList<QPair<QString, int>> &TMigration::DataFiles()
{
    static const QList<QPair<QString, int>> files = {{QStringLiteral("Reason.dat"), 41},
                                                     {QStringLiteral("Dept.dat"), 76},
                                                     {QStringLiteral("Emp.dat"), 99},
                                                     {QStringLiteral("globals.dat"), 16}};
    return files;
}

// Only keeps its arguments: the data files are first read in ReadAndCheckFiles and the ini file in
// ConvertSettings.
TMigration::TMigration(TDaysawayDataMod &dataMod, const QString &v1Folder, const QString &iniPath)
    : m_dataMod(dataMod), m_folder(v1Folder), m_iniPath(iniPath)
{
}

// Returns the reason for a refusal, or an empty string when the migration may go on. It writes to
// no table, so Run can call it before it asks for access to the database.
QString TMigration::ReadAndCheckFiles()
{
    const QString where = QDir::toNativeSeparators(m_folder);
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        return QStringLiteral("The folder ") + where + QStringLiteral(" of your old Daysaway data does not exist.");
    // Same order as DataFiles(): a file added to one list needs its place in the other, or records
    // would be decoded as those of another file.
    TV1File *files[] = {&m_reasons, &m_depts, &m_emps, &m_globals};
    bool any = false;
    try {
        for (int i = 0; i < DataFiles().size(); ++i) {
            *files[i] = ReadV1Records(m_folder, DataFiles()[i].first, DataFiles()[i].second);
            // One file that is found is enough. The steps check Found for themselves and, for a
            // missing file, leave their tables empty.
            any = any || files[i]->Found;
        }
    } catch (const EV1FileError &error) {
        return error.Message();
    }
    if (!any) {
        QStringList names;
        for (const auto &file : DataFiles())
            names << file.first;
        return QStringLiteral("The folder ") + where + QStringLiteral(" holds none of the files of your old Daysaway data (")
               + names.join(QStringLiteral(", ")) + QStringLiteral(").");
    }

    // Every id once per file: the tables take each id once.
    const auto repeated = [](const TV1File &file, const QList<qint32> &ids, const QString &idName) -> QString {
        QSet<qint32> seen;
        for (qint32 id : ids) {
            if (seen.contains(id))
                return QStringLiteral("The file ") + QDir::toNativeSeparators(file.Path) + QStringLiteral(" holds ") + idName
                       + QLatin1Char(' ') + QString::number(id) + QStringLiteral(" more than once.");
            seen.insert(id);
        }
        return QString();
    };
    // Only records that become rows with that id are collected. Rate bands in Reason.dat and the
    // item records in Emp.dat are passed over, so several of them under one reason or employee are
    // no repetition.
    QList<qint32> reasonIDs, deptIDs, empIDs;
    for (const QByteArray &record : m_reasons.Records)
        if (const TV1Reason reason = DecodeV1Reason(record); reason.IsReason)
            reasonIDs << reason.ReasonID;
    for (const QByteArray &record : m_depts.Records)
        deptIDs << DecodeV1Dept(record).DeptID;
    for (const QByteArray &record : m_emps.Records)
        if (const TV1Emp emp = DecodeV1Emp(record); emp.Kind == '1')
            empIDs << emp.EmpID;
    // The first problem in the order reasons, departments, employees is the one reported.
    for (const QString &problem : {repeated(m_reasons, reasonIDs, QStringLiteral("ReasonID")),
                                   repeated(m_depts, deptIDs, QStringLiteral("DeptID")),
                                   repeated(m_emps, empIDs, QStringLiteral("EmpID"))})
        if (!problem.isEmpty())
            return problem;

    // Files that yield nothing to migrate would only empty the database.
    int entries = 0;
    // Counts the leave entries that ConvertEmployeeEntries would accept, by the same rules. With
    // no list for skipped items and no bar steps this pass leaves no trace, so the notes are not
    // written twice.
    ForEachEmpItem('3', [&entries](qint32, const TV1Item &) { ++entries; }, nullptr, false);
    for (const QByteArray &record : m_globals.Records)
        if (EntryFault(DecodeV1Global(record)).isEmpty())
            ++entries;
    // Departments and accrual starts do not count here: a folder that holds nothing else is
    // refused.
    if (reasonIDs.isEmpty() && empIDs.isEmpty() && entries == 0)
        return QStringLiteral("The files of your old Daysaway data in the folder ") + where
               + QStringLiteral(" hold no employee, reason or leave entry: there is nothing to migrate.");
    return QString();
}

// For refusals before the transaction has begun, when no table has been changed. Failures after
// that are told by Run itself, with the engine's reason.
void TMigration::Refuse(const QString &why)
{
    AppMessageDlg(QStringLiteral("Migration failed"),
                  why + CR + CR + QStringLiteral("Your old Daysaway data was NOT migrated.")
                      + QStringLiteral("  Please close program and try again."),
                  mtWarning, mbOK, 0);
}

// Runs inside Run's transaction, so the emptied rows come back when a later step fails.
void TMigration::EmptyTables(const QStringList &tables)
{
    // A failure while emptying belongs to no record, so a place left from earlier work must not
    // show up in StoppedAt.
    m_recordPlace.clear();
    m_failureText = EmptyingText(tables);
    for (const QString &name : tables)
        m_dataMod.TableFor(name)->EmptyTable();
}

// The range is the number of records in the file. The loops therefore call StepBar for each
// record, skipped ones included, or the bar would stop short of its end.
void TMigration::StartBar(const TV1File &file)
{
    if (BarRange)
        BarRange(int(file.Records.size()));
}

void TMigration::StepBar()
{
    if (BarStep)
        BarStep();
}

// Walks Emp.dat in file order and hands `take` the items of the records of one kind. These records
// carry no employee id that is used here: they belong to the last record of kind '1' before them.
// After records '1' (EmpID 12), '3', '3', '1' (EmpID 15), '3', the first two item records go to 12
// and the last to 15. Items that fail a check go to `skipped` when it is given.
void TMigration::ForEachEmpItem(char kind, const std::function<void(qint32 empID, const TV1Item &item)> &take,
                                QStringList *skipped, bool stepBar)
{
    const QString what = kind == '2' ? QStringLiteral("The accrual start") : QStringLiteral("The leave entry");
    qint32 empID = 0;
    // Needed beside empID, because 0 is the EmpID that ConvertGlobalEntries writes: an item
    // without an employee must not be stored under it.
    bool owned = false;
    for (int index = 0; index < m_emps.Records.size(); ++index) {
        const TV1Emp emp = DecodeV1Emp(m_emps.Records[index]);
        if (emp.Kind == '1') {
            empID = emp.EmpID;
            owned = true;
        } else if (emp.Kind == kind) {
            // Set before `take` runs, so that an engine error while saving an item can be traced
            // to its record.
            m_recordPlace = RecordPlace(index, m_emps);
            for (const TV1Item &item : emp.Items) {
                const QString details = QStringLiteral(" of ") + DateText(item.Date) + QStringLiteral(" (ReasonID ")
                                        + QString::number(item.ReasonID) + QStringLiteral(", ") + HoursText(item.Hours)
                                        + QStringLiteral(" hours) in ") + m_recordPlace;
                QString fault;
                // Accrual starts (kind '2') are checked for an owner only; the hours and date
                // rules of EntryFault apply to leave entries.
                if (!owned)
                    fault = QStringLiteral("it comes before any employee record");
                else if (kind == '3')
                    fault = EntryFault(item);
                if (fault.isEmpty())
                    take(empID, item);
                else if (skipped)
                    *skipped << what + details + QStringLiteral(" was skipped: ") + fault + QLatin1Char('.');
            }
        }
        if (stepBar)
            StepBar();
    }
    m_recordPlace.clear();
}

// Runs before the first step, while Run's step index is still -1, so a failure here is reported as
// one of the settings.
void TMigration::ConvertSettings()
{
    const QMap<QString, QString> ini = ReadIniSection(m_iniPath, QStringLiteral("Initialization"));
    db::Table &prefer = m_dataMod.tblPreferences;
    prefer.SetIndexName(QString());
    // Changes the row of an existing preference or adds a new one. Without `overwrite` a value
    // that is already stored stays as it is.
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
    m_recordPlace.clear();
    m_failureText = QStringLiteral("The following error occurred saving the settings: ");
    // The benefit month and day come from the old program and replace what is stored, with 1 for a
    // value the ini file does not have. RecordTime is only filled in when it is missing.
    put(QStringLiteral("UserMonth"), ini.value(QStringLiteral("benefitmonth"), QStringLiteral("1")), true);
    put(QStringLiteral("UserDay"), ini.value(QStringLiteral("benefitday"), QStringLiteral("1")), true);
    put(QStringLiteral("RecordTime"), QStringLiteral("0"), false);
}

// A missing Reason.dat still empties the table but leaves the counter row alone; the other steps
// that keep a counter treat their file the same way.
void TMigration::ConvertReasons()
{
    EmptyTables({QStringLiteral("Reason")});
    if (!m_reasons.Found)
        return;
    StartBar(m_reasons);
    m_failureText = CounterText;
    RemoveCounter(m_dataMod, QStringLiteral("Reason"));
    m_failureText = QStringLiteral("The following error occurred saving the Reason record: ");
    // Starts at 0, so the next id is at least 1 even when no record holds a reason.
    qint32 highest = 0;
    for (int index = 0; index < m_reasons.Records.size(); ++index) {
        const TV1Reason reason = DecodeV1Reason(m_reasons.Records[index]);
        m_recordPlace = RecordPlace(index, m_reasons);
        if (reason.IsReason) {
            AppendRow(m_dataMod.tblReasons, {{"ReasonID", reason.ReasonID},
                                             {"Reason", reason.Name},
                                             {"ActiveFlag", reason.Active},
                                             {"PolicyFlag", reason.HasPolicy},
                                             {"DisplayColor", clWindowText}});
            highest = qMax(highest, reason.ReasonID);
        }
        StepBar();
    }
    m_recordPlace.clear();
    m_failureText = CounterText;
    AppendCounter(m_dataMod, QStringLiteral("Reason"), highest + 1);
}

// Reads Reason.dat a second time, now for the policies. A reason with a policy opens one, numbered
// 1, 2, 3 in file order, and the rate bands after it become its details. The pairs of reason and
// policy collected in m_policies are what ConvertEmployees assigns.
void TMigration::ConvertPolicies()
{
    m_policies.clear();
    EmptyTables({QStringLiteral("BenefitPolicy"), QStringLiteral("BenefitDetail")});
    if (!m_reasons.Found)
        return;
    StartBar(m_reasons);
    m_failureText = CounterText;
    RemoveCounter(m_dataMod, QStringLiteral("Benefit"));
    qint32 counter = 0;
    int orphans = 0;
    qint32 policyReason = 0;
    QSet<qint32> starts; // the months the current policy's bands start at
    for (int index = 0; index < m_reasons.Records.size(); ++index) {
        const TV1Reason reason = DecodeV1Reason(m_reasons.Records[index]);
        m_recordPlace = RecordPlace(index, m_reasons);
        if (reason.IsReason && reason.HasPolicy) {
            ++counter;
            policyReason = reason.ReasonID;
            // Bands are compared within one policy only: two policies may each have a band from
            // month 0.
            starts.clear();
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
                // Only counted here, and reported as one note after the loop.
                ++orphans;
            } else if (starts.contains(reason.StartMonths)) {
                // Bands after a reason without a policy still belong to the policy before it; one that
                // starts again at a month the policy has a band from would be its second band there.
                Notes << QStringLiteral("The rate band from ") + QString::number(reason.StartMonths)
                             + QStringLiteral(" months in record ") + QString::number(index + 1)
                             + QStringLiteral(" of Reason.dat was skipped: the benefit policy of ReasonID ")
                             + QString::number(policyReason) + QStringLiteral(" already has a band from ")
                             + QString::number(reason.StartMonths) + QStringLiteral(" months.");
            } else {
                starts.insert(reason.StartMonths);
                m_failureText = QStringLiteral("The following error occurred saving the Policy Detail record: ");
                // Chooses the display unit only; EndMonths is stored in months either way. 24 is
                // shown in years and 18 in months. The lower limit keeps 0, which also divides by
                // 12, in months.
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
        StepBar();
    }
    m_recordPlace.clear();
    if (orphans > 0)
        Notes << QString::number(orphans) + QStringLiteral(" rate band(s) before the first benefit policy in Reason.dat were skipped.");
    m_failureText = CounterText;
    // The policies were numbered without gaps, so the next free id is the count plus one: three
    // policies store 4.
    AppendCounter(m_dataMod, QStringLiteral("Benefit"), counter + 1);
}

// Each record of Dept.dat becomes a row as it stands, with its own id kept, so the DeptID that
// ConvertEmployees copies still points to the same department.
void TMigration::ConvertDepartments()
{
    EmptyTables({QStringLiteral("Dept")});
    if (!m_depts.Found)
        return;
    StartBar(m_depts);
    m_failureText = CounterText;
    RemoveCounter(m_dataMod, QStringLiteral("Depts"));
    m_failureText = QStringLiteral("The following error occurred saving the Deptartment record: ");
    qint32 highest = 0;
    for (int index = 0; index < m_depts.Records.size(); ++index) {
        const TV1Dept dept = DecodeV1Dept(m_depts.Records[index]);
        m_recordPlace = RecordPlace(index, m_depts);
        AppendRow(m_dataMod.tblDepts, {{"DeptID", dept.DeptID},
                                       {"DeptName", dept.Name},
                                       {"DeptCode", dept.Code},
                                       {"ActiveFlag", dept.Active},
                                       {"ManagerID", dept.ManagerID}});
        highest = qMax(highest, dept.DeptID);
        StepBar();
    }
    m_recordPlace.clear();
    m_failureText = CounterText;
    AppendCounter(m_dataMod, QStringLiteral("Depts"), highest + 1);
}

// Takes the records of kind '1' only; the item records between them are left to the next two
// steps. EmpBenefit and EmpField are emptied as well, since their rows belong to the employees
// being replaced.
void TMigration::ConvertEmployees()
{
    EmptyTables({QStringLiteral("Employee"), QStringLiteral("EmpBenefit"), QStringLiteral("EmpField")});
    if (!m_emps.Found)
        return;
    StartBar(m_emps);
    m_failureText = QStringLiteral("The following error occurred saving the next Employee ID record: ");
    RemoveCounter(m_dataMod, QStringLiteral("Emps"));
    qint32 highest = 0;
    for (int index = 0; index < m_emps.Records.size(); ++index) {
        const TV1Emp emp = DecodeV1Emp(m_emps.Records[index]);
        m_recordPlace = RecordPlace(index, m_emps);
        if (emp.Kind == '1') {
            // Set again for each employee, because the policy rows of the employee before may have
            // changed it.
            m_failureText = QStringLiteral("The following error occurred saving the Employee record: ");
            QList<QPair<const char *, QVariant>> fields = {{"EmpID", emp.EmpID},
                                                           {"FirstName", emp.FirstName},
                                                           {"LastName", emp.LastName},
                                                           {"EmpCode", emp.Code},
                                                           {"StartDate", emp.StartDate},
                                                           {"ActiveFlag", true},
                                                           {"EligibleFlag", emp.Eligible},
                                                           {"DeptID", emp.DeptID}};
            // Without a valid end date the field is left out of the row altogether, so no invalid
            // date is stored.
            if (emp.EndDate.isValid())
                fields.append({"EndDate", emp.EndDate});
            AppendRow(m_dataMod.tblEmps, fields);
            highest = qMax(highest, emp.EmpID);
            if (emp.Eligible) {
                m_failureText = QStringLiteral("The following error occurred assigning default Policies to an Employee: ");
                // An eligible employee gets one row for each policy, so 3 policies and 10 eligible
                // employees make 30 rows. Without Reason.dat the list is empty and none are
                // written.
                for (const TPolicyReasonRecClass &policy : std::as_const(m_policies))
                    AppendRow(m_dataMod.tblEmpBenefit,
                              {{"EmpID", emp.EmpID}, {"ReasonID", policy.ReasonID}, {"PolicyID", policy.PolicyID}});
            }
        }
        StepBar();
    }
    m_recordPlace.clear();
    m_failureText = QStringLiteral("The following error occurred saving the next Employee ID record: ");
    AppendCounter(m_dataMod, QStringLiteral("Emps"), highest + 1);
}

void TMigration::ConvertAccruals()
{
    EmptyTables({QStringLiteral("EmpAccrual")});
    if (!m_emps.Found)
        return;
    StartBar(m_emps);
    m_failureText = QStringLiteral("The following error occurred saving the Employee Benefit Accrual record: ");
    ForEachEmpItem(
        '2',
        [this](qint32 empID, const TV1Item &item) {
            AppendRow(m_dataMod.tblEmpAccrual, {{"EmpID", empID},
                                                {"ReasonID", item.ReasonID},
                                                {"AccruedHours", double(item.Hours)},
                                                {"AccrualDate", item.Date}});
        },
        &Notes, true);
    // This second pass looks at records of every kind, so it covers the leave entries too and
    // ConvertEmployeeEntries does not repeat it. It tracks the employee as ForEachEmpItem does,
    // here only to name one in the note.
    qint32 empID = 0;
    for (const QByteArray &record : std::as_const(m_emps.Records)) {
        const TV1Emp emp = DecodeV1Emp(record);
        if (emp.Kind == '1')
            empID = emp.EmpID;
        if (emp.DeclaredItems > 6)
            Notes << QStringLiteral("A record of employee ") + QString::number(empID) + QStringLiteral(" in Emp.dat claims ")
                         + QString::number(emp.DeclaredItems) + QStringLiteral(" items; the six that fit were migrated.");
    }
}

// Empties the Daysaway table even when there is no Emp.dat, which ConvertGlobalEntries relies on.
void TMigration::ConvertEmployeeEntries()
{
    EmptyTables({QStringLiteral("Daysaway")});
    if (!m_emps.Found)
        return;
    StartBar(m_emps);
    m_failureText = QStringLiteral("The following error occurred saving the Employee Daysaway record: ");
    ForEachEmpItem(
        '3',
        [this](qint32 empID, const TV1Item &item) {
            // An exemption from a global entry is kept under minus the employee's id.
            const bool exemption = item.Hours < 0;
            // The hours keep their sign: for employee 12, an accepted item of -8 hours is stored
            // with EmpID -12, Hours -8 and RecType D, and one of 8 hours with EmpID 12 and RecType
            // E.
            AppendRow(m_dataMod.tblDaysaway, {{"EmpID", exemption ? -empID : empID},
                                              {"ReasonID", item.ReasonID},
                                              {"Hours", double(item.Hours)},
                                              {"WeekDate", item.Date},
                                              {"RecType", exemption ? QStringLiteral("D") : QStringLiteral("E")}});
        },
        &Notes, true);
}

// Does not empty the table, unlike the other steps: the employees' entries saved by the step
// before are in it. Global entries share it under EmpID 0 and RecType G.
void TMigration::ConvertGlobalEntries()
{
    if (!m_globals.Found)
        return;
    StartBar(m_globals);
    m_failureText = QStringLiteral("The following error occurred saving the Global Daysaway record: ");
    for (int index = 0; index < m_globals.Records.size(); ++index) {
        const TV1Item item = DecodeV1Global(m_globals.Records[index]);
        m_recordPlace = RecordPlace(index, m_globals);
        if (const QString fault = EntryFault(item); !fault.isEmpty())
            Notes << QStringLiteral("The global entry of ") + DateText(item.Date) + QStringLiteral(" (ReasonID ")
                         + QString::number(item.ReasonID) + QStringLiteral(", ") + HoursText(item.Hours)
                         + QStringLiteral(" hours) in ") + m_recordPlace + QStringLiteral(" was skipped: ") + fault
                         + QLatin1Char('.');
        else
            AppendRow(m_dataMod.tblDaysaway, {{"EmpID", 0},
                                              {"ReasonID", item.ReasonID},
                                              {"Hours", double(item.Hours)},
                                              {"WeekDate", item.Date},
                                              {"RecType", QStringLiteral("G")}});
        StepBar();
    }
    m_recordPlace.clear();
}

TMigrationOutcome TMigration::Run()
{
    // Results of an earlier run on the same object must not mix with those of this one.
    FailedSteps.clear();
    StoppedAt.clear();
    Notes.clear();
    // Nothing is emptied for files that cannot be migrated whole.
    if (const QString problem = ReadAndCheckFiles(); !problem.isEmpty()) {
        Refuse(problem);
        return TMigrationOutcome::NotMigrated;
    }
    try {
        // Access is settled before the transaction begins and before anything is emptied, so a
        // refusal here has nothing to undo.
        m_dataMod.SetAccessMode(1);
        m_dataMod.FlushSuspended = true;
    } catch (const EDataBaseAccessError &error) {
        Refuse(error.Message());
        return TMigrationOutcome::NoAccess;
    }
    const std::function<void()> steps[] = {[this] { ConvertReasons(); },     [this] { ConvertPolicies(); },
                                           [this] { ConvertDepartments(); }, [this] { ConvertEmployees(); },
                                           [this] { ConvertAccruals(); },    [this] { ConvertEmployeeEntries(); },
                                           [this] { ConvertGlobalEntries(); }};
    // Tells the failure code below how far the run got: -1 during the settings, 0 to 6 during a
    // step, and 7, the size of the array, once the loop has ended and only the commit is left. It
    // is declared outside the try for that reason.
    int step = -1;
    QString message;
    try {
        // Lives inside the try block, so an exception destroys it, and with it the uncommitted
        // transaction, before the catch block runs.
        db::TransactionGuard guard({&m_dataMod.DaysawayDB});
        ConvertSettings();
        for (step = 0; step < int(std::size(steps)); ++step) {
            if (StepStarted)
                StepStarted(step);
            steps[step]();
            if (StepDone)
                StepDone(step);
        }
        // The steps are done, so a failing commit must be blamed neither on a record nor on the
        // last step's text.
        m_recordPlace.clear();
        m_failureText = QStringLiteral("The following error occurred saving the migrated data at the end of the migration: ");
        guard.Commit();
        return TMigrationOutcome::Migrated;
    } catch (const db::EngineError &error) {
        // The engine's message gives only its own reason; m_failureText adds what was being saved
        // at that moment.
        message = m_failureText + error.Message() + CR + CR + QStringLiteral("The record was NOT saved.");
    }
    // The transaction has been rolled back: every table is as it was before the migration.
    if (step < 0) {
        StoppedAt = QStringLiteral("while saving the settings");
    } else if (step >= int(std::size(steps))) {
        StoppedAt = QStringLiteral("at its end, while saving the migrated data");
    } else {
        FailedSteps << StepNames().value(step).trimmed();
        StoppedAt = QStringLiteral("in the step ") + FailedSteps.last();
        // Empty when the step failed outside its records, such as while emptying a table or saving
        // a counter.
        if (!m_recordPlace.isEmpty())
            StoppedAt += QStringLiteral(", at ") + m_recordPlace;
    }
    // The collected policy ids belong to rows that were rolled back.
    m_policies.clear();
    // Shown only now, so no transaction stays open while the message waits for the user.
    MessageDlg(message, mtError, mbOK);
    return TMigrationOutcome::NotMigrated;
}
