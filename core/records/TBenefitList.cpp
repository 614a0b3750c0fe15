#include "core/records/TBenefitList.h"

#include "core/data/DADataMod.h"
#include "platform/db/Query.h"

TBenefitListClass::TBenefitListClass(const QFontMetrics &canvas)
{
    if (!DaysawayDataMod)
        return;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select ReasonID, Reason from Reason where ActiveFlag = 1 and PolicyFlag = 1 "
                                 "order by Reason collate nocase"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next()) {
        const QString name = query.AsString(QStringLiteral("Reason"));
        m_names << name;
        m_ids << query.AsInteger(QStringLiteral("ReasonID"));
        m_maxTextWidth = qMax(m_maxTextWidth, canvas.horizontalAdvance(name));
    }
}
