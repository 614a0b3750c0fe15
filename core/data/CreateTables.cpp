/*
 * Keeps the column and index layout of the data tables and the in-memory work tables as literal
 * schemas, and creates or upgrades tables from them. Small builders turn short literals into field
 * and index definitions, and two list builders assemble these once into static lists. Lookup by
 * name and creation read those lists, whereas the upgrade starts from a table's own current
 * definitions and adds what its branch names. A new secondary index therefore belongs in both the
 * schema and the upgrade branch; one shared function per index keeps the two alike. Engine errors
 * are not caught here.
 */
#include "core/data/CreateTables.h"

#include <QCoreApplication>

#include "core/AppMessage.h"
#include "core/data/DataProgress.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

using db::FieldDef;
using db::FieldType;
using db::IndexDef;

namespace {

// Only Str passes a size; the other builders leave it at 0. For example, I32("EmpID", true) gives
// {"EmpID", Integer, 0, true}.
FieldDef Col(const char *name, FieldType type, int size = 0, bool required = false)
{
    return FieldDef{QString::fromLatin1(name), type, size, required};
}
FieldDef Str(const char *name, int size, bool required = false) { return Col(name, FieldType::String, size, required); }
FieldDef I16(const char *name, bool required = false) { return Col(name, FieldType::SmallInt, 0, required); }
FieldDef I32(const char *name, bool required = false) { return Col(name, FieldType::Integer, 0, required); }
FieldDef Bool(const char *name) { return Col(name, FieldType::Boolean); }
FieldDef Flt(const char *name) { return Col(name, FieldType::Float); }
FieldDef Dat(const char *name, bool required = false) { return Col(name, FieldType::Date, 0, required); }
FieldDef DTm(const char *name) { return Col(name, FieldType::DateTime); }
FieldDef Memo(const char *name) { return Col(name, FieldType::Memo); }

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list << QString::fromLatin1(n);
    return list;
}

// The order of the fields is the order of the key. The index gets no name, so AddMissingIndex,
// which looks by name, is of use for secondary indexes only.
IndexDef Primary(std::initializer_list<const char *> fields, bool caseInsensitive = false)
{
    IndexDef index;
    index.Fields = Names(fields);
    index.Primary = true;
    index.Unique = true;
    index.CaseInsensitive = caseInsensitive;
    return index;
}

// Uniqueness and case have no defaults, so each index function has to state both.
IndexDef Secondary(const char *name, std::initializer_list<const char *> fields, bool unique, bool caseInsensitive)
{
    IndexDef index;
    index.Name = QString::fromLatin1(name);
    index.Fields = Names(fields);
    index.Unique = unique;
    index.CaseInsensitive = caseInsensitive;
    return index;
}

// The secondary indexes the upgrade adds when an older table lacks them.
IndexDef PolicyNameIndex() { return Secondary("PolicyName", {"ReasonID", "PolicyName"}, true, true); }
// Unique without regard to case: "Sales" and "SALES" cannot both be departments.
IndexDef DeptNameIndex() { return Secondary("DeptName", {"DeptName"}, true, true); }
// Not unique, because two employees may share a full name.
IndexDef EmpNameIndex() { return Secondary("EmpName", {"LastName", "FirstName"}, false, true); }
IndexDef EmpCodeIndex() { return Secondary("EmpCode", {"EmpCode"}, false, true); }
IndexDef FieldNameIndex() { return Secondary("FieldName", {"FieldDesc"}, true, true); }
IndexDef ReasonNameIndex() { return Secondary("ReasonName", {"Reason"}, true, true); }
IndexDef ReasonCodeIndex() { return Secondary("ReasonCode", {"ReasonCode"}, false, true); }
// The primary key of Daysaway begins with EmpID and cannot narrow a search by date alone, such as
// the one in qryDayView; this index leads with WeekDate for that.
IndexDef DateReasonIndex() { return Secondary("DateReason", {"WeekDate", "ReasonID"}, false, true); }
IndexDef UserNameIndex() { return Secondary("UserName", {"UserName"}, true, true); }

// The list decides more than creation. MissingTables compares a folder with these names, and
// ForeignDataFile checks a same-named table for the primary key columns given here, so a changed
// key or an added table also changes which existing files the opening accepts.
QList<TTableSchema> BuildSchemas()
{
    QList<TTableSchema> list;
    // One row per policy and starting month: policy 7 may have bands from month 0 and month 12,
    // but not two from month 12. EndMonths is outside the key, so the key does not keep bands from
    // overlapping.
    list << TTableSchema{QStringLiteral("BenefitDetail"),
                         {I32("PolicyID", true), I16("StartMonths", true), Str("DisplayStartPeriod", 1), I16("EndMonths"),
                          Str("DisplayEndPeriod", 1), Flt("EarnedHours"), Flt("DisplayEarnedHours"),
                          Str("DisplayEarnedPeriod", 1), Flt("CarryOverHours"), Flt("MaximumHours")},
                         {Primary({"PolicyID", "StartMonths"})},
                         QStringLiteral("Benefit Accrual Policy Details")};
    // RateIncrease is the sixth column here but comes behind LockedBy in an upgraded table, so its
    // position differs between data files and only its name identifies it.
    list << TTableSchema{QStringLiteral("BenefitPolicy"),
                         {I32("PolicyID", true), I32("ReasonID"), Str("PolicyName", 30), Str("AccrualCode", 1),
                          Str("ValidateCode", 1), Str("RateIncrease", 1), Bool("DefaultPolicy"), Str("LockedBy", 30)},
                         {Primary({"PolicyID"}), PolicyNameIndex()},
                         QStringLiteral("Benefit Policies")};
    list << TTableSchema{QStringLiteral("Dept"),
                         {I32("DeptID", true), Str("DeptName", 50), Str("DeptCode", 15), Bool("ActiveFlag"),
                          I32("ManagerID"), Str("LockedBy", 30)},
                         {Primary({"DeptID"}), DeptNameIndex()},
                         QStringLiteral("Departments")};
    list << TTableSchema{QStringLiteral("EmpAccrual"),
                         {I32("EmpID", true), I32("ReasonID", true), Flt("AccruedHours"), Dat("AccrualDate"),
                          Str("LockedBy", 30)},
                         {Primary({"EmpID", "ReasonID"})},
                         QStringLiteral("Employee Benefit Accruals")};
    list << TTableSchema{QStringLiteral("EmpBenefit"),
                         {I32("EmpID", true), I32("ReasonID", true), I32("PolicyID"), Str("LockedBy", 30)},
                         {Primary({"EmpID", "ReasonID"})},
                         QString()};
    list << TTableSchema{QStringLiteral("EmpField"),
                         {I32("EmpID", true), I32("FieldID", true), Str("FieldValue", 30), Str("LockedBy", 30)},
                         {Primary({"EmpID", "FieldID"})},
                         QStringLiteral("Employee values for User Defined fields")};
    list << TTableSchema{QStringLiteral("Employee"),
                         {I32("EmpID", true), Str("LastName", 30), Str("FirstName", 20), Dat("StartDate"), Dat("EndDate"),
                          Bool("ActiveFlag"), Bool("EligibleFlag"), Str("EmpCode", 15), I32("DeptID"),
                          Str("Position", 30), Memo("Comments"), Str("LockedBy", 30)},
                         {Primary({"EmpID"}), EmpNameIndex(), EmpCodeIndex()},
                         QStringLiteral("Employee Information")};
    list << TTableSchema{QStringLiteral("Field"),
                         {I32("FieldID", true), Str("FieldDesc", 30), Bool("ActiveFlag"), Str("LockedBy", 30)},
                         {Primary({"FieldID"}), FieldNameIndex()},
                         QStringLiteral("User Defined Employee Information Fields")};
    list << TTableSchema{QStringLiteral("NextID"),
                         {Str("TableName", 10, true), I32("NextID", true)},
                         {Primary({"TableName"})},
                         QStringLiteral("Next Table ID Number")};
    list << TTableSchema{QStringLiteral("Prefer"),
                         {Str("PreferID", 20, true), Str("PreferValue", 50), Str("LockedBy", 30)},
                         {Primary({"PreferID"})},
                         QStringLiteral("User Preferences and Parameters")};
    list << TTableSchema{QStringLiteral("Reason"),
                         {I32("ReasonID", true), Str("Reason", 30), Str("ReasonCode", 1), Bool("ActiveFlag"),
                          Bool("PaidFlag"), Bool("OvertimeFlag"), Bool("PolicyFlag"), I32("DisplayColor"),
                          Str("LockedBy", 30)},
                         {Primary({"ReasonID"}), ReasonNameIndex(), ReasonCodeIndex()},
                         QStringLiteral("Daysaway Reasons")};
    // The sign of EmpID carries meaning in the fixed queries: 0 is a global entry, and a negative
    // number exempts that employee from one. With a global entry for a date and reason, a row with
    // EmpID -12 for the same date and reason removes it for employee 12. EmpID in the key lets all
    // these rows stand side by side, and real employee numbers must stay above 0.
    list << TTableSchema{QStringLiteral("Daysaway"),
                         {I32("EmpID", true), Dat("WeekDate", true), I32("ReasonID", true), Flt("Hours"), Memo("Comments"),
                          Str("RecType", 1), Str("ApprovedBy", 10), DTm("ApprovedWhen"), Str("LockedBy", 30)},
                         {Primary({"EmpID", "WeekDate", "ReasonID"}), DateReasonIndex()},
                         QStringLiteral("Employee Daysaway")};
    list << TTableSchema{QStringLiteral("Users"),
                         {I32("UserID", true), Str("UserName", 30), Str("UserAccess", 1), I32("EmpID"), Str("LockedBy", 30)},
                         {Primary({"UserID"}), UserNameIndex()},
                         QStringLiteral("Daysaway Users")};
    return list;
}

QList<TTableSchema> BuildMemorySchemas()
{
    QList<TTableSchema> list;
    // ReasonID and WeekDate lead the key, matching the filter of qryMemTotalHours. EmpID completes
    // it because an employee's own entry and a global one (EmpID 0) may share reason and date.
    list << TTableSchema{QStringLiteral("MemDaysaway"),
                         {I32("ReasonID", true), Dat("WeekDate", true), I32("EmpID", true), Flt("Hours")},
                         {Primary({"ReasonID", "WeekDate", "EmpID"}, true)},
                         QString()};
    // No key, since the load queries insert one row per leave entry and many share a month;
    // qryMemMonthHours adds them up. MonthNo may be 0 for a while: qryLoadAccrual1 stores an early
    // January 2024 entry as month 0 of 2024, and qryLoadAccrual3 turns that into month 12 of 2023.
    list << TTableSchema{QStringLiteral("MemAccrue"),
                         {I32("YearNo"), I32("MonthNo"), Flt("Hours"), I32("RecCount")},
                         {},
                         QString()};
    return list;
}

// Adds the index when the table lacks one of that name; true when the definitions changed.
bool AddMissingIndex(db::IndexDefs &indexes, const IndexDef &index)
{
    // Only the name is looked up; an index of that name over other columns counts as present.
    if (db::IndexOfIndex(indexes, index.Name) >= 0)
        return false;
    indexes << index;
    return true;
}

// Each missing index is added with an alteration of its own, so a failure leaves the earlier ones.
void AddIndexes(db::Table &table, std::initializer_list<IndexDef> wanted)
{
    for (const IndexDef &index : wanted) {
        // Read again for each index, because the alteration before may have changed the list. A
        // copy taken before the loop would lack the index just added.
        db::IndexDefs indexes = table.IndexDefs();
        if (AddMissingIndex(indexes, index))
            table.AlterTable(table.FieldDefs(), indexes);
        else if (!table.IndexIsCurrent(index))
            table.RebuildIndex(index); // built by an older release with collations it cannot search by
    }
}

// Widths are settled before the indexes are added. A LastName of 20 with a FirstName of 15 becomes
// 30 and 20; with a FirstName of 25 it becomes 30 and 25.
void UpdateEmployee(db::Table &table)
{
    db::FieldDefs fields = table.FieldDefs();
    const int last = db::IndexOfField(fields, QStringLiteral("LastName"));
    if (last < 0) {
        ShowMessage(QStringLiteral("Failed to fix Employee name fields."));
    } else if (fields[last].Size < 30) {
        // Older releases kept shorter names. Only ever widen: a wider column of a later release must
        // not be cut back, and neither must a FirstName that is already wider.
        fields[last].Size = 30;
        const int first = db::IndexOfField(fields, QStringLiteral("FirstName"));
        if (first >= 0 && fields[first].Size < 20)
            fields[first].Size = 20;
        // Both widths go into one alteration, which passes the table's present indexes along
        // unchanged.
        table.AlterTable(fields, table.IndexDefs());
    }
    // An index on a column the table lacks cannot be built; the message above has told of it.
    if (db::IndexOfField(table.FieldDefs(), QStringLiteral("LastName")) >= 0)
        AddIndexes(table, {EmpNameIndex()});
    // Does not depend on LastName, so it is added even when that column is absent.
    AddIndexes(table, {EmpCodeIndex()});
}

// The older layout has seven columns, so index 7 appends the new one; qMin keeps the insertion
// within a table of fewer, for instance at index 5 when there are five.
void UpdateBenefitPolicy(db::Table &table)
{
    db::FieldDefs fields = table.FieldDefs();
    if (db::IndexOfField(fields, QStringLiteral("RateIncrease")) < 0) {
        // Column number 8: behind LockedBy in a table of the older layout.
        fields.insert(qMin(7, int(fields.size())), Str("RateIncrease", 1));
        table.AlterTable(fields, table.IndexDefs());
    }
    AddIndexes(table, {PolicyNameIndex()});
}

} // namespace

const QList<TTableSchema> &DaysawayTableSchemas()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QList<TTableSchema> schemas = BuildSchemas();
    return schemas;
}

QStringList DaysawayTableNames()
{
    QStringList names;
    for (const TTableSchema &schema : DaysawayTableSchemas())
        names << schema.Name;
    return names;
}

const QList<TTableSchema> &MemoryTableSchemas()
{
    static const QList<TTableSchema> schemas = BuildMemorySchemas();
    return schemas;
}

// Returns a copy, matched without regard to case. An unknown name is recognised by the empty Name
// of the result.
TTableSchema TableSchema(const QString &tableName)
{
    for (const TTableSchema &schema : DaysawayTableSchemas())
        if (schema.Name.compare(tableName, Qt::CaseInsensitive) == 0)
            return schema;
    for (const TTableSchema &schema : MemoryTableSchemas())
        if (schema.Name.compare(tableName, Qt::CaseInsensitive) == 0)
            return schema;
    return TTableSchema();
}

// A table that exists is left alone, even when its layout is old; UpdateTableStructure deals with
// that. An error ends the loop without removing tables already created, so another call goes on
// with those still absent.
void CreateMissingTables(db::Database &database, bool step, TDataProgress *progress)
{
    for (const TTableSchema &schema : DaysawayTableSchemas()) {
        db::Table table(database, schema.Name);
        table.SetExclusive(true);
        if (!table.Exists())
            table.CreateTable(schema.Fields, schema.Indexes, schema.Description);
        // OpenTables announces 13 steps, one per schema; a table added to BuildSchemas needs that
        // number raised as well.
        if (step && progress)
            progress->StepIt();
        // Lets the display repaint between tables. Event handlers may thus run while only some of
        // the tables exist.
        QCoreApplication::processEvents();
    }
}

// Tables without a branch, such as NextID or Prefer, are left unchanged. OpenTables calls this
// before it opens each table, and the exclusive mode is set on a local Table object, not on the
// caller's.
void UpdateTableStructure(db::Database &database, const QString &tableName)
{
    db::Table table(database, tableName);
    table.SetExclusive(true);
    // The names compared below are in lower case, and a new branch must be too, or it would not
    // match.
    const QString name = tableName.toLower();
    if (name == QLatin1String("benefitpolicy"))
        UpdateBenefitPolicy(table);
    else if (name == QLatin1String("dept"))
        AddIndexes(table, {DeptNameIndex()});
    else if (name == QLatin1String("employee"))
        UpdateEmployee(table);
    else if (name == QLatin1String("field"))
        AddIndexes(table, {FieldNameIndex()});
    else if (name == QLatin1String("reason"))
        AddIndexes(table, {ReasonNameIndex(), ReasonCodeIndex()});
    else if (name == QLatin1String("daysaway"))
        AddIndexes(table, {DateReasonIndex()});
    else if (name == QLatin1String("users"))
        AddIndexes(table, {UserNameIndex()});
}

// OpenTables can come here again when it restarts with another folder; tables already present are
// skipped and keep their rows.
void CreateMemoryTables(db::Database &memory)
{
    for (const TTableSchema &schema : MemoryTableSchemas()) {
        db::Table table(memory, schema.Name);
        if (!table.Exists())
            table.CreateTable(schema.Fields, schema.Indexes, schema.Description);
    }
}
