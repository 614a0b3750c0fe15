// A second process on a data folder: opens a table, takes one of its semaphores, says "ready" and
// waits to be killed. Arguments: data folder, table name, semaphore number.
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/HelperMain.h"

int main(int argc, char **argv)
{
    return RunHelper(argc, argv, 4, "dbholder folder table semaphore",
                     [](db::Session &session, db::Database &database, const QStringList &args, QTextStream &out) -> int {
                         session.SetLockRetryCount(0);
                         db::Table table(database, args[2]);
                         table.Open();
                         if (!table.LockSemaphore(args[3].toInt())) {
                             out << "refused\n";
                             out.flush();
                             return 1;
                         }
                         ReadyUntilKilled(out);
                     });
}
