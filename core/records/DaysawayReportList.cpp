#include "core/records/DaysawayReportList.h"

#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

TDaysawayDataMod *TDaysawayReportListClass::DataModule() const { return m_dataMod ? m_dataMod : DaysawayDataMod; }

bool TDaysawayReportListClass::LoadEntries()
{
    ClearItems();
    TDaysawayDataMod *dataMod = DataModule();
    TExemptionList exemptions;
    if (Selector < 0) {
        LoadExemptions(exemptions, 0, StartDate, EndDate, dataMod);
    } else if (Selector > 0) {
        TEmployeeRecClass employee;
        employee.SetDataModule(m_dataMod);
        employee.EmpID = Selector;
        employee.Load();
        if (StartDate < employee.StartDate())
            StartDate = employee.StartDate();
        if (employee.EndDate() > 0 && employee.EndDate() < EndDate)
            EndDate = employee.EndDate();
        LoadExemptions(exemptions, Selector, StartDate, EndDate, dataMod);
    }

    // Every column of each entry comes with the list: no lookup per entry.
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select * from Daysaway"));
    switch (Selector) {
    case -2:
        query.AddLine(QStringLiteral(" where WeekDate between :StartDate and :EndDate"));
        break;
    case -1:
        query.AddLine(QStringLiteral(" where EmpID > 0 and WeekDate between :StartDate and :EndDate"));
        break;
    case 0:
        query.AddLine(QStringLiteral(" where EmpID = 0 and WeekDate between :StartDate and :EndDate"));
        break;
    default:
        query.AddLine(QStringLiteral(" where (EmpID = 0 or EmpID = :Selector) and WeekDate between :StartDate and :EndDate"));
        query.SetParam(QStringLiteral("Selector"), Selector);
        break;
    }
    query.AddLine(QStringLiteral(" order by WeekDate"));
    query.SetParam(QStringLiteral("StartDate"), ToQDate(StartDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(EndDate));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        auto item = std::make_unique<TDaysawayRecClass>();
        item->SetDataModule(m_dataMod);
        item->LoadFromRow(query);
        const int tested = Selector < 0 ? item->EmpID : Selector;
        if (IsExempt(exemptions, query.AsString(QStringLiteral("RecType")), tested, item->ReasonID(), item->WeekDate()))
            continue;
        m_items.push_back(std::move(item));
    }
    return true;
}
