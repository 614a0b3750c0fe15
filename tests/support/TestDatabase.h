#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/data/DADataMod.h"
#include "core/data/DataProgress.h"
#include "support/SettingsSandbox.h"
#include "support/TempDataFolder.h"

// A progress display that only counts, for tests.
class CountingProgress : public TDataProgress {
public:
    void Begin(const QString &caption, int maximum) override
    {
        Caption = caption;
        Maximum = maximum;
        Steps = 0;
        ++Begun;
    }
    void StepIt() override { ++Steps; }
    void Finish() override { ++Finished; }

    QString Caption;
    int Maximum = 0;
    int Steps = 0;
    int Begun = 0;
    int Finished = 0;
};

// A temporary data folder with settings redirected into a private folder, and data modules opened
// on it through the real opening sequence. The first module opened becomes the program's data
// module (DaysawayDataMod); a "second copy" is another module with its own engine session on the same
// folder, which the locks treat like another running copy.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool IsValid() const { return m_folder.IsValid() && m_settings.IsValid(); }
    QString Folder() const { return m_dataFolder; }      // no trailing separator
    QString DataFilePath() const;
    SettingsSandbox &Settings() { return m_settings; }

    // Seeds the settings (data folder, private folder, silent creation) without opening anything.
    void PrepareSettings(bool autoCreate = true);

    // A module on the folder, opened through DataModuleCreate; StartupFailed is cleared first and
    // tells the outcome. Progress goes to a counter; hooks can be set in `configure` before opening.
    std::unique_ptr<TDaysawayDataMod> OpenDataMod(const std::function<void(TDaysawayDataMod &)> &configure = {});

    // Opens the main module (kept by the fixture); true when the opening succeeded.
    bool Open();
    TDaysawayDataMod &DataMod() { return *m_main; }
    std::unique_ptr<TDaysawayDataMod> SecondCopy() { return OpenDataMod(); }
    void CloseMain() { m_main.reset(); }

private:
    TempDataFolder m_folder;
    SettingsSandbox m_settings;
    QString m_dataFolder;
    QString m_previousUser;
    std::unique_ptr<TDaysawayDataMod> m_main;
};
