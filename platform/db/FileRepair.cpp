#include "platform/db/FileRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"

namespace db {

namespace {

// The first free name beside the data file for its copy: an older copy left by a failed repair is
// never overwritten.
QString FreeCopyPath(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    const QString stem = info.dir().filePath(info.completeBaseName() + QLatin1String(".before-repair"));
    QString path = stem + QLatin1String(".db");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.db").arg(n);
    return path;
}

// Copies the file and forces it to disk before the repair may touch the original.
void CopyDurably(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    const auto fail = [&](const QString &why) {
        target.remove();
        throw EngineError(ErrorCode::IoError,
                          QStringLiteral("Unable to keep a copy of the data file as %1: %2").arg(QDir::toNativeSeparators(to), why));
    };
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(target.errorString());
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (target.write(chunk) != chunk.size())
            fail(target.errorString());
    }
    if (source.error() != QFileDevice::NoError)
        fail(source.errorString());
    if (!target.flush() || ::fsync(target.handle()) != 0)
        fail(target.errorString());
}

} // namespace

FileRepair::FileRepair(Database &database) : m_database(database)
{
    Session &session = database.GetSession();
    database.Disconnect();
    // A file cut short claims more pages than it has; with the schema writable the engine takes
    // the file at its real length, so the tables can be read up to the damage.
    session.Exec(QStringLiteral("PRAGMA writable_schema = ON"));
    m_lenient = true;
    try {
        database.Connect(false); // also rolls back what a killed copy left half-written
        // The copy is made under a read lock, so no other copy can write the file meanwhile.
        ReadScope read(database);
        Statement(session.Handle(), QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(database.QuotedSchema())).Run();
        const QString copy = FreeCopyPath(database.DataFilePath());
        CopyDurably(database.DataFilePath(), copy);
        m_copyPath = copy;
        read.End();
    } catch (...) {
        EndLenient();
        throw;
    }
}

FileRepair::~FileRepair()
{
    EndLenient();
}

void FileRepair::EndLenient() noexcept
{
    if (!m_lenient)
        return;
    m_lenient = false;
    if (Session &session = m_database.GetSession(); session.IsActive())
        sqlite3_exec(session.Handle(), "PRAGMA writable_schema = RESET", nullptr, nullptr, nullptr);
}

bool FileRepair::Finish()
{
    EndLenient();
    m_database.Disconnect();
    m_database.Connect(false);
    bool sound = true;
    try {
        Statement check(m_database.GetSession().Handle(),
                        QStringLiteral("PRAGMA %1.integrity_check").arg(m_database.QuotedSchema()));
        while (check.Step())
            if (check.Column(0).toString() != QLatin1String("ok"))
                sound = false;
    } catch (const EngineError &error) {
        if (!IsCorruptionCode(error.Code()))
            throw;
        sound = false;
    }
    return sound;
}

} // namespace db
