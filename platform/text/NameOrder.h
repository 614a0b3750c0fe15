#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <string>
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

namespace NameOrderDetail {

// A name of ASCII letters, digits and spaces only.
inline bool IsPlain(const QString &name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' '))
            return false;
    }
    return true;
}

// The collation English and German use (the root order), on plain names: spaces before digits before
// letters, letters as one case; where that ties, the first letter that differs in case puts the lower
// case first. It gives what QCollator gives there, without building a sort key for every name.
inline int ComparePlain(const QString &a, const QString &b)
{
    const int primary = a.compare(b, Qt::CaseInsensitive);
    if (primary != 0)
        return primary;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i].isLower() ? -1 : 1;
    return 0;
}

inline bool UsesRootOrder(const QLocale &locale)
{
    return locale.language() == QLocale::C || locale.language() == QLocale::English || locale.language() == QLocale::German;
}

// Two plain names compared with A-Z in one case: what QString's comparison ignoring case gives on them.
inline int ComparePlainNoCase(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace NameOrderDetail

// Two names compared in the order SortByNames puts them in (one name each): the default locale's
// collation, C read as English. For windows that re-sort what the lists gave them.
inline int CompareNames(const QString &a, const QString &b)
{
    // One collator for each locale in turn: building one for every comparison would cost more than it.
    thread_local QLocale locale;
    thread_local QCollator collator = NameCollator();
    thread_local bool rootOrder = NameOrderDetail::UsesRootOrder(locale);
    if (QLocale() != locale) {
        locale = QLocale();
        collator = NameCollator();
        rootOrder = NameOrderDetail::UsesRootOrder(locale);
    }
    if (rootOrder && NameOrderDetail::IsPlain(a) && NameOrderDetail::IsPlain(b))
        return NameOrderDetail::ComparePlain(a, b);
    return collator.compare(a, b);
}

// Follows a person's two names row by row as they come in the engine's order without case: in order
// while every name is plain and each row stands at or after the one before in the name order of
// SortByNames. Rows found in order need no sort; no row is copied for the check.
class PlainNameOrderCheck {
public:
    PlainNameOrderCheck() : m_inOrder(NameOrderDetail::UsesRootOrder(QLocale())) {}
    void Add(const QString &last, const QString &first)
    {
        if (!m_inOrder)
            return;
        if (!NameOrderDetail::IsPlain(last) || !NameOrderDetail::IsPlain(first)) {
            m_inOrder = false;
            return;
        }
        if (m_any && Compare(m_last, m_first, last, first) > 0)
            m_inOrder = false;
        m_last = last;
        m_first = first;
        m_any = true;
    }
    bool InOrder() const { return m_inOrder; }

private:
    static int Compare(const QString &a1, const QString &a2, const QString &b1, const QString &b2)
    {
        if (const int c = NameOrderDetail::ComparePlainNoCase(a1, b1); c != 0)
            return c;
        if (const int c = NameOrderDetail::ComparePlainNoCase(a2, b2); c != 0)
            return c;
        if (const int c = NameOrderDetail::ComparePlain(a1, b1); c != 0)
            return c;
        return NameOrderDetail::ComparePlain(a2, b2);
    }
    QString m_last, m_first;
    bool m_inOrder;
    bool m_any = false;
};

// Sorts `rows` by the names `names(row)` gives (a QStringList: the first name decides, then the next).
template <typename Row, typename Names>
void SortByNames(QList<Row> &rows, Names names)
{
    if (rows.size() < 2)
        return;
    std::vector<QStringList> texts;
    texts.reserve(rows.size());
    bool plain = NameOrderDetail::UsesRootOrder(QLocale());
    for (const Row &row : std::as_const(rows)) {
        texts.push_back(names(row));
        for (const QString &name : texts.back())
            plain = plain && NameOrderDetail::IsPlain(name);
    }
    std::vector<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto reorder = [&rows, &order] {
        QList<Row> sorted;
        sorted.reserve(rows.size());
        for (const qsizetype i : order)
            sorted << std::move(rows[i]);
        rows = std::move(sorted);
    };
    if (plain) {
        // Each row's names in one case, joined by a byte below every character a plain name holds.
        std::vector<std::string> primary;
        primary.reserve(texts.size());
        for (const QStringList &rowNames : texts) {
            std::string key;
            for (const QString &name : rowNames) {
                for (const QChar c : name)
                    key += char(c.toLower().unicode());
                key += '\x01';
            }
            primary.push_back(std::move(key));
        }
        std::stable_sort(order.begin(), order.end(), [&texts, &primary](qsizetype a, qsizetype b) {
            if (const int c = primary[size_t(a)].compare(primary[size_t(b)]); c != 0)
                return c < 0;
            const QStringList &ta = texts[size_t(a)], &tb = texts[size_t(b)];
            for (qsizetype i = 0; i < ta.size() && i < tb.size(); ++i)
                if (const int c = NameOrderDetail::ComparePlain(ta[i], tb[i]); c != 0)
                    return c < 0;
            return false;
        });
        reorder();
        return;
    }
    // As on the plain path: every name without letter case first ("Smith, alice" before "smith, Bob"),
    // then letter case where the names are the same but for it.
    const QCollator collator = NameCollator();
    QCollator withoutCase = collator;
    withoutCase.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::vector<QCollatorSortKey>> keys;
    keys.reserve(rows.size());
    for (const QStringList &rowNames : texts) {
        std::vector<QCollatorSortKey> rowKeys;
        for (const QString &name : rowNames)
            rowKeys.push_back(withoutCase.sortKey(name));
        keys.push_back(std::move(rowKeys));
    }
    std::stable_sort(order.begin(), order.end(), [&keys, &texts, &collator](qsizetype a, qsizetype b) {
        const auto &ka = keys[size_t(a)], &kb = keys[size_t(b)];
        for (size_t i = 0; i < ka.size() && i < kb.size(); ++i)
            if (const int c = ka[i].compare(kb[i]); c != 0)
                return c < 0;
        if (ka.size() != kb.size())
            return ka.size() < kb.size();
        const QStringList &ta = texts[size_t(a)], &tb = texts[size_t(b)];
        for (qsizetype i = 0; i < ta.size(); ++i)
            if (const int c = collator.compare(ta[i], tb[i]); c != 0)
                return c < 0;
        return false;
    });
    reorder();
}

// Sorts lines of text by the text alone.
inline void SortNames(QStringList &names)
{
    SortByNames(names, [](const QString &name) { return QStringList{name}; });
}
