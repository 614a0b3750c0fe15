#pragma once

#include <QString>
#include <QStringList>

// Reads the tips file (one tip per line, numbered from 0) and keeps the reader's place between runs in
// the "NextTip" and "ShowTips" values of section Initialization.
class TTipOfDayClass {
public:
    TTipOfDayClass();
    // Moves on once more and stores the position and the show-tips flag for the current user, so the
    // next start begins with the tip after the one shown last.
    ~TTipOfDayClass();
    TTipOfDayClass(const TTipOfDayClass &) = delete;
    TTipOfDayClass &operator=(const TTipOfDayClass &) = delete;

    // Reads the file and the stored position and flag; false without a file name, when the file cannot
    // be read, or when it holds no tip.
    bool LoadTips();

    // The tip at the current index; empty when there is none.
    QString CurrentTip() const;
    // Moves forward (after the last tip comes the first) and gives that tip.
    QString NextTip();
    // Moves back (before the first tip comes the last) and gives that tip.
    QString PreviousTip();

    QString FileName;
    bool ShowTips = true;

    int LastTipIndex() const { return m_lastTip; }
    int CurrentIndex() const { return m_currentTip; }
    int TipCount() const { return int(m_tips.size()); }

private:
    void MoveForward();

    int m_lastTip = 0;
    int m_currentTip = 0;
    QStringList m_tips;
};
