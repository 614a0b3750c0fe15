#include "core/accrual/MemDaysaway.h"

#include "core/accrual/AccrualComputation.h"
#include "core/data/DADataMod.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

void LoadMemDaysaway(int EmpID, TDate StartDate, TDate EndDate)
{
    TDaysawayDataMod &dm = *DaysawayDataMod;
    EndAccrualComputation();
    // The leave and everything the employee's balances look up, under one lock of the data file.
    db::ReadScope scope(dm.DaysawayDB);
    dm.qryUnloadMemory.ExecSQL();
    // Without a hire date every global entry up to the end date counts.
    const QDate from = StartDate > 0 ? ToQDate(StartDate) : QDate(1, 1, 1);
    const QDate to = EndDate > 0 ? ToQDate(EndDate) : QDate(2999, 12, 31);
    dm.qryLoadMemory.SetParam(QStringLiteral("EmpID"), EmpID);
    dm.qryLoadMemory.SetParam(QStringLiteral("EmpStartDate"), from);
    dm.qryLoadMemory.SetParam(QStringLiteral("EmpEndDate"), to);
    dm.qryLoadMemory.ExecSQL();
    dm.qryEmpGlobalDel.SetParam(QStringLiteral("EmpID"), EmpID);
    dm.qryEmpGlobalDel.ExecSQL();
    BeginAccrualComputation(EmpID);
    scope.End();
}

QString MemDaysawayErrorText(int EmpID, const QString &message)
{
    return QStringLiteral("The following error occurred obtaining the Daysaway records for Employee ") +
           QString::number(EmpID) + QStringLiteral(": ") + message;
}
