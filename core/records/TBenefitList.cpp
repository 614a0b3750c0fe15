/*
 * Builds its list once, in the constructor: reads the reasons, sorts them and measures the names
 * in the caller's font; with no data module the list stays empty.
 */
#include "core/records/TBenefitList.h"
#include "core/records/RecordRows.h"
#include "core/records/SortName.h"

#include "core/data/DADataMod.h"
#include "platform/db/Query.h"

TBenefitListClass::TBenefitListClass(const QFontMetrics &canvas)
{
    if (!DaysawayDataMod)
        return;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select ReasonID, Reason from Reason where ActiveFlag = 1 and PolicyFlag = 1"));
    query.Open();
    TIDStringList reasons;
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        reasons.Add(query.AsString(QStringLiteral("Reason")), query.AsInteger(QStringLiteral("ReasonID")));
    SortLinesByName(reasons);
    // Copied after the sort, so one index finds a name and its ID.
    m_names = reasons.Strings;
    m_ids = reasons.IDs;
    for (const QString &name : std::as_const(m_names))
        m_maxTextWidth = qMax(m_maxTextWidth, canvas.horizontalAdvance(name));
}
