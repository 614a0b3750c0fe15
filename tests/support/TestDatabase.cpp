/*
 * Seeds the settings in the sandbox and then lets the data module open itself from them, so
 * PrepareSettings() has to run before OpenDataMod(). The outcome comes back through the global
 * StartupFailed.
 */
#include "support/TestDatabase.h"

#include <QDir>

#include "core/AppGlobals.h"
#include "platform/db/Database.h"

namespace {
const QString FoldersKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders");
const QString InitializationKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
} // namespace

TestDatabase::TestDatabase()
{
    m_dataFolder = m_folder.FilePath(QStringLiteral("Data"));
    m_previousUser = CurrentUserName;
    CurrentUserName = QStringLiteral("TestUser");
}

TestDatabase::~TestDatabase()
{
    // The module closes while CurrentUserName is still the test user; as a member it would
    // otherwise outlast the restoring below.
    m_main.reset();
    CurrentUserName = m_previousUser;
}

QString TestDatabase::DataFilePath() const
{
    return QDir(m_dataFolder).filePath(QLatin1String(db::Database::DataFileName));
}

void TestDatabase::PrepareSettings(bool autoCreate)
{
    m_settings.SetUserValue(FoldersKey, QStringLiteral("DaysawayDataDir"), m_dataFolder);
    const QString temp = m_folder.FilePath(QStringLiteral("Temp"));
    QDir().mkpath(temp);
    m_settings.SetUserValue(FoldersKey, QStringLiteral("TempDataDir"), temp);
    if (autoCreate)
        m_settings.SetUserValue(InitializationKey, QStringLiteral("AutoCreateDatabase"), QStringLiteral("Y"));
}

std::unique_ptr<TDaysawayDataMod> TestDatabase::OpenDataMod(const std::function<void(TDaysawayDataMod &)> &configure)
{
    auto dataMod = std::make_unique<TDaysawayDataMod>();
    // Both hooks are set before `configure` runs, so a test can replace them; the empty one keeps
    // a failed start from ending the test run.
    dataMod->MakeProgress = []() { return std::make_unique<CountingProgress>(); };
    dataMod->TerminateApplication = []() {};
    if (configure)
        configure(*dataMod);
    StartupFailed = false;
    dataMod->DataModuleCreate();
    return dataMod;
}

bool TestDatabase::Open()
{
    PrepareSettings(true);
    m_main = OpenDataMod();
    return !StartupFailed;
}
