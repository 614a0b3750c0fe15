#include "core/records/DaysawayReportList.h"

#include <algorithm>
#include <memory>

#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "platform/db/Cursor.h"
#include "platform/db/Database.h"

TDaysawayDataMod *TDaysawayReportListClass::DataModule() const { return m_dataMod ? m_dataMod : DaysawayDataMod; }

void TDaysawayReportListClass::ClearItems()
{
    m_items.clear();
    m_blocks.clear();
    m_blockSize = 0;
    m_blockUsed = 0;
}

TDaysawayRecClass &TDaysawayReportListClass::FreeSlot()
{
    if (m_blocks.empty() || m_blockUsed == m_blockSize) {
        m_blockSize = m_blocks.empty() ? 16 : std::min(2 * m_blockSize, 1024);
        m_blocks.push_back(std::make_unique<TDaysawayRecClass[]>(size_t(m_blockSize)));
        m_blockUsed = 0;
    }
    return m_blocks.back()[size_t(m_blockUsed)];
}

void TDaysawayReportListClass::TakeSlot()
{
    m_items.push_back(&m_blocks.back()[size_t(m_blockUsed)]);
    ++m_blockUsed;
}

bool TDaysawayReportListClass::LoadEntries()
{
    ClearItems();
    TDaysawayDataMod *dataMod = DataModule();
    TExemptionList exemptions;
    // With every employee selected, each row is tested for its own employee, so only a row that may be
    // exempted at all (see CanBeExempt) needs the exemptions of every employee: they are read at the
    // first such row. Read ahead, they would cost a second walk through the range's rows.
    bool exemptionsRead = Selector >= 0;
    if (Selector > 0) {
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

    // Every column of each entry comes with the list: no lookup per entry. The rows go straight from a
    // forward-only cursor into the entries, each column found once for the statement.
    QString sql = QStringLiteral("select * from Daysaway");
    switch (Selector) {
    case -2:
        sql += QStringLiteral(" where WeekDate between :StartDate and :EndDate");
        break;
    case -1:
        sql += QStringLiteral(" where EmpID > 0 and WeekDate between :StartDate and :EndDate");
        break;
    case 0:
        sql += QStringLiteral(" where EmpID = 0 and WeekDate between :StartDate and :EndDate");
        break;
    default:
        sql += QStringLiteral(" where (EmpID = 0 or EmpID = :Selector) and WeekDate between :StartDate and :EndDate");
        break;
    }
    sql += QStringLiteral(" order by WeekDate");
    db::Database &database = dataMod->DaysawayDB;
    if (!database.IsConnected())
        database.Connect();
    try {
        db::Cursor rows(database.GetSession(), sql);
        rows.Bind(QStringLiteral(":StartDate"), ToQDate(StartDate));
        rows.Bind(QStringLiteral(":EndDate"), ToQDate(EndDate));
        if (Selector > 0)
            rows.Bind(QStringLiteral(":Selector"), Selector);
        const TEntryColumns columns(rows.Fields());
        while (rows.Next()) {
            TDaysawayRecClass &item = FreeSlot();
            item.SetDataModule(m_dataMod);
            item.LoadFromRow(rows, columns);
            const int tested = Selector < 0 ? item.EmpID : Selector;
            // A row of no reason gives an entry with its key only; its kind is still the row's.
            const QString recType =
                item.ReasonID() != 0 ? item.RecType() : rows.Value(columns.RecType.At, columns.RecType.Type).toString();
            if (!exemptionsRead && CanBeExempt(recType, tested)) {
                LoadExemptions(exemptions, 0, StartDate, EndDate, dataMod);
                exemptionsRead = true;
            }
            if (IsExempt(exemptions, recType, tested, item.ReasonID(), item.WeekDate())) {
                // The slot takes the next row as a fresh entry.
                std::destroy_at(&item);
                std::construct_at(&item);
                continue;
            }
            TakeSlot();
        }
    } catch (...) {
        ClearItems(); // a read that failed part-way leaves no half list
        throw;
    }
    return true;
}
