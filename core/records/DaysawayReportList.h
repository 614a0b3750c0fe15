#pragma once

#include <memory>
#include <vector>

#include "core/DateLib.h"
#include "core/records/TDaysaway.h"

class TDaysawayDataMod;

// Entries selected for the reports, the export and the main calendar. Selector: -2 every row (exemption rows
// included; callers pass over negative EmpIDs), -1 every employee entry, 0 the global entries, n > 0 employee
// n with the global entries not exempted for n, within n's employment (StartDate and EndDate are narrowed).
class TDaysawayReportListClass {
public:
    TDaysawayReportListClass() = default;
    TDaysawayReportListClass(const TDaysawayReportListClass &) = delete;
    TDaysawayReportListClass &operator=(const TDaysawayReportListClass &) = delete;

    int Selector = -2;
    TDate StartDate = 0;
    TDate EndDate = 0;

    TDaysawayRecClass *Items(int index) const { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void ClearItems();
    // ERecNotFoundError for a selector naming a missing employee.
    bool LoadEntries();

    void SetDataModule(TDaysawayDataMod *dataMod) { m_dataMod = dataMod; }

private:
    TDaysawayDataMod *DataModule() const;
    TDaysawayRecClass &FreeSlot(); // a fresh entry, not yet an item
    void TakeSlot();               // the fresh entry becomes the last item

    // The entries are made in blocks, each twice the one before up to a bound: one allocation serves
    // many entries of a long list, and a short list makes few entries it does not use.
    std::vector<std::unique_ptr<TDaysawayRecClass[]>> m_blocks;
    int m_blockSize = 0;
    int m_blockUsed = 0;
    std::vector<TDaysawayRecClass *> m_items;
    TDaysawayDataMod *m_dataMod = nullptr;
};
