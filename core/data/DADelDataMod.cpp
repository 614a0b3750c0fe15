/*
 * Keeps the rows deleted in a run in in-memory tables that exist as long as their store object. A
 * fixed list of schemas drives creation: the constructor registers the store under its data
 * module, opens the session if needed, creates the missing tables and opens each through its own
 * component. Other code reaches a store by data module or through the global pointer. The
 * destructor drops the tables and undoes both registrations. The data module must outlive the
 * store, because the tables work on its session and Memory database.
 */
#include "core/data/DADelDataMod.h"

#include <QCoreApplication>
#include <QHash>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "platform/db/EngineError.h"

// Set by the constructor and cleared by the destructor of the store it points to; it owns nothing
// and is null while no such store exists.
TDeletedDataMod *DeletedDataMod = nullptr;

namespace {

using db::FieldDef;
using db::FieldType;
using db::IndexDef;

struct TwinSchema {
    QString Name;
    db::FieldDefs Fields;
    db::IndexDefs Indexes;
};

// These builders keep the schema list readable. Size matters for strings alone, so the other types
// pass 0; a field may be empty unless its builder is given true.
FieldDef S(const char *name, int size) { return FieldDef{QLatin1String(name), FieldType::String, size, false}; }
FieldDef I(const char *name, bool required = false) { return FieldDef{QLatin1String(name), FieldType::Integer, 0, required}; }
FieldDef I16(const char *name, bool required = false) { return FieldDef{QLatin1String(name), FieldType::SmallInt, 0, required}; }
FieldDef B(const char *name) { return FieldDef{QLatin1String(name), FieldType::Boolean, 0, false}; }
FieldDef F(const char *name) { return FieldDef{QLatin1String(name), FieldType::Float, 0, false}; }
FieldDef D(const char *name, bool required = false) { return FieldDef{QLatin1String(name), FieldType::Date, 0, required}; }
FieldDef DT(const char *name) { return FieldDef{QLatin1String(name), FieldType::DateTime, 0, false}; }
FieldDef M(const char *name) { return FieldDef{QLatin1String(name), FieldType::Memo, 0, false}; }
// Comes last in each twin's field list, so the column has the same name and width of 30 in all of
// them.
FieldDef DeletedBy() { return S("DeletedBy", 30); }

// The primary index has no name, is unique and compares case-sensitively.
IndexDef Primary(const QStringList &fields) { return IndexDef{QString(), fields, true, true, false}; }
// Unique is chosen per index: DeptName passes true, while EmpName passes false because two
// employees may share a last and first name.
IndexDef Secondary(const char *name, const QStringList &fields, bool unique, bool noCase)
{
    return IndexDef{QLatin1String(name), fields, false, unique, noCase};
}

// The one source for both the names and the creation of the twins. A name here must match the one
// the constructor gives its table component, or the component opens a table that was not created.
const QList<TwinSchema> &TwinSchemas()
{
    static const QList<TwinSchema> schemas = {
        {QStringLiteral("DeletedDaysaway"),
         {I("EmpID", true), D("WeekDate", true), I("ReasonID", true), F("Hours"), M("Comments"), S("RecType", 1),
          S("ApprovedBy", 10), DT("ApprovedWhen"), DeletedBy()},
         {Primary({"EmpID", "WeekDate", "ReasonID"})}},
        {QStringLiteral("DeletedDept"),
         {I("DeptID", true), S("DeptName", 50), S("DeptCode", 15), B("ActiveFlag"), I("ManagerID"), DeletedBy()},
         {Primary({"DeptID"}), Secondary("DeptName", {"DeptName"}, true, true)}},
        {QStringLiteral("DeletedField"),
         {I("FieldID", true), S("FieldDesc", 30), B("ActiveFlag"), DeletedBy()},
         {Primary({"FieldID"}), Secondary("FieldName", {"FieldDesc"}, true, true)}},
        {QStringLiteral("DeletedReason"),
         {I("ReasonID", true), S("Reason", 30), S("ReasonCode", 1), B("ActiveFlag"), B("PaidFlag"), B("OvertimeFlag"),
          B("PolicyFlag"), I("DisplayColor"), DeletedBy()},
         {Primary({"ReasonID"}), Secondary("ReasonName", {"Reason"}, true, true)}},
        {QStringLiteral("DeletedBenefit"),
         {I("PolicyID", true), S("PolicyName", 30), I("ReasonID"), B("DefaultPolicy"), S("AccrualCode", 1),
          S("ValidateCode", 1), S("RateIncrease", 1), DeletedBy()},
         {Primary({"PolicyID"}), Secondary("PolicyName", {"ReasonID", "PolicyName"}, true, true)}},
        {QStringLiteral("DeletedBenefitDetail"),
         {I("PolicyID", true), I16("StartMonths", true), S("DisplayStartPeriod", 1), I16("EndMonths"),
          S("DisplayEndPeriod", 1), F("EarnedHours"), F("DisplayEarnedHours"), S("DisplayEarnedPeriod", 1),
          F("CarryOverHours"), F("MaximumHours"), DeletedBy()},
         {Primary({"PolicyID", "StartMonths"})}},
        {QStringLiteral("DeletedEmployee"),
         {I("EmpID"), S("LastName", 30), S("FirstName", 20), D("StartDate"), D("EndDate"), B("ActiveFlag"),
          B("EligibleFlag"), S("EmpCode", 15), I("DeptID"), S("Position", 30), M("Comments"), DeletedBy()},
         {Primary({"EmpID"}), Secondary("EmpName", {"LastName", "FirstName"}, false, true)}},
        {QStringLiteral("DeletedEmpAccrual"),
         {I("EmpID", true), I("ReasonID", true), F("AccruedHours"), D("AccrualDate"), DeletedBy()},
         {Primary({"EmpID", "ReasonID"})}},
        {QStringLiteral("DeletedEmpBenefit"),
         {I("EmpID", true), I("ReasonID"), I("PolicyID"), DeletedBy()},
         {Primary({"EmpID", "ReasonID"})}},
        {QStringLiteral("DeletedEmpField"),
         {I("EmpID", true), I("FieldID", true), S("FieldValue", 30), DeletedBy()},
         {Primary({"EmpID", "FieldID"})}},
        {QStringLiteral("DeletedUsers"),
         {I("UserID", true), S("UserName", 50), S("UserAccess", 1), I("EmpID"), DeletedBy()},
         {Primary({"UserID"}), Secondary("UserName", {"UserName"}, true, true)}},
    };
    return schemas;
}

// Maps a data module's address to its store without owning either. A function-local static is
// built on first use, so it does not depend on the initialization order of other units.
QHash<const TDaysawayDataMod *, TDeletedDataMod *> &Stores()
{
    static QHash<const TDaysawayDataMod *, TDeletedDataMod *> stores;
    return stores;
}

std::function<void()> &TerminateHandler()
{
    static std::function<void()> handler;
    return handler;
}

// An installed handler takes precedence. Without one, exit(1) reaches a running event loop, and
// with no application object nothing happens; StartupFailed records the failure in each case.
void RequestTermination()
{
    if (TerminateHandler())
        TerminateHandler()();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(1);
}

} // namespace

QStringList DeletedTableNames()
{
    QStringList names;
    for (const TwinSchema &schema : TwinSchemas())
        names << schema.Name;
    return names;
}

// Can be called repeatedly: a table that exists keeps its rows, and its structure is not compared.
// An engine error leaves the loop, so the tables after the failing one are not created.
void CreateDeletedTables(db::Database &memory)
{
    for (const TwinSchema &schema : TwinSchemas()) {
        db::Table table(memory, schema.Name);
        if (!table.Exists())
            table.CreateTable(schema.Fields, schema.Indexes);
    }
}

// The initializers use the parameter because m_dataMod is declared after the tables and is not yet
// bound when they are built. Unlike the rest, qryDetailBlank runs on the data file's database.
TDeletedDataMod::TDeletedDataMod(TDaysawayDataMod &dataMod)
    : tblDaysawayDelete(dataMod.MemoryDB, QStringLiteral("DeletedDaysaway")),
      tblDeptsDelete(dataMod.MemoryDB, QStringLiteral("DeletedDept")),
      tblFieldsDelete(dataMod.MemoryDB, QStringLiteral("DeletedField")),
      qryBlank(dataMod.MemoryDB),
      tblReasonsDelete(dataMod.MemoryDB, QStringLiteral("DeletedReason")),
      qryDetailBlank(dataMod.DaysawayDB),
      tblBenefitDelete(dataMod.MemoryDB, QStringLiteral("DeletedBenefit")),
      tblBenefitDetailDelete(dataMod.MemoryDB, QStringLiteral("DeletedBenefitDetail")),
      tblEmpsDelete(dataMod.MemoryDB, QStringLiteral("DeletedEmployee")),
      tblEmpAccrualDelete(dataMod.MemoryDB, QStringLiteral("DeletedEmpAccrual")),
      tblEmpFieldDelete(dataMod.MemoryDB, QStringLiteral("DeletedEmpField")),
      tblEmpBenefitDelete(dataMod.MemoryDB, QStringLiteral("DeletedEmpBenefit")),
      tblUsersDelete(dataMod.MemoryDB, QStringLiteral("DeletedUsers")),
      m_dataMod(dataMod)
{
    // Runs parallel to m_componentNames: TableByName uses one index for both, so a new twin goes
    // into the same position in each. The order is not that of DeletedTableNames: index 8 is
    // tblEmpFieldDelete here but DeletedEmpBenefit there.
    m_tables = {&tblDaysawayDelete, &tblDeptsDelete,         &tblFieldsDelete, &tblReasonsDelete,
                &tblBenefitDelete,  &tblBenefitDetailDelete, &tblEmpsDelete,   &tblEmpAccrualDelete,
                &tblEmpFieldDelete, &tblEmpBenefitDelete,    &tblUsersDelete};
    m_componentNames = {QStringLiteral("tblDaysawayDelete"),      QStringLiteral("tblDeptsDelete"),
                        QStringLiteral("tblFieldsDelete"),        QStringLiteral("tblReasonsDelete"),
                        QStringLiteral("tblBenefitDelete"),       QStringLiteral("tblBenefitDetailDelete"),
                        QStringLiteral("tblEmpsDelete"),          QStringLiteral("tblEmpAccrualDelete"),
                        QStringLiteral("tblEmpFieldDelete"),      QStringLiteral("tblEmpBenefitDelete"),
                        QStringLiteral("tblUsersDelete")};
    Stores().insert(&m_dataMod, this);
    // DaysawayDataMod must already be set at this point for the store to become the program's; a
    // store on another module leaves the pointer alone.
    if (!DeletedDataMod && &m_dataMod == DaysawayDataMod)
        DeletedDataMod = this;

    try {
        if (!m_dataMod.DaysawaySession.IsActive())
            m_dataMod.DaysawaySession.Open();
        CreateDeletedTables(StoreDatabase());
    } catch (const db::EngineError &) {
        // Reported per table below, where the open fails.
    }
    for (db::Table *table : m_tables) {
        // The try sits inside the loop so that one failing table gets its own message and the next
        // is still attempted.
        try {
            table->SetExclusive(true);
            table->SetReadOnly(false);
            table->Open();
        } catch (const db::EngineError &e) {
            AppMessageDlg(QStringLiteral("Deleted record file error"),
                          QStringLiteral("Unsuccessful attempt to create the ") + table->TableName()
                              + QStringLiteral(" table to be used for holding deleted records.  Please")
                              + QStringLiteral(" contact Quellmark Rozozavuz and inform them of the")
                              + QStringLiteral(" following error:") + QStringLiteral("\n\n") + e.Message(),
                          mtError, mbOK);
            StartupFailed = true;
            RequestTermination();
        }
    }
}

TDeletedDataMod::~TDeletedDataMod()
{
    for (db::Table *table : m_tables) {
        // Caught per table, so one failure does not keep the others from being dropped and no
        // engine error escapes the destructor.
        try {
            table->Close();
            if (table->Exists())
                table->DeleteTable();
        } catch (const db::EngineError &) {
        } catch (const std::exception &) {
        }
    }
    // A later store on the same module replaces the entry. If A and then B register, destroying A
    // finds B here and leaves it registered.
    if (Stores().value(&m_dataMod) == this)
        Stores().remove(&m_dataMod);
    if (DeletedDataMod == this)
        DeletedDataMod = nullptr;
}

db::Database &TDeletedDataMod::StoreDatabase() const
{
    return m_dataMod.MemoryDB;
}

db::Table *TDeletedDataMod::TableByName(const QString &componentName) const
{
    // Compares without regard to case, so "TBLDEPTSDELETE" finds tblDeptsDelete too.
    for (int i = 0; i < m_componentNames.size(); ++i)
        if (m_componentNames[i].compare(componentName, Qt::CaseInsensitive) == 0)
            return m_tables[i];
    return nullptr;
}

// Each table is closed before it is emptied, and reopened if it was open before. Engine errors go
// to the caller, leaving the tables after the failing one as they were.
void TDeletedDataMod::EmptyAll()
{
    for (db::Table *table : m_tables) {
        const bool wasOpen = table->IsActive();
        if (wasOpen)
            table->Close();
        table->EmptyTable();
        if (wasOpen)
            table->Open();
    }
}

TDeletedDataMod *TDeletedDataMod::ForDataModule(const TDaysawayDataMod *dataMod)
{
    // A plain lookup that adds no entry; a null module gives nullptr, since stores register under
    // the address of a real one.
    return Stores().value(dataMod, nullptr);
}

// Shared by all stores, so install it before the first is constructed. An empty function brings
// back the default.
void TDeletedDataMod::SetTerminateHandler(std::function<void()> handler)
{
    TerminateHandler() = std::move(handler);
}
