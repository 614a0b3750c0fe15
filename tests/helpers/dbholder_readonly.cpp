// Opens a table of a data folder without root's rights (it gives them up first when it has
// them) and says how the data file was opened: "readonly", "writable", or "error <code>".
// Arguments: data folder, table name.
#include <QCoreApplication>
#include <QTextStream>
#include <unistd.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3)
        return 2;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        out << "error privileges\n";
        return 1;
    }
    try {
        db::Session session;
        session.Open();
        db::Database database(session, QStringLiteral("DaysawayDatabase"));
        database.SetDirectory(args[1]);
        db::Table table(database, args[2]);
        table.Open();
        if (!table.OpenedReadOnly()) {
            out << "writable\n";
            return 0;
        }
        try {
            table.Append();
            out << "append allowed\n";
        } catch (const db::EngineError &error) {
            out << "readonly " << error.Code() << '\n';
        }
    } catch (const db::EngineError &error) {
        out << "error " << error.Code() << ' ' << error.Message() << '\n';
        return 1;
    }
    return 0;
}
