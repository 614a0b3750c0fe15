#pragma once

#include <QString>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

// "A second copy" of the program on the same data folder: its own engine session, so its locks
// and semaphores conflict with the first copy's exactly as another running program's would.
class SecondCopy {
public:
    // With create set, a missing data file is created (the copy that sets up the folder).
    explicit SecondCopy(const QString &dataFolder, bool create = false,
                        const QString &databaseName = QStringLiteral("DaysawayDatabase"));
    ~SecondCopy();

    db::Session &GetSession() { return m_session; }
    db::Database &GetDatabase() { return *m_database; }
    // A table of this copy, opened shared or exclusive; throws the engine's error when refused.
    std::unique_ptr<db::Table> OpenTable(const QString &tableName, bool exclusive = false);

private:
    db::Session m_session;
    std::unique_ptr<db::Database> m_database;
};
