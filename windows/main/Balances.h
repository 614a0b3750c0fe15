#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>

#include "core/DateLib.h"

// The balances panel's stored sort: the column (kept as read) and the direction of the reason names.
struct TBalancesSort {
    int Column = 0;
    bool Ascending = true;
};

// "column,0" ascending or "column,1" descending; anything else (empty, no comma, a column that is no
// grid column, another direction character) gives column 0, ascending.
TBalancesSort ParseBalancesSort(const QString &text);
QString BalancesSortText(const TBalancesSort &sort);

// LoadEmployeeLeave with the panel's warning "Record fetch error" on an engine error; false then.
bool LoadLeaveOrWarn(int EmpID, TDate StartDate, TDate EndDate);
// The panel's warning "Accrual data error" for an engine error while the balances were computed.
void WarnAccrualDataError(int EmpID, const QString &message);

// Balance grid cells: amounts right-aligned in the hour display format, negative ones in bold red.
class TBalancesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The shown text of a cell, and whether it is drawn as a negative amount.
    static QString CellText(int column, const QString &stored, bool *negative = nullptr);
    // The text as drawn in `width` pixels: a reason's name shortened with an ellipsis, an amount whole.
    static QString FittedText(const QFontMetrics &metrics, int column, const QString &text, int width);
};

// Day-list items: the first character is the kind ("G" a global entry gets its picture), the rest is shown.
class TDayViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
