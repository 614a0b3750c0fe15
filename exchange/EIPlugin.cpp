/*
 * Loads plug-in libraries, asks them for texts and parameters through functions resolved by name,
 * and runs exports through fixed-size buffers. LoadPlugin wraps a loaded library in a record at
 * once, so dropping the record on a later path unloads it; a record with the wanted entry point
 * moves into the list, which owns it. For an export, GetTempTransferName supplies a path that fits
 * the interface, the caller fills and closes the file, and FileExport hands it over. Failures are
 * raised as EExportImportError.
 */
#include "exchange/EIPlugin.h"

#include "plugins/common/AnsiText.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

const QString DefaultPluginFilter = QStringLiteral("Any file (*.*)|*.*");

TEIParamClass::TEIParamClass()
{
    // The host's slot points back at the object; a plug-in neither reads nor writes it.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    // Stores the address lowest byte first: 0x12345678 becomes 78 56 34 12, followed by zeros
    // where pointers are wider.
    for (std::size_t i = 0; i < sizeof(void *); ++i)
        m_block[ei::kParamHostOffset + i] = static_cast<unsigned char>((self >> (8 * i)) & 0xFFu);
}

std::uint8_t TEIParamClass::Flag() const
{
    return m_block[ei::kParamFlagOffset];
}

// Joins two bytes, low one first: 0x34 and 0x12 give 0x1234, which is 4660.
std::uint16_t TEIParamClass::Number() const
{
    return std::uint16_t(m_block[ei::kParamNumberOffset] | (m_block[ei::kParamNumberOffset + 1] << 8));
}

QString TEIParamClass::Prompt() const
{
    return ei::GetShortString(m_block.data() + ei::kParamPromptOffset, ei::kShortStringRoom);
}

TEIPluginRecClass::TEIPluginRecClass(std::unique_ptr<QLibrary> library, const QString &fileName)
    : LibHandle(std::move(library)), FileName(fileName), Param(std::make_unique<TEIParamClass>())
{
}

TEIPluginRecClass::~TEIPluginRecClass()
{
    // The entry points lie inside the library and must not be called once it is unloaded. The
    // unloading is explicit because QLibrary's destructor leaves a library loaded.
    Param.reset();
    ExportProc = nullptr;
    ImportProc = nullptr;
    if (LibHandle && LibHandle->isLoaded())
        LibHandle->unload();
}

void TEIPluginRecClass::FileExport(const QString &transferPath) const
{
    if (!ExportProc)
        throw EExportImportError(QStringLiteral("File: %1 is not a valid Export/Import plug-in.").arg(FileName));
    // The path crosses the interface as a length-prefixed Windows-1252 string; refuse one that would
    // arrive changed rather than let the plug-in read some other file.
    if (!ei::IsAnsiText(transferPath) || transferPath.size() > ei::kShortStringMax)
        throw EExportImportError(QStringLiteral("The transfer file path cannot be passed to the plug-in: %1").arg(transferPath));
    std::array<unsigned char, ei::kShortStringRoom> path{};
    ei::PutShortString(path.data(), ei::kShortStringRoom, transferPath, ei::kShortStringMax);
    std::array<char, ei::kMessageRoom> message{};
    // Any result other than kExportDone is a failure. The last byte is then forced to zero, so a
    // message that fills the whole buffer still ends; an untouched buffer reads as empty and gets
    // the general text.
    if (ExportProc(path.data(), message.data(), ei::kMessageRoom) != ei::kExportDone) {
        message.back() = '\0';
        QString text = QString::fromUtf8(message.data());
        if (text.isEmpty())
            text = QStringLiteral("The Export/Import plug-in %1 failed without a message.").arg(FileName);
        throw EExportImportError(text);
    }
}

TEIPluginRecClass *TEIPluginListClass::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

void TEIPluginListClass::Add(std::unique_ptr<TEIPluginRecClass> item)
{
    if (item)
        m_items.push_back(std::move(item));
}

// Unloads the plug-ins too, so pointers obtained from Items are invalid afterwards.
void TEIPluginListClass::Clear()
{
    m_items.clear();
}

QString PluginFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Transfer")) + QLatin1Char('/');
}

namespace {

// The fallback serves only when the function is missing. One that exists but writes nothing gives
// an empty text, since the buffer starts as zeros.
QString CallTextProc(QLibrary &library, const char *name, const QString &fallback)
{
    auto proc = reinterpret_cast<TEITextProc>(library.resolve(name));
    if (!proc)
        return fallback;
    std::array<unsigned char, ei::kShortStringRoom> buffer{};
    proc(buffer.data(), ei::kShortStringMax);
    return ei::GetShortString(buffer.data(), ei::kShortStringRoom);
}

} // namespace

void LoadPlugin(const QString &FileName, TEIPluginListClass &List, const QString &Folder, const QString &Mode)
{
    auto library = std::make_unique<QLibrary>(QDir(Folder).filePath(FileName));
    // Makes a library with unresolved symbols fail here, at loading, instead of in the middle of a
    // later call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        throw EExportImportError(QStringLiteral("An error occurred loading the Export/Import plug-in ") + FileName
                                 + QStringLiteral(".  The LoadLibrary ") + QStringLiteral(" function failed."));
    }
    auto rec = std::make_unique<TEIPluginRecClass>(std::move(library), FileName);
    QLibrary &lib = *rec->LibHandle;

    // EIDescription is what marks a library as a plug-in; the other functions may be missing.
    if (!lib.resolve("EIDescription")) {
        rec.reset();
        throw EExportImportError(QStringLiteral("File: ") + FileName + QStringLiteral(" is not a valid Export/Import plug-in."));
    }
    rec->Description = CallTextProc(lib, "EIDescription", QString());
    rec->FileExt = CallTextProc(lib, "EIFileExt", QStringLiteral("*"));
    rec->FileFilter = CallTextProc(lib, "EIFileFilter", DefaultPluginFilter);
    // The plug-in gets the address of a local pointer to the block, so changing that pointer does
    // not affect Param.
    if (auto paramProc = reinterpret_cast<TEIParamProc>(lib.resolve("EIParam"))) {
        void *block = rec->Param->Block();
        paramProc(&block);
    }

    if (Mode == u"E")
        rec->ExportProc = reinterpret_cast<TEIFileProc>(lib.resolve("FileExport"));
    else
        rec->ImportProc = reinterpret_cast<TEIFileProc>(lib.resolve("FileImport"));

    // A plug-in made only for the other direction is dropped without an error. A mode other than
    // "E" or "I" adds nothing.
    if ((Mode == u"E" && rec->ExportProc) || (Mode == u"I" && rec->ImportProc))
        List.Add(std::move(rec));
    // Otherwise rec goes here, which unloads the library.
}

void LoadPlugins(TEIPluginListClass &List, const QString &Folder, const QString &Mode)
{
    // A missing or empty folder gives no names, so the list stays as it was and nothing is raised.
    const QDir dir(Folder, QStringLiteral("EI*.plg"), QDir::Unsorted, QDir::Files);
    for (const QString &name : dir.entryList())
        LoadPlugin(name, List, Folder, Mode);
}

std::unique_ptr<QTemporaryFile> GetTempTransferName()
{
    // The plug-in receives the path as a short Windows-1252 string: fall back to the system's own
    // temporary folder when the user's cannot travel that way.
    QStringList folders{QDir::tempPath()};
    if (!folders.contains(QStringLiteral("/tmp")))
        folders.append(QStringLiteral("/tmp"));
    int lastError = 0;
    QString lastMessage;
    for (const QString &folder : folders) {
        const QString pattern = QDir(folder).filePath(QStringLiteral("~DAXXXXXX.tmp"));
        // Checking the pattern is enough, because the six X are replaced by as many plain letters
        // and the final path keeps its length.
        if (!ei::IsAnsiText(pattern) || pattern.size() > ei::kShortStringMax)
            continue;
        auto file = std::make_unique<QTemporaryFile>(pattern);
        file->setAutoRemove(true);
        // Cleared first so that an older error is not reported for this attempt; if it is still 0
        // after a failure, Qt's own text is used.
        errno = 0;
        if (file->open()) {
            // Closing keeps the file and its name, so the path can be opened again; the file goes
            // with the returned object.
            file->close();
            return file;
        }
        lastError = errno;
        lastMessage = lastError ? QString::fromLocal8Bit(std::strerror(lastError)) : file->errorString();
    }
    if (lastMessage.isEmpty())
        lastMessage = QStringLiteral("No temporary folder can hold the transfer file.");
    throw EExportImportError(QStringLiteral("Win32 Error %1: %2").arg(lastError).arg(lastMessage));
}
