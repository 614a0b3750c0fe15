#pragma once

#include <QFontMetrics>
#include <QList>
#include <QStringList>

// The active reasons with a benefit policy, in name order, and the widest name in pixels.
class TBenefitListClass {
public:
    explicit TBenefitListClass(const QFontMetrics &canvas);
    int Count() const { return int(m_names.size()); }
    QString GetName(int index) const { return m_names.at(index); }
    int GetReasonID(int index) const { return m_ids.at(index); }
    int MaxTextWidth() const { return m_maxTextWidth; }

private:
    QStringList m_names;
    QList<int> m_ids;
    int m_maxTextWidth = 0;
};
