#pragma once

#include <QString>

// The data folder a settings file that cannot be read as a whole still names; empty when none.
QString StoredDataFolderIn(const QString &settingsFile);
