#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Query.h"
#include "platform/db/Table.h"

class TDaysawayDataMod;

// Creates, in the Memory database, each of the eleven twin tables of the deleted-records store that does
// not exist yet.
void CreateDeletedTables(db::Database &memory);
// The twin tables' names in their creation order ("DeletedDaysaway", "DeletedDept", ...).
QStringList DeletedTableNames();

// The deleted-records store: one in-memory twin per data table (Prefer and NextID aside) holding the rows
// deleted in this run, with DeletedBy in place of LockedBy. It lives on the data module's session, so that
// a delete and its copy share one transaction, and on its Memory database, so that closing the data file
// for a backup or restore leaves it alone. The twin of a table component is the component whose name is
// the live component's name followed by "Delete" (tblDepts -> tblDeptsDelete).
class TDeletedDataMod {
public:
    // DataModuleCreate: creates and opens the twin tables; a failure is shown, sets StartupFailed and asks
    // the application to end, and the remaining tables are still tried.
    explicit TDeletedDataMod(TDaysawayDataMod &dataMod);
    // DataModuleDestroy: closes and drops every twin table; engine errors are ignored.
    ~TDeletedDataMod();
    TDeletedDataMod(const TDeletedDataMod &) = delete;
    TDeletedDataMod &operator=(const TDeletedDataMod &) = delete;

    db::Table tblDaysawayDelete;
    db::Table tblDeptsDelete;
    db::Table tblFieldsDelete;
    db::Query qryBlank;
    db::Table tblReasonsDelete;
    db::Query qryDetailBlank;
    db::Table tblBenefitDelete;
    db::Table tblBenefitDetailDelete;
    db::Table tblEmpsDelete;
    db::Table tblEmpAccrualDelete;
    db::Table tblEmpFieldDelete;
    db::Table tblEmpBenefitDelete;
    db::Table tblUsersDelete;

    TDaysawayDataMod &DataModule() const { return m_dataMod; }
    db::Database &StoreDatabase() const;   // the Memory database of the data module's session

    const QList<db::Table *> &Tables() const { return m_tables; }
    // A twin by its component name ("tblDeptsDelete"); nullptr when there is none.
    db::Table *TableByName(const QString &componentName) const;
    // Empties every twin (a restore of the whole database makes the deleted rows meaningless).
    void EmptyAll();

    // The store of a data module; nullptr when it has none.
    static TDeletedDataMod *ForDataModule(const TDaysawayDataMod *dataMod);

    // Asks the application to end after a failed creation. Default: the running event loop ends.
    static void SetTerminateHandler(std::function<void()> handler);

private:
    TDaysawayDataMod &m_dataMod;
    QList<db::Table *> m_tables;
    QStringList m_componentNames;
};

// The program's store: the first store made on the program's data module (DaysawayDataMod).
extern TDeletedDataMod *DeletedDataMod;
