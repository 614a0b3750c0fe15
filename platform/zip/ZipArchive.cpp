#include "platform/zip/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace zipfile {

namespace {

constexpr int ChunkSize = 1 << 20;
constexpr int DeflateLevel = 6;
constexpr int OpenError = 1000; // no archive handle to ask

QString LibraryText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

[[noreturn]] void ThrowOpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = LibraryText(&error);
    zip_error_fini(&error);
    throw ZipError(code, text);
}

[[noreturn]] void ThrowArchiveError(zip_t *archive)
{
    zip_error_t *error = zip_get_error(archive);
    throw ZipError(zip_error_code_zip(error), LibraryText(error));
}

struct ArchiveCloser {
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

ArchivePtr OpenForReading(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        ThrowOpenError(code ? code : OpenError);
    return ArchivePtr(archive);
}

Entry EntryAt(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        ThrowArchiveError(archive);
    Entry entry;
    entry.Name = QString::fromUtf8(stat.name ? stat.name : "");
    entry.Size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
    entry.IsFolder = entry.Name.endsWith(QLatin1Char('/'));
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0
        && system == ZIP_OPSYS_UNIX) {
        const mode_t mode = mode_t(attributes >> 16);
        entry.IsLink = S_ISLNK(mode);
        entry.IsFolder = entry.IsFolder || S_ISDIR(mode);
    }
    return entry;
}

// How reading an entry through ended.
enum class ReadEnd { Good, Bad, PastDeclared };

// Reads one entry through, handing each chunk to `sink`: Bad when the data or its checksum is bad or
// the sink refused, PastDeclared as soon as the data would pass the declared size (its chunk is not
// handed on), so that an entry lying about its size is neither written nor read to its end.
ReadEnd ReadEntry(zip_t *archive, zip_uint64_t index, qint64 declared,
                  const std::function<bool(const char *, qint64)> &sink, const std::function<void(qint64)> &advance)
{
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        return ReadEnd::Bad;
    std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    ReadEnd end = ReadEnd::Good;
    qint64 total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer.get(), ChunkSize);
        if (read < 0) {
            end = ReadEnd::Bad;
            break;
        }
        if (read == 0)
            break;
        if (read > declared - total) {
            end = ReadEnd::PastDeclared;
            break;
        }
        total += read;
        if (sink && !sink(buffer.get(), read)) {
            end = ReadEnd::Bad;
            break;
        }
        if (advance)
            advance(read);
    }
    if (zip_fclose(file) != 0 && end == ReadEnd::Good)
        end = ReadEnd::Bad;
    if (end == ReadEnd::Good && total != declared)
        end = ReadEnd::Bad; // shorter than declared
    return end;
}

struct ProgressState {
    const ProgressFn *Progress;
    qint64 Total;
};

void WriteProgress(zip_t *, double fraction, void *state)
{
    const auto *progress = static_cast<ProgressState *>(state);
    if (progress->Progress && *progress->Progress)
        (*progress->Progress)(qint64(fraction * double(progress->Total)), progress->Total);
}

} // namespace

ZipError::ZipError(int code, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
}

bool IsBareFileEntry(const Entry &entry)
{
    const QString &name = entry.Name;
    if (entry.IsFolder || entry.IsLink || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

void CreateArchive(const QString &path, const QStringList &files, const ProgressFn &progress)
{
    int code = 0;
    zip_t *raw = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!raw)
        ThrowOpenError(code ? code : OpenError);
    ArchivePtr archive(raw);

    qint64 total = 0;
    for (const QString &file : files) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_file_create(QFile::encodeName(file).constData(), 0, -1, &error);
        if (!source) {
            const ZipError failure(zip_error_code_zip(&error), LibraryText(&error) + QStringLiteral(": ") + file);
            zip_error_fini(&error);
            throw failure;
        }
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        const zip_int64_t index = zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            ThrowArchiveError(archive.get());
        }
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, DeflateLevel) != 0)
            ThrowArchiveError(archive.get());
        total += QFileInfo(file).size();
    }

    ProgressState state{&progress, total};
    if (progress) {
        progress(0, total);
        zip_register_progress_callback_with_state(archive.get(), 0.001, WriteProgress, nullptr, &state);
    }
    if (zip_close(archive.get()) != 0) {
        const zip_error_t *error = zip_get_error(archive.get());
        const ZipError failure(zip_error_code_zip(error), LibraryText(zip_get_error(archive.get())));
        archive.reset(); // discards; libzip wrote only to its own temporary file
        QFile::remove(path);
        throw failure;
    }
    archive.release(); // zip_close freed it
}

QList<Entry> ListEntries(const QString &path)
{
    ArchivePtr archive = OpenForReading(path);
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        entries.append(EntryAt(archive.get(), zip_uint64_t(i)));
    return entries;
}

TestResult TestArchive(const QString &path, const ProgressFn &progress)
{
    ArchivePtr archive = OpenForReading(path);
    TestResult result;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i)
        total += EntryAt(archive.get(), zip_uint64_t(i)).Size;
    qint64 done = 0;
    if (progress)
        progress(0, total);
    for (zip_int64_t i = 0; i < count; ++i) {
        ++result.Entries;
        const qint64 declared = EntryAt(archive.get(), zip_uint64_t(i)).Size;
        if (ReadEntry(archive.get(), zip_uint64_t(i), declared, {}, [&](qint64 n) {
                done += n;
                if (progress)
                    progress(done, total);
            })
            == ReadEnd::Good)
            ++result.Good;
    }
    return result;
}

void ExtractEntry(const QString &path, const QString &entryName, const QString &target, const ProgressFn &progress,
                  const HeadCheck &head)
{
    ArchivePtr archive = OpenForReading(path);
    const zip_int64_t index = zip_name_locate(archive.get(), entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        ThrowArchiveError(archive.get());
    const Entry entry = EntryAt(archive.get(), zip_uint64_t(index));
    if (!IsBareFileEntry(entry))
        throw ZipError(ZIP_ER_INVAL, QStringLiteral("Entry is not a plain file: ") + entry.Name);
    const QString folder = QFileInfo(target).absolutePath();
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && entry.Size > storage.bytesAvailable())
        throw ZipError(ZIP_ER_WRITE, QStringLiteral("Not enough free space in %1 to extract %2: it needs %3 bytes, %4 are free")
                                         .arg(folder, entry.Name)
                                         .arg(entry.Size)
                                         .arg(storage.bytesAvailable()));

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ZipError(ZIP_ER_OPEN, out.errorString() + QStringLiteral(": ") + target);
    qint64 done = 0;  // written
    QByteArray first; // the head, held back until it has been looked at
    bool headSeen = !head.Accept;
    QString refusal;
    const auto write = [&](const char *data, qint64 size) {
        if (out.write(data, size) != size) {
            refusal = out.errorString();
            return false;
        }
        done += size;
        if (progress)
            progress(done, entry.Size);
        return true;
    };
    const auto lookAtHead = [&]() {
        headSeen = true;
        if (!head.Accept(first)) {
            refusal = QStringLiteral("%1 is not %2").arg(entry.Name, head.Kind);
            return false;
        }
        return write(first.constData(), first.size());
    };
    if (progress)
        progress(0, entry.Size);
    const ReadEnd end = ReadEntry(
        archive.get(), zip_uint64_t(index), entry.Size,
        [&](const char *data, qint64 size) {
            if (headSeen)
                return write(data, size);
            const qint64 wanted = qMin(size, head.Size - first.size());
            first.append(data, int(wanted));
            if (first.size() < head.Size)
                return true;
            return lookAtHead() && write(data + wanted, size - wanted);
        },
        {});
    if (end == ReadEnd::PastDeclared)
        refusal = QStringLiteral("%1 holds more than the %2 bytes it declares").arg(entry.Name).arg(entry.Size);
    bool good = end == ReadEnd::Good;
    if (good && !headSeen)
        good = lookAtHead(); // an entry shorter than the head
    const bool flushed = out.flush();
    out.close();
    if (!good || !flushed || done != entry.Size) {
        QFile::remove(target);
        throw ZipError(ZIP_ER_READ, QStringLiteral("Unable to extract ") + entry.Name
                                        + (refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal));
    }
}

bool ReplaceFile(const QString &from, const QString &to, QString *reason)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace zipfile
