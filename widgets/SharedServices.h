#pragma once

#include <QString>
#include <functional>

#include "core/SharedServices.h"

class QAbstractButton;
class QWidget;

// The window half of the shared services: opening documents for a window, the Open and Save dialogs
// and the tool-button pictures.

// Opens a document or address with its default program; the window is the owner of any error display.
void ShellOpen(const QString &target, QWidget *window);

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

// The extension the pattern of the filter's entry filterIndex (1-based) names: "rtf" for "*.rtf", the first
// one for "*.html;*.htm"; empty for a pattern without one ("*.*") or an entry that is not there.
QString FilterExtension(const QString &filter, int filterIndex);

// Saving a report to a file, from the preview and the report options alike: the Save dialog titled "Save
// Report As", PDF first, opening in the folder a report was last saved to in this run, else the user's
// documents, else home, and asking before it overwrites a file.
QString ReportSaveFolder();
bool ShowReportSaveDialog(QWidget *parent, const QString &filter, QString &fileName, int &filterIndex);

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
