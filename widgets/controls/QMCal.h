#pragma once

#include <QWidget>

#include <functional>

#include "core/DateLib.h"

// A month grid: one row of day names over six week rows. Days of the neighbouring months show in grey
// and a click on one of them moves to that month.
class TQMCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TQMCalendar(QWidget *parent = nullptr);

    TDate CalendarDate() const { return FromQDate(m_date); }
    void SetCalendarDate(TDate date);
    int Day() const { return m_date.day(); }
    int Month() const { return m_date.month(); }
    int Year() const { return m_date.year(); }
    void SetDay(int value);
    void SetMonth(int value);
    void SetYear(int value);

    int StartOfWeek() const { return m_startOfWeek; }   // 0 = Sunday .. 6
    void SetStartOfWeek(int value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool UseCurrentDate() const { return m_useCurrentDate; }
    void SetUseCurrentDate(bool value) { m_useCurrentDate = value; }
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int value);

    // Day number, counted from the 1st of the shown month, of the first week row's first cell.
    int MonthOffset() const { return m_monthOffset; }

    virtual int DaysPerMonth(int year, int month) const;
    virtual int DaysThisMonth() const;
    virtual int DaysLastMonth() const;
    virtual bool IsLeapYear(int year) const;
    virtual void UpdateCalendar();

    void PrevMonth() { ChangeMonth(-1); }
    void NextMonth() { ChangeMonth(1); }
    void ChangeMonth(int delta);

    // Text of a cell: day names in row 0, day numbers in rows 1 to 6.
    QString CellText(int col, int row) const;
    // The cell's day number counted from the 1st of the shown month (below 1 or above the month's
    // length for the grey days).
    int CellDayNumber(int col, int row) const { return m_monthOffset + col + (row - 1) * 7; }
    bool IsGreyCell(int col, int row) const;
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    QRect CellRect(int col, int row) const;
    bool MouseToCell(const QPoint &pos, int &col, int &row) const;

    int DefaultColWidth() const { return m_colWidth; }
    int DefaultRowHeight() const { return m_rowHeight; }
    int HeaderRowHeight() const { return m_headerHeight; }
    void SetDefaultColWidth(int value);
    void SetDefaultRowHeight(int value);
    void SetHeaderRowHeight(int value);

    std::function<void(TQMCalendar *)> OnChange;
    std::function<void(TQMCalendar *)> OnClick;
    std::function<void(TQMCalendar *)> OnDblClick;

    QSize sizeHint() const override;

protected:
    virtual bool SelectCell(int col, int row);
    virtual void Click();
    virtual void Change();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetShownDate(const QDate &date);
    bool MoveSelection(int col, int row);

    QDate m_date;
    int m_monthOffset = 1;
    int m_startOfWeek = 0;
    bool m_readOnly = false;
    bool m_useCurrentDate = true;
    bool m_updating = false;
    int m_gridLineWidth = 1;
    int m_col = 0;
    int m_row = 1;
    int m_colWidth = 24;
    int m_rowHeight = 16;
    int m_headerHeight = 17;
};
