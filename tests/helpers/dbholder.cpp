// A second process on a data folder: opens a table, takes one of its semaphores, says "ready" and
// waits to be killed. Arguments: data folder, table name, semaphore number.
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 4) {
        out << "usage: dbholder folder table semaphore\n";
        return 2;
    }
    try {
        db::Session session(QStringLiteral("Holder"));
        session.Open();
        session.SetLockRetryCount(0);
        db::Database database(session, QStringLiteral("DaysawayDatabase"));
        database.SetDirectory(args[1]);
        database.Connect(false);
        db::Table table(database, args[2]);
        table.Open();
        if (!table.LockSemaphore(args[3].toInt())) {
            out << "refused\n";
            out.flush();
            return 1;
        }
        out << "ready\n";
        out.flush();
        for (;;)
            QThread::sleep(1);
    } catch (const db::EngineError &error) {
        out << "error " << error.Code() << ' ' << error.Message() << '\n';
        return 1;
    }
}
