/*
 * Opens a separately named engine session with one database on the given folder and hands out
 * tables opened through it.
 */
#include "support/SecondCopy.h"

SecondCopy::SecondCopy(const QString &dataFolder, bool create, const QString &databaseName)
    : m_session(QStringLiteral("SecondCopy"))
{
    m_session.Open();
    m_database = std::make_unique<db::Database>(m_session, databaseName);
    m_database->SetDirectory(dataFolder);
    m_database->Connect(create);
}

SecondCopy::~SecondCopy()
{
    // The database was built on the session, so it goes before the session closes.
    m_database.reset();
    m_session.Close();
}

std::unique_ptr<db::Table> SecondCopy::OpenTable(const QString &tableName, bool exclusive)
{
    auto table = std::make_unique<db::Table>(*m_database, tableName);
    table->SetExclusive(exclusive);
    table->Open();
    return table;
}
