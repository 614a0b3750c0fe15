#pragma once

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

// The order people read names in: the user's locale's collation (QCollator of the default locale), so
// under German "Ärger" stands beside "Arbeit" and "Études" beside "Eva", not after "Zeta". Lists read
// from the engine come in its own order (A-Z folded, other letters by code) and are put in this one
// before anybody sees them. Rows that tie keep the order they came in.

// The default locale's collation; the C locale, which compares code units, has the root collation of
// every language instead (what English uses), so a program started without a locale still sorts "Études"
// beside "Eva".
inline QCollator NameCollator()
{
    const QLocale locale;
    return QCollator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
}

// Sorts `rows` by the names `names(row)` gives (a QStringList: the first name decides, then the next).
template <typename Row, typename Names>
void SortByNames(QList<Row> &rows, Names names)
{
    if (rows.size() < 2)
        return;
    const QCollator collator = NameCollator();
    std::vector<std::vector<QCollatorSortKey>> keys;
    keys.reserve(rows.size());
    for (const Row &row : std::as_const(rows)) {
        std::vector<QCollatorSortKey> rowKeys;
        for (const QString &name : names(row))
            rowKeys.push_back(collator.sortKey(name));
        keys.push_back(std::move(rowKeys));
    }
    std::vector<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        const auto &ka = keys[size_t(a)], &kb = keys[size_t(b)];
        for (size_t i = 0; i < ka.size() && i < kb.size(); ++i)
            if (const int c = ka[i].compare(kb[i]); c != 0)
                return c < 0;
        return ka.size() < kb.size();
    });
    QList<Row> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype i : order)
        sorted << std::move(rows[i]);
    rows = std::move(sorted);
}

// Sorts lines of text by the text alone.
inline void SortNames(QStringList &names)
{
    SortByNames(names, [](const QString &name) { return QStringList{name}; });
}
