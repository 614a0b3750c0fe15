#pragma once

// Host side of the import/export plug-ins: loading EI*.plg libraries from the Transfer folder, the
// list the wizards offer as their formats, and the private temporary transfer file.

#include "plugins/common/EIInterface.h"
#include "plugins/common/ExportImportError.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class QLibrary;
class QTemporaryFile;

// The parameter block a plug-in's EIParam fills; a new block is all zeros, so its prompt is empty.
class TEIParamClass {
public:
    TEIParamClass();
    TEIParamClass(const TEIParamClass &) = delete;
    TEIParamClass &operator=(const TEIParamClass &) = delete;

    // The block's memory, in the layout of the plug-in interface.
    unsigned char *Block() { return m_block.data(); }
    std::uint8_t Flag() const;
    std::uint16_t Number() const;
    // Empty: the plug-in takes no delimiter; otherwise the caption of the wizards' delimiter choice.
    QString Prompt() const;

private:
    alignas(void *) std::array<unsigned char, ei::kParamBlockSize> m_block{};
};

// One loaded plug-in. Destroying it frees its parameter block and then unloads the library.
class TEIPluginRecClass {
public:
    TEIPluginRecClass(std::unique_ptr<QLibrary> library, const QString &fileName);
    ~TEIPluginRecClass();
    TEIPluginRecClass(const TEIPluginRecClass &) = delete;
    TEIPluginRecClass &operator=(const TEIPluginRecClass &) = delete;

    std::unique_ptr<QLibrary> LibHandle;
    QString FileName;    // as found, without folder
    QString Description; // the plug-in's row in the wizard's format list
    QString FileExt;     // without the dot; "*" when the plug-in has none
    QString FileFilter;  // "Any file (*.*)|*.*" when the plug-in has none
    std::unique_ptr<TEIParamClass> Param;
    TEIFileProc ExportProc = nullptr; // set only when loaded for export
    TEIFileProc ImportProc = nullptr; // set only when loaded for import

    // Runs the plug-in's FileExport on a completely written and closed transfer file. A failure
    // inside the plug-in arrives here as its message and is raised as EExportImportError.
    void FileExport(const QString &transferPath) const;
};

// Owning list of the loaded plug-ins in load order; destroying it unloads every plug-in.
class TEIPluginListClass {
public:
    TEIPluginListClass() = default;
    TEIPluginListClass(const TEIPluginListClass &) = delete;
    TEIPluginListClass &operator=(const TEIPluginListClass &) = delete;

    int Count() const { return int(m_items.size()); }
    // 0-based; nullptr outside the list.
    TEIPluginRecClass *Items(int index) const;
    void Add(std::unique_ptr<TEIPluginRecClass> item);
    void Clear();

private:
    std::vector<std::unique_ptr<TEIPluginRecClass>> m_items;
};

extern const QString DefaultPluginFilter; // "Any file (*.*)|*.*"

// The Transfer folder beside the program, with a trailing separator.
QString PluginFolder();

// Loads Folder + FileName and appends it to List, or unloads it again when it lacks the mode's entry
// point (Mode "E" export, "I" import). Raises EExportImportError for a library that cannot be loaded
// or that is not a plug-in.
void LoadPlugin(const QString &FileName, TEIPluginListClass &List, const QString &Folder, const QString &Mode);

// Loads every plain file matching EI*.plg in Folder, in the order the file system lists them; the
// first error ends the loading and leaves the plug-ins loaded so far in List.
void LoadPlugins(TEIPluginListClass &List, const QString &Folder, const QString &Mode);

// A new, empty, private temporary file for the transfer file; it is removed when the object goes,
// whichever way the export ends. Its path can always be handed to a plug-in. Raises
// EExportImportError when no file can be created.
std::unique_ptr<QTemporaryFile> GetTempTransferName();
