#include "windows/dialogs/TDayTips.h"

#include <QFile>

#include "core/AppGlobals.h"
#include "core/settings/TPrefer.h"

TTipOfDayClass::TTipOfDayClass() = default;

TTipOfDayClass::~TTipOfDayClass()
{
    MoveForward();
    SavePreferenceValue(0, QStringLiteral("NextTip"), QString::number(m_currentTip), CurrentUserName);
    SavePreferenceValue(0, QStringLiteral("ShowTips"), ShowTips ? QStringLiteral("0") : QStringLiteral("1"),
                        CurrentUserName);
}

bool TTipOfDayClass::LoadTips()
{
    if (FileName.isEmpty())
        return false;
    // The flag first: a tips file that cannot be read must not turn the user's choice back on when the
    // window stores the check box at closing.
    const QString showTips = ReadPreferenceValue(0, QStringLiteral("ShowTips"));
    ShowTips = showTips.isEmpty() || showTips == QLatin1String("0");

    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A line break at the end of the last tip starts no new tip.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    m_tips = lines;
    m_lastTip = int(m_tips.size()) - 1;

    // A stored position that is missing, unreadable or outside the file starts again at the first tip.
    bool numeric = false;
    const int stored = ReadPreferenceValue(0, QStringLiteral("NextTip")).trimmed().toInt(&numeric);
    m_currentTip = numeric && stored >= 0 && stored <= m_lastTip ? stored : 0;

    return !m_tips.isEmpty();
}

QString TTipOfDayClass::CurrentTip() const
{
    if (m_currentTip < 0 || m_currentTip >= m_tips.size())
        return QString();
    return m_tips.at(m_currentTip);
}

void TTipOfDayClass::MoveForward()
{
    if (m_tips.isEmpty() || m_currentTip >= m_lastTip)
        m_currentTip = 0;
    else
        ++m_currentTip;
}

QString TTipOfDayClass::NextTip()
{
    MoveForward();
    return CurrentTip();
}

QString TTipOfDayClass::PreviousTip()
{
    if (m_tips.isEmpty())
        m_currentTip = 0;
    else if (m_currentTip <= 0)
        m_currentTip = m_lastTip;
    else
        --m_currentTip;
    return CurrentTip();
}
