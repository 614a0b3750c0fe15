/*
 * Provides the program's file dialogs, remembers the last report folder and dresses toolbar
 * buttons. ShowFileDialog packs its arguments into a request, gives it to the installed handler or
 * else to the built-in Qt dialog, and copies the answer back into the caller's variables; the
 * report dialog is a wrapper around it. ApplyToolbarStyle sizes each tagged button and loads its
 * picture by object name from the library that suits the colour depth. The handler and the report
 * folder are process-wide and last until exit.
 */
#include "widgets/SharedServices.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "platform/system/SystemServices.h"
#include "forms/ScreenMetrics.h"

// Stays outside any namespace because Q_INIT_RESOURCE cannot be used inside one. The static makes
// the registration run once, however often pictures are loaded.
static void InitGlyphResources()
{
    // The pictures live in the program's static library; its resources register only on request.
    static const bool done = [] {
        Q_INIT_RESOURCE(glyphs);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Returned by reference so that SetFileDialogHandler can assign through it. An empty handler means
// the built-in dialog is used.
FileDialogHandler &CurrentFileDialogHandler()
{
    static FileDialogHandler handler;
    return handler;
}

// "Text (*.txt)|*.txt|All (*.*)|*.*" -> the Qt filter list, one "Description (patterns)" each.
QStringList QtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts are taken in pairs, so a last description without patterns is dropped. Entry n of the
    // result matches the one-based filter index n + 1, which the dialog code relies on.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses, so they must be there. "Text" with "*.txt"
        // becomes "Text (*.txt)", and a description already showing its patterns stays. "Web pages
        // (HTML)" with "*.html;*.htm" loses its own bracket and becomes "Web pages (*.html
        // *.htm)".
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(patterns);
        else if (!description.contains(patterns))
            description = QStringLiteral("%1 (%2)").arg(description.section(QLatin1Char('('), 0, 0).trimmed(), patterns);
        result << description;
    }
    return result;
}

// The extension a filter's first pattern names ("*.html;*.htm" gives "html"); empty for "*.*" or "*".
QString PatternExtension(const QString &patterns)
{
    // Patterns may be separated by semicolons or spaces, so the text is cut at the first of
    // either.
    const QString first = patterns.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(' '), 0, 0).trimmed();
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    // For "*.*" this leaves "*", which the wildcard test below turns into an empty result;
    // "*.tar.gz" gives "tar.gz".
    const QString extension = first.mid(2);
    return extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ? QString() : extension;
}

bool DefaultFileDialog(FileDialogRequest &request)
{
    QFileDialog dialog(request.parent, request.title, request.initialDir);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // AnyFile also accepts a name that does not exist yet, which saving needs, and opening too
    // when the file need not exist.
    dialog.setFileMode(request.open && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QFileDialog::Options options;
    if (!request.overwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    if (request.hideReadOnly)
        options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);
    const QStringList filters = QtFilters(request.filter);
    // A name typed without an extension takes the one of the type chosen, so the file written, and the
    // overwrite question before it, carry the name of what it holds.
    const auto followFilter = [&dialog, &request, &filters](const QString &chosen) {
        // A filter not in the list has index -1, which becomes 0. FilterExtension answers that
        // with an empty string, and the request's default extension is used.
        const QString extension = FilterExtension(request.filter, int(filters.indexOf(chosen)) + 1);
        dialog.setDefaultSuffix(extension.isEmpty() ? request.defaultExt : extension);
    };
    // Covers a request without filters, where followFilter is never called.
    dialog.setDefaultSuffix(request.defaultExt);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index outside the list, such as 0 or 5 with two filters, selects the first one.
        const QString selected = filters.value(request.filterIndex - 1, filters.first());
        dialog.selectNameFilter(selected);
        // The signal is connected only on the next line, so the suffix for the starting filter has
        // to be set by hand.
        followFilter(selected);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The chosen filter is reported even after a cancel, whereas the file name changes only when
    // the dialog was accepted.
    const int index = filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0)
        request.filterIndex = index + 1;
    if (accepted)
        request.fileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return accepted;
}

// The folder the last report was saved to in this run.
QString &LastReportFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString FilterExtension(const QString &filter, int filterIndex)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Each filter takes two parts, so filter 1 has its patterns in part 1 and filter 2 in part 3.
    // An index below 1 or past the end gives an empty string.
    const int pattern = 2 * (filterIndex - 1) + 1;
    if (filterIndex < 1 || pattern >= parts.size())
        return QString();
    return PatternExtension(parts[pattern]);
}

QString ReportSaveFolder()
{
    const QString last = LastReportFolder();
    // The folder may have been removed since the last save, so it is checked again before use.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return GetSpecialFolder(SpecialFolderKind::Personal);
}

bool ShowReportSaveDialog(QWidget *parent, const QString &filter, QString &fileName, int &filterIndex)
{
    // The flags in order: the file need not exist, overwriting is asked about, the current folder
    // stays, the read-only choice is hidden, and the dialog is for saving.
    if (!ShowFileDialog(parent, QStringLiteral("pdf"), filter, ReportSaveFolder(), QStringLiteral("Save Report As"),
                        fileName, filterIndex, false, true, true, true, false))
        return false;
    // Reached only after a confirmed save, so a cancelled dialog leaves the remembered folder as
    // it was.
    LastReportFolder() = QFileInfo(fileName).absolutePath();
    return true;
}

void ShellOpen(const QString &target, QWidget *window)
{
    Q_UNUSED(window);
    // Calls the one-argument overload, not itself; the window plays no part in opening the target.
    ShellOpen(target);
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    // The old handler is copied before it is replaced, so a caller can install its own for a while
    // and put the returned one back afterwards.
    FileDialogHandler previous = CurrentFileDialogHandler();
    CurrentFileDialogHandler() = std::move(handler);
    return previous;
}

bool ShowFileDialog(QWidget *parent, const QString &defaultExt, const QString &filter, const QString &initialDir,
                    const QString &title, QString &fileName, int &filterIndex, bool fileMustExist,
                    bool overwritePrompt, bool noChangeDir, bool hideReadOnly, bool open)
{
    FileDialogRequest request;
    request.parent = parent;
    request.defaultExt = defaultExt;
    request.filter = filter;
    request.initialDir = initialDir;
    request.title = title;
    request.fileName = fileName;
    // Filter indexes start at 1, so zero or less means the first filter.
    request.filterIndex = filterIndex <= 0 ? 1 : filterIndex;
    request.fileMustExist = fileMustExist;
    request.overwritePrompt = overwritePrompt;
    request.noChangeDir = noChangeDir;
    request.hideReadOnly = hideReadOnly;
    request.open = open;
    const FileDialogHandler &handler = CurrentFileDialogHandler();
    const bool confirmed = handler ? handler(request) : DefaultFileDialog(request);
    // Copied back whether or not the user confirmed, unlike the file name, which stays untouched
    // on a cancel.
    filterIndex = request.filterIndex;
    if (confirmed)
        fileName = request.fileName;
    return confirmed;
}

QString GlyphResourceName(const QString &buttonName, int size)
{
    static const struct {
        const char *button;
        const char *picture;
    } pictures[] = {{"spdNewRec", "New"},         {"spdEdit", "Edit"},     {"spdPrint", "Print"},
                    {"spdUndo", "Undo"},          {"spdDelete", "Delete"}, {"spdHelp", "Help"},
                    {"spdDaysawayView", "List"},  {"spdEmp", "Emp"},       {"spdGlobal", "Global"},
                    {"spdDate", "Dates"},         {"spdGlance", "Glance"}};
    // The match is exact, letter case included: "spdPrint" at size 16 gives "Print16", and a name
    // not in the table gives an empty string.
    for (const auto &p : pictures)
        if (buttonName == QLatin1String(p.button))
            return QLatin1String(p.picture) + QString::number(size);
    return QString();
}

namespace {

bool LoadGlyph(QAbstractButton *button, const QString &library, int size)
{
    if (!button)
        return false;
    // Must come before the pixmap is loaded, or the resource path below would find nothing.
    InitGlyphResources();
    const QString name = GlyphResourceName(button->objectName(), size);
    if (name.isEmpty())
        return false;
    // The path looks like ":/Glyphpack24/Print16.png". If there is no such picture the pixmap is
    // null, and the button keeps the icon it has.
    const QPixmap pixmap(QStringLiteral(":/%1/%2.png").arg(library, name));
    if (pixmap.isNull())
        return false;
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(size, size));
    return true;
}

} // namespace

bool LoadGlyph16(QAbstractButton *button, const QString &library)
{
    return LoadGlyph(button, library, 16);
}

bool LoadGlyph24(QAbstractButton *button, const QString &library)
{
    return LoadGlyph(button, library, 24);
}

QString GlyphLibraryName()
{
    // A depth of 8 selects the first library; 16 and above select the second.
    return GetColorDepth() < 16 ? QStringLiteral("Glyphpack8") : QStringLiteral("Glyphpack24");
}

void ApplyToolbarStyle(QWidget *panel)
{
    if (!panel)
        return;
    const QString library = GlyphLibraryName();
    // Buttons placed by a layout are not moved by hand; only free-standing ones close up.
    const bool placedByHand = panel->layout() == nullptr;
    // Only the panel's direct children are styled, so buttons inside a nested panel are left
    // alone.
    for (QToolButton *button : panel->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The tag is the button's place in the row, counted from 1. A button without the property
        // reads as 0 and is skipped.
        const int tag = button->property("Tag").toInt();
        if (tag <= 0)
            continue;
        switch (ToolBarStyle) {
        case 0:
        case 2: {
            const int side = ScaleByDPI(ToolBarStyle == 0 ? 27 : 32);
            button->setFixedSize(side, side);
            // The caption is hidden rather than erased so that a later change of style can show it again.
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            // Closes the gaps left by the narrower buttons: at style 0 and no scaling, the button
            // tagged 3 moves left by 34 pixels and the one tagged 1 stays. The shift counts from
            // the current position, so the buttons are expected at their designed places.
            if (placedByHand)
                button->move(button->x() - ScaleByDPI(ToolBarStyle == 0 ? 17 : 12) * (tag - 1), button->y());
            break;
        }
        case 1:
            // Only the height is fixed here, which leaves the width free for the caption.
            button->setFixedHeight(ScaleByDPI(40));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            break;
        default:
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            break;
        }
        // Without borders a button is drawn flat until the mouse is over it.
        button->setAutoRaise(!ButtonBorders);
        // Styles 0 and 1 get the small pictures; every higher value gets the large ones.
        if (ToolBarStyle <= 1)
            LoadGlyph16(button, library);
        else
            LoadGlyph24(button, library);
    }
}
