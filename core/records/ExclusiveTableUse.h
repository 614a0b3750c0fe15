#pragma once

#include <QString>
#include <functional>

namespace db {
class Table;
}

// Holds a table exclusively for a user's delete of one of its rows and opens it shared again on every
// way out, so another copy can never be left locked out of it. `entryName` is the record's wording in
// the refusal ("Reason", "Benefit Policy", "Custom Employee Data Item").
class TExclusiveTableUse {
public:
    TExclusiveTableUse(db::Table &table, std::function<void()> beforeClose = {}, std::function<void()> afterReopen = {});
    ~TExclusiveTableUse();
    TExclusiveTableUse(const TExclusiveTableUse &) = delete;
    TExclusiveTableUse &operator=(const TExclusiveTableUse &) = delete;
    // False (after the refusal message) when another copy has the table open.
    bool Acquire(const QString &entryName);
    void Release(); // shared again; also run by the destructor

private:
    db::Table &m_table;
    std::function<void()> m_beforeClose;
    std::function<void()> m_afterReopen;
    bool m_changed = false;
};
