/*
 * Prepares one INSERT for leave entries when the appender is built, then resets, binds and runs
 * that statement for each row. The constructor connects the database first if it isn't connected
 * yet. Append gives a duplicate key its own exception and passes other engine errors on.
 */
#include "core/records/EntryAppend.h"

#include "core/data/DADataMod.h"
#include "core/records/TDaysaway.h"
#include "platform/db/EngineError.h"
#include "platform/db/Sql.h"

TEntryAppender::TEntryAppender(TDaysawayDataMod *dataMod)
{
    // Without a dataMod the global data module is used, so one of the two must exist by now.
    TDaysawayDataMod *dm = dataMod ? dataMod : DaysawayDataMod;
    if (!dm->DaysawayDB.IsConnected())
        dm->DaysawayDB.Connect();
    // Bound by position, row after row: the statement is the one hot spot of a large import.
    m_insert = dm->DaysawayDB.GetSession().Prepare(
        QStringLiteral("INSERT INTO %1.Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType, LockedBy) "
                       "VALUES (?1, ?2, ?3, ?4, NULL, 'E', NULL)")
            .arg(dm->DaysawayDB.QuotedSchema()));
}

TEntryAppender::~TEntryAppender() = default;

void TEntryAppender::Append(int empID, TDate weekDate, int reasonID, float hours)
{
    // Ends the previous row's run before new values are bound to the same statement.
    m_insert->Reset();
    m_insert->BindInteger(1, empID).BindDate(2, ToQDate(weekDate)).BindInteger(3, reasonID).BindReal(4, hours);
    try {
        m_insert->Run();
    } catch (const db::EngineError &e) {
        if (e.Code() == db::ErrorCode::DuplicateKey)
            throw EDuplicateDAKeyError(QStringLiteral("A Daysaway entry already exists for this Employee for this Date and Reason."));
        throw;
    }
}
