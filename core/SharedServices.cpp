#include "core/SharedServices.h"

#include <QAbstractButton>
#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "platform/report/PageWriter.h"

static void InitGlyphResources()
{
    // The pictures live in the program's static library; its resources register only on request.
    static const bool done = [] {
        Q_INIT_RESOURCE(glyphs);
        return true;
    }();
    Q_UNUSED(done);
}

EConvertError::EConvertError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// Raised and caught inside GetVersionInfoString only.
class ENoVersionInfo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(patterns);
        else if (!description.contains(patterns))
            description = QStringLiteral("%1 (%2)").arg(description.section(QLatin1Char('('), 0, 0).trimmed(), patterns);
        result << description;
    }
    return result;
}

bool DefaultFileDialog(FileDialogRequest &request)
{
    QFileDialog dialog(request.parent, request.title, request.initialDir);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QFileDialog::Options options;
    if (!request.overwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    if (request.hideReadOnly)
        options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    const QStringList filters = QtFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(request.filterIndex - 1, filters.first()));
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const int index = filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0)
        request.filterIndex = index + 1;
    if (accepted)
        request.fileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return accepted;
}

QChar DateSeparator(const QString &format)
{
    for (const QChar c : format)
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

bool AllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString GetVersionInfoString(const QString &fileName, const QString &itemName)
{
    try {
        // The only version information a Linux program file carries is our own build's.
        const QString version = FileVersion(fileName);
        if (version.isEmpty())
            throw ENoVersionInfo("No Version Info");
        QString value;
        if (itemName.compare(QLatin1String("FileVersion"), Qt::CaseInsensitive) == 0
            || itemName.compare(QLatin1String("ProductVersion"), Qt::CaseInsensitive) == 0)
            value = version;
        else if (itemName.compare(QLatin1String("ProductName"), Qt::CaseInsensitive) == 0
                 || itemName.compare(QLatin1String("FileDescription"), Qt::CaseInsensitive) == 0)
            value = QString::fromLatin1(ApplicationTitle);
        else
            throw ENoVersionInfo("Error Retrieving Version Info");
        if (value.isEmpty())
            throw ENoVersionInfo("No such Version Info");
        return value;
    } catch (const ENoVersionInfo &) {
        return QString();
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("Exception Error Retrieving Version Information\n\n") + QString::fromUtf8(e.what())
                    + QLatin1Char('.'));
        return QString();
    }
}

void ShellOpen(const QString &target, QWidget *window)
{
    Q_UNUSED(window);
    ShellOpen(target);
}

TDate ParseUserDate(const QString &text)
{
    const auto fail = [&text]() -> EConvertError {
        return EConvertError(QStringLiteral("The date you entered - ") + text + QStringLiteral(" - is not valid.\n\n")
                             + QStringLiteral(" Please make sure your date is in the \"") + DateDisplayFormat
                             + QStringLiteral("\" format."));
    };
    const QString format = DateDisplayFormat.toLower();
    const QChar sep = DateSeparator(format);
    const QString typed = text.trimmed();
    const int first = typed.indexOf(sep);
    if (first < 0)
        throw fail();
    const int second = typed.indexOf(sep, first + 1);
    if (second < 0)
        throw fail();
    // Three parts; the last runs to the end of the text, so stray characters after it are refused
    // instead of being cut off.
    const QString parts[3] = {typed.left(first), typed.mid(first + 1, second - first - 1), typed.mid(second + 1)};

    // The order of the parts is the order of the fields in the format.
    struct Field {
        int pos;
        char kind;
    };
    Field fields[3] = {{int(format.indexOf(QLatin1String("d"))), 'd'},
                       {int(format.indexOf(QLatin1String("m"))), 'm'},
                       {int(format.indexOf(QLatin1String("y"))), 'y'}};
    std::sort(std::begin(fields), std::end(fields), [](const Field &a, const Field &b) { return a.pos < b.pos; });
    QString dayPart, monthPart, yearPart;
    for (int i = 0; i < 3; ++i) {
        if (fields[i].kind == 'd')
            dayPart = parts[i];
        else if (fields[i].kind == 'm')
            monthPart = parts[i];
        else
            yearPart = parts[i];
    }
    if (!AllDigits(yearPart) || !AllDigits(monthPart) || !AllDigits(dayPart) || yearPart.size() > 4
        || monthPart.size() > 2 || dayPart.size() > 2)
        throw fail();
    int year = yearPart.toInt();
    if (yearPart.size() < 3)   // one or two digits: 20..99 are 19xx, the rest 20xx
        year += year >= 20 ? 1900 : 2000;
    const TDate date = EncodeDate(year, monthPart.toInt(), dayPart.toInt());
    if (date == 0)
        throw fail();
    return date;
}

QString GetSpecialFolder(SpecialFolderKind kind)
{
    const QString path = SpecialFolder(kind);
    return path.isEmpty() ? QDir::homePath() : path;
}

void GetShellFolderPath(SpecialFolderKind kind, QString &path)
{
    const QString found = SpecialFolder(kind);
    if (!found.isEmpty())
        path = found;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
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
    request.filterIndex = filterIndex <= 0 ? 1 : filterIndex;
    request.fileMustExist = fileMustExist;
    request.overwritePrompt = overwritePrompt;
    request.noChangeDir = noChangeDir;
    request.hideReadOnly = hideReadOnly;
    request.open = open;
    const FileDialogHandler &handler = CurrentFileDialogHandler();
    const bool confirmed = handler ? handler(request) : DefaultFileDialog(request);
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
    InitGlyphResources();
    const QString name = GlyphResourceName(button->objectName(), size);
    if (name.isEmpty())
        return false;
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
    return GetColorDepth() < 16 ? QStringLiteral("Glyphpack8") : QStringLiteral("Glyphpack24");
}

void ApplyToolbarStyle(QWidget *panel)
{
    if (!panel)
        return;
    const QString library = GlyphLibraryName();
    // Buttons placed by a layout are not moved by hand; only free-standing ones close up.
    const bool placedByHand = panel->layout() == nullptr;
    for (QToolButton *button : panel->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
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
            if (placedByHand)
                button->move(button->x() - ScaleByDPI(ToolBarStyle == 0 ? 17 : 12) * (tag - 1), button->y());
            break;
        }
        case 1:
            button->setFixedHeight(ScaleByDPI(40));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            break;
        default:
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            break;
        }
        button->setAutoRaise(!ButtonBorders);
        if (ToolBarStyle <= 1)
            LoadGlyph16(button, library);
        else
            LoadGlyph24(button, library);
    }
}

void PrintPageHeader(rpt::TPageWriter &report, const QString &title, bool landscape)
{
    using rpt::TJustify;
    const QString fontName = QStringLiteral("Times New Roman");
    const double margin = 0.02;
    report.ClearTabs();
    report.SetTab(0.5, TJustify::Left, 1.25, margin);
    report.SetTab(1.75, TJustify::Center, landscape ? 7.5 : 5.0, margin);
    report.SetTab(landscape ? 9.25 : 6.75, TJustify::Right, 1.25, margin);

    report.SetYPos(0.5);
    report.SetFont(fontName, 11);
    report.PrintTab(QStringLiteral("Date: ") + FormatDate(Today(), DateDisplayFormat));

    report.SetFont(fontName, 18);
    report.SetBold(true);
    QString organization = OrganizationName;
    if (!landscape) {
        // The portrait centre column is narrow: the name loses characters from its end until it fits.
        while (!organization.isEmpty() && report.TextWidth(organization) > 5.1)
            organization.chop(1);
    }
    if (organization.isEmpty())
        report.Tab();
    else
        report.PrintTab(organization);

    report.SetFont(fontName, 11);
    report.PrintTab(QStringLiteral("Page: ") + QString::number(report.CurrentPage()));
    report.NewLine();

    report.SetYPos(0.9);
    report.SetFont(fontName, 14);
    report.SetBold(true);
    // The title sits in the centre column of the first line.
    report.Tab();
    report.PrintTab(title);
    report.NewLine();
    report.ClearTabs();
}
