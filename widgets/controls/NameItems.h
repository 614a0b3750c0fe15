#pragma once

#include <QListWidgetItem>
#include <QTableWidgetItem>

// Lines and cells of names for boxes and grids that sort themselves: they sort in the order the lists
// were filled in (CompareNames, platform/text/NameOrder.h) under every locale, the C locale included,
// not by the code units Qt's own items compare.

class TNameLine : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override;
};

class TNameCell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override;
};
