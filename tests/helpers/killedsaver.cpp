// A second process that is in the middle of saving when it is killed: it starts a write transaction,
// changes every row of a table with a cache so small that changed pages already reach the data file,
// says "ready" and waits for the kill. What it leaves is a data file with a hot journal beside it.
// Arguments: data folder, table name, column to change.
#include "platform/db/Database.h"
#include "platform/db/Session.h"
#include "support/HelperMain.h"

int main(int argc, char **argv)
{
    return RunHelper(argc, argv, 4, "killedsaver folder table column",
                     [](db::Session &session, db::Database &database, const QStringList &args, QTextStream &out) -> int {
                         session.Exec(QStringLiteral("PRAGMA %1.cache_size = 2").arg(database.QuotedSchema()));
                         database.StartTransaction();
                         session.Exec(QStringLiteral("UPDATE %1.\"%2\" SET \"%3\" = 'half-saved'")
                                          .arg(database.QuotedSchema(), args[2], args[3]));
                         ReadyUntilKilled(out);
                     });
}
