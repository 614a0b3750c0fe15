// Another copy reading for a while: opens the data file of a folder, reads a table inside one read
// transaction, says "ready", keeps the transaction (and so the file's read lock) for the given time,
// ends it and says "done". Arguments: data folder, table name, milliseconds to hold.
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 4) {
        out << "usage: dbreader folder table milliseconds\n";
        return 2;
    }
    try {
        db::Session session(QStringLiteral("Reader"));
        session.Open();
        db::Database database(session, QStringLiteral("DaysawayDatabase"));
        database.SetDirectory(args[1]);
        database.Connect(false);
        db::ReadScope scope(database);
        db::Query query(database);
        query.AddLine(QStringLiteral("select count(*) as N from %1.%2")
                          .arg(database.QuotedSchema(), db::QuoteIdentifier(args[2])));
        query.Open();
        query.AsInteger(QStringLiteral("N"));
        out << "ready\n";
        out.flush();
        QThread::msleep(args[3].toULong());
        query.Close();
        scope.End();
        out << "done\n";
        return 0;
    } catch (const db::EngineError &error) {
        out << "error " << error.Code() << ' ' << error.Message() << '\n';
        return 1;
    }
}
