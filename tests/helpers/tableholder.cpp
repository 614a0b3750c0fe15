// A second process that has opened tables of a data folder shared, as a copy does early in its
// start, before it takes a presence slot: says "ready" and waits to be killed.
// Arguments: data folder, table names.
#include <memory>
#include <vector>

#include "platform/db/Table.h"
#include "support/HelperMain.h"

int main(int argc, char **argv)
{
    return RunHelper(argc, argv, 3, "tableholder folder table...",
                     [](db::Session &, db::Database &database, const QStringList &args, QTextStream &out) -> int {
                         std::vector<std::unique_ptr<db::Table>> tables;
                         for (int i = 2; i < args.size(); ++i) {
                             tables.push_back(std::make_unique<db::Table>(database, args[i]));
                             tables.back()->Open();
                         }
                         ReadyUntilKilled(out);
                     });
}
