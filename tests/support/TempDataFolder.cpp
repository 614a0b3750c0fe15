/*
 * Creates a uniquely named folder under the system's temporary path.
 */
#include "support/TempDataFolder.h"

TempDataFolder::TempDataFolder() : m_dir(QDir::tempPath() + QStringLiteral("/daysaway-test-XXXXXX"))
{
}
