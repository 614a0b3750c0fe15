#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

#include "core/DateLib.h"
#include "platform/system/SystemServices.h"

class QAbstractButton;
class QWidget;

// Small services many windows share: version strings, opening documents, reading a typed date, shell
// folders, the Open and Save dialogs and the tool-button pictures.
//
// IsLocalDrive(path) and ShellOpen(target) come from platform/system/SystemServices.h.

// A text that could not be read as the value asked for (a typed date, for instance).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The item ("FileVersion", "ProductVersion", "ProductName", "FileDescription") of a program file's
// version information; empty when the file carries none or lacks the item.
QString GetVersionInfoString(const QString &fileName, const QString &itemName);

// Opens a document or address with its default program; the window is the owner of any error display.
void ShellOpen(const QString &target, QWidget *window);

// Reads a date the user typed in the order of DateDisplayFormat, with its separator. Throws EConvertError
// with the program's invalid-date message.
TDate ParseUserDate(const QString &text);

// The folder's path, created when missing; the home folder when no usable folder could be found.
QString GetSpecialFolder(SpecialFolderKind kind);
// The folder's path into `path`; `path` is left unchanged when none can be found.
void GetShellFolderPath(SpecialFolderKind kind, QString &path);

// The Open (open = true) or Save dialog. filter holds description|pattern pairs; filterIndex is 1-based
// and comes back as the dialog ended with; fileName comes back only when the user confirmed.
struct FileDialogRequest {
    QWidget *parent = nullptr;
    QString defaultExt;
    QString filter;
    QString initialDir;
    QString title;
    QString fileName;
    int filterIndex = 1;
    bool fileMustExist = false;
    bool overwritePrompt = false;
    bool noChangeDir = false;
    bool hideReadOnly = false;
    bool open = true;
};
// A handler gets the request filled in and returns true when the user confirmed, with fileName and
// filterIndex set to the chosen ones.
using FileDialogHandler = std::function<bool(FileDialogRequest &request)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);   // empty restores QFileDialog

bool ShowFileDialog(QWidget *parent, const QString &defaultExt, const QString &filter, const QString &initialDir,
                    const QString &title, QString &fileName, int &filterIndex, bool fileMustExist,
                    bool overwritePrompt, bool noChangeDir, bool hideReadOnly, bool open);

// Tool-button pictures. Libraries are named "Glyphpack8" and "Glyphpack24"; a button's picture is found by
// the button's object name ("spdNewRec" -> "New16" / "New24"). A missing picture leaves the button as it is
// and gives false.
QString GlyphResourceName(const QString &buttonName, int size);   // empty for a button without a picture
bool LoadGlyph16(QAbstractButton *button, const QString &library);
bool LoadGlyph24(QAbstractButton *button, const QString &library);
QString GlyphLibraryName();   // by the screen's colour depth

// Sizes, captions, borders and pictures of the panel's tool buttons (QToolButton children with a
// positive "Tag" property) by ToolBarStyle and ButtonBorders.
void ApplyToolbarStyle(QWidget *panel);

namespace rpt {
class TPageWriter;
}

// The common page header of every report: the date, the organisation's name and the page number on the
// first line, the report title under them. Landscape widens the centre column and moves the page number
// to the right edge of the wider page.
void PrintPageHeader(rpt::TPageWriter &report, const QString &title, bool landscape);
