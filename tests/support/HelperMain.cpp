/*
 * Runs a helper's body between connecting the data database and turning an engine error into an
 * exit code.
 */
#include "support/HelperMain.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"

int RunHelper(int argc, char **argv, int minArgs, const char *usage,
              const std::function<int(db::Session &, db::Database &, const QStringList &, QTextStream &)> &body)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    // The count includes the program's own name, so minArgs must be at least 2 for args[1] below
    // to exist.
    if (args.size() < minArgs) {
        out << "usage: " << usage << '\n';
        return 2;
    }
    try {
        db::Session session(QCoreApplication::applicationName());
        session.Open();
        db::Database database(session, QStringLiteral("DaysawayDatabase"));
        database.SetDirectory(args[1]);
        database.Connect(false);
        // Called inside the try, so an engine error thrown by the body also ends in exit code 1.
        return body(session, database, args, out);
    } catch (const db::EngineError &error) {
        out << "error " << error.Code() << ' ' << error.Message() << '\n';
        return 1;
    }
}

void ReadyUntilKilled(QTextStream &out)
{
    out << "ready\n";
    // The loop below never returns, so without the flush the line could stay in the stream's
    // buffer and the waiting test would not see it.
    out.flush();
    for (;;)
        QThread::sleep(1);
}
