#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the record fillers give the windows: lines for list and drop-down boxes, and rows for list grids.
// The windows put them into their controls (widgets/RecordFillers.h).

// Lines of a list or drop-down box, each with the id of the record it stands for; 0 marks a line such as
// "<New Employee>" that stands for no record.
class TIDStringList {
public:
    void Clear() { Strings.clear(); IDs.clear(); }
    void Add(const QString &text, int id) { Strings << text; IDs << id; }
    int Count() const { return int(Strings.size()); }
    QStringList Strings;
    QList<int> IDs;
};

// The rows of a record list grid in display order, each the cell texts from column 0 on (as stored: grid
// cells show "&" as it is, unlike labels), and whether the
// deleted-record store holds records of the kind that can be brought back.
struct TGridRows {
    QList<QStringList> Rows;
    bool DeletedExist = false;
};
