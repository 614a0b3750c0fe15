#pragma once

#include <QString>
#include <QTemporaryDir>

// A private, empty folder that lives as long as the object; tests put a data folder in it.
class TempDataFolder {
public:
    TempDataFolder();
    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
