#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace zipfile {

// A failure of the archive layer: the library's error code and its text.
class ZipError : public std::runtime_error {
public:
    ZipError(int code, const QString &message);
    int Code() const { return m_code; }
    QString Message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// Bytes done of a batch of bytes: called with (0, total) at its start, then as the work moves on.
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

// One entry of an archive as stored, before anything is trusted about it.
struct Entry {
    QString Name;
    qint64 Size = 0;
    bool IsFolder = false;
    bool IsLink = false;
};

// Whether an entry may be written out by its stored name: a plain file (no folder, no link) whose name
// is a bare file name, not "." or "..", with no separator and no drive.
bool IsBareFileEntry(const Entry &entry);

// Writes a new archive at `path` holding each file under its bare name, deflated. `path` must not
// exist yet (the caller writes to a fresh name and moves it into place). On any failure the partial
// archive is removed and ZipError is thrown.
void CreateArchive(const QString &path, const QStringList &files, const ProgressFn &progress = {});

// The entries of an archive; ZipError when it cannot be opened as one (missing, cut short, not a ZIP).
QList<Entry> ListEntries(const QString &path);

struct TestResult {
    int Entries = 0;
    int Good = 0; // read to the end with a matching checksum
};
// Reads every entry through and checks its checksum. ZipError when the archive cannot be opened.
TestResult TestArchive(const QString &path, const ProgressFn &progress = {});

// A look at the first bytes of an entry before any of it is written: Accept gets the first Size bytes
// (fewer only when the entry is shorter) and refuses the entry by returning false; Kind names what the
// entry should be ("a data file") in the refusal.
struct HeadCheck {
    qint64 Size = 0;
    std::function<bool(const QByteArray &head)> Accept;
    QString Kind;
};

// Writes the entry named `entryName` (exactly as stored) to `target`, which must not exist yet; only
// for entries that IsBareFileEntry accepts. The archive's word on the entry is not trusted: a declared
// size larger than the free space of the target's folder is refused before anything is written, the
// writing stops before the bytes written would pass the declared size, and `head` sees the first bytes
// before they are written. A failure removes what was written and throws ZipError.
void ExtractEntry(const QString &path, const QString &entryName, const QString &target,
                  const ProgressFn &progress = {}, const HeadCheck &head = {});

// Moves `from` over `to` in one step (the same file system); false with the system's reason.
bool ReplaceFile(const QString &from, const QString &to, QString *reason = nullptr);

} // namespace zipfile
