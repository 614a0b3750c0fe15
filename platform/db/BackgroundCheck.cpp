#include "platform/db/BackgroundCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Sql.h"
#include "platform/db/TableCheck.h"

namespace db {

namespace {

// As long as a session waits for a busy data file by default: another writer's save ends well within it.
constexpr int BusyWaitMs = 10000;
constexpr int BusySliceMs = 2;

// The busy handler of the check's connection: the engine's wait, cut short by a cancel so that a check
// held up by a writer never holds up the program's end.
int WaitWhileBusy(void *flag, int count)
{
    const auto *cancelled = static_cast<const std::atomic<bool> *>(flag);
    if (cancelled->load() || count * BusySliceMs >= BusyWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(BusySliceMs));
    return 1;
}

int StopWhenCancelled(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

CheckVerdict CheckTable(sqlite3 *handle, const QString &table)
{
    try {
        return QuickCheckPasses(handle, QString(), table) ? CheckVerdict::Sound : CheckVerdict::Damaged;
    } catch (const EngineError &) {
        return CheckVerdict::NotChecked;
    }
}

} // namespace

BackgroundCheck::BackgroundCheck(const QString &folder, const QStringList &tables)
    : m_folder(folder)
{
    for (const QString &table : tables)
        m_tables << table.toLower();
    m_verdicts.assign(size_t(m_tables.size()), CheckVerdict::NotChecked);
    // The engine is set up before the first connection, here on the starting thread.
    ConfigureEngine();
    m_thread = std::thread([this] { Run(); });
}

BackgroundCheck::~BackgroundCheck()
{
    Stop();
}

void BackgroundCheck::Run()
{
    int next = 0;
    const QString path = m_folder.isEmpty()
                             ? QString()
                             : EngineFilePath(QDir(m_folder).filePath(QLatin1String(Database::DataFileName)));
    // Never created here: a missing file is the opening's to answer.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QByteArray native = QFile::encodeName(path);
        sqlite3 *handle = nullptr;
        if (sqlite3_open_v2(native.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_handler(handle, WaitWhileBusy, &m_cancelled);
            sqlite3_progress_handler(handle, 1000, StopWhenCancelled, &m_cancelled);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_handle = handle;
            }
            for (; next < m_tables.size() && !m_cancelled.load(); ++next) {
                const CheckVerdict verdict = CheckTable(handle, m_tables.at(next));
                // A check cut short may have seen only part of the table.
                if (m_cancelled.load())
                    break;
                Publish(next, verdict);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handle = nullptr;
        }
        sqlite3_close(handle);
    }
    for (; next < m_tables.size(); ++next)
        Publish(next, CheckVerdict::NotChecked);
}

void BackgroundCheck::Publish(int index, CheckVerdict verdict)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_verdicts[size_t(index)] = verdict;
        m_done = index + 1;
    }
    m_published.notify_all();
}

CheckVerdict BackgroundCheck::Verdict(const QString &table)
{
    const int index = int(m_tables.indexOf(table.toLower()));
    if (index < 0)
        return CheckVerdict::NotChecked;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_published.wait(lock, [&] { return m_done > index; });
    return m_verdicts[size_t(index)];
}

bool BackgroundCheck::Finished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done == m_tables.size();
}

void BackgroundCheck::Cancel()
{
    m_cancelled.store(true);
    // The table's check runs in one step of the engine that the progress handler does not see.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle)
        sqlite3_interrupt(m_handle);
}

void BackgroundCheck::Stop()
{
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace db
