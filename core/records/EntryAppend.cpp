#include "core/records/EntryAppend.h"

#include "core/data/DADataMod.h"
#include "core/records/TDaysaway.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"

TEntryAppender::TEntryAppender(TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod *dm = dataMod ? dataMod : DaysawayDataMod;
    m_insert = std::make_unique<db::Query>(dm->DaysawayDB);
    m_insert->AddLine(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType, LockedBy) "
                                     "VALUES (:EmpID, :WeekDate, :ReasonID, :Hours, NULL, 'E', NULL)"));
    m_insert->Prepare();
}

TEntryAppender::~TEntryAppender() = default;

void TEntryAppender::Append(int empID, TDate weekDate, int reasonID, float hours)
{
    m_insert->SetParam(QStringLiteral("EmpID"), empID);
    m_insert->SetParam(QStringLiteral("WeekDate"), ToQDate(weekDate));
    m_insert->SetParam(QStringLiteral("ReasonID"), reasonID);
    m_insert->SetParam(QStringLiteral("Hours"), double(hours));
    try {
        m_insert->ExecSQL();
    } catch (const db::EngineError &e) {
        if (e.Code() == db::ErrorCode::DuplicateKey)
            throw EDuplicateDAKeyError(QStringLiteral("A Daysaway entry already exists for this Employee for this Date and Reason."));
        throw;
    }
}
