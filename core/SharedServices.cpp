/*
 * Helpers for version texts, typed dates, folder lookup and the heading of printed pages. Typed
 * dates and the printed date both follow DateDisplayFormat, so a change of that format changes
 * what is accepted as well as what is printed. Failure is reported in different ways:
 * ParseUserDate throws EConvertError with a text for the user, while the version and folder
 * lookups fall back to an empty text, the home folder or the caller's own value.
 */
#include "core/SharedServices.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "platform/report/PageWriter.h"
#include "platform/text/TextCut.h"

// The base class gets a std::string for what(), while m_message keeps the text as a QString.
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

QChar DateSeparator(const QString &format)
{
    // The first character that is not a letter counts: "dd.mm.yyyy" gives ".".
    for (const QChar c : format)
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

// Checked before toInt, which would also accept a sign or surrounding spaces. Only the ASCII
// digits pass.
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
        // Item names are compared without regard to case. An unknown one leaves through the same
        // exception as a file without a version, so the caller gets an empty string for both.
        return value;
    } catch (const ENoVersionInfo &) {
        // This handler has to stand before the std::exception one, which would also match and show
        // a message for a plain "not found".
        return QString();
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("Exception Error Retrieving Version Information\n\n") + QString::fromUtf8(e.what())
                    + QLatin1Char('.'));
        return QString();
    }
}

TDate ParseUserDate(const QString &text)
{
    // Builds the exception without throwing it, so each refusal below reads as a throw and gives
    // the same text, quoting the input as typed.
    const auto fail = [&text]() -> EConvertError {
        return EConvertError(QStringLiteral("The date you entered - ") + text + QStringLiteral(" - is not valid.\n\n")
                             + QStringLiteral(" Please make sure your date is in the \"") + DateDisplayFormat
                             + QStringLiteral("\" format."));
    };
    // Lower case lets the searches for "d", "m" and "y" below find the fields however the format
    // is written.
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
    // Sorted by position, "yyyy-mm-dd" gives y, m, d, so parts[0] is the year. With "mm/dd/yyyy"
    // parts[0] is the month.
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
    // The number of typed digits decides, not the value: "45" is expanded to a full year, "045"
    // stays the year 45.
    if (yearPart.size() < 3)
        year = NearestFullYear(year, Today());
    const TDate date = EncodeDate(year, monthPart.toInt(), dayPart.toInt());
    // EncodeDate gives 0 for days that do not exist, such as 30 February, so the ranges of month
    // and day need no check of their own.
    if (date == 0)
        throw fail();
    return date;
}

QString GetSpecialFolder(SpecialFolderKind kind)
{
    const QString path = SpecialFolder(kind);
    return path.isEmpty() ? QDir::homePath() : path;
}

// `path` is left as it was when the folder is not found, so the caller can set a default
// beforehand.
void GetShellFolderPath(SpecialFolderKind kind, QString &path)
{
    const QString found = SpecialFolder(kind);
    if (!found.isEmpty())
        path = found;
}

void PrintPageHeader(rpt::TPageWriter &report, const QString &title, bool landscape)
{
    using rpt::TJustify;
    const QString fontName = QStringLiteral("Times New Roman");
    const double margin = 0.02;
    // Tabs left by earlier output would shift the columns. The three set here adjoin: in portrait
    // 0.5 + 1.25 = 1.75 and 1.75 + 5.0 = 6.75, in landscape 1.75 + 7.5 = 9.25.
    report.ClearTabs();
    report.SetTab(0.5, TJustify::Left, 1.25, margin);
    report.SetTab(1.75, TJustify::Center, landscape ? 7.5 : 5.0, margin);
    report.SetTab(landscape ? 9.25 : 6.75, TJustify::Right, 1.25, margin);

    report.SetYPos(0.5);
    report.SetFont(fontName, 11);
    report.PrintTab(QStringLiteral("Date: ") + FormatDate(Today(), DateDisplayFormat));

    // Font and bold are set before the name is measured, so that TextWidth sees the style it is
    // printed in.
    report.SetFont(fontName, 18);
    report.SetBold(true);
    QString organization = OrganizationName;
    if (!landscape) {
        // The portrait centre column is narrow: the name loses whole characters from its end until it fits.
        while (!organization.isEmpty() && report.TextWidth(organization) > 5.1)
            organization = CutToWidth(organization, organization.size() - 1);
    }
    // An empty name still has to use up the centre column, or the page number would land there
    // instead of on the right.
    if (organization.isEmpty())
        report.Tab();
    else
        report.PrintTab(organization);

    report.SetFont(fontName, 11);
    report.PrintTab(QStringLiteral("Page: ") + QString::number(report.CurrentPage()));
    report.NewLine();

    // The title's height is set outright and so does not depend on the line height of the larger
    // font above.
    report.SetYPos(0.9);
    report.SetFont(fontName, 14);
    report.SetBold(true);
    // The title sits in the centre column of the first line.
    report.Tab();
    report.PrintTab(title);
    report.NewLine();
    // The heading's columns are removed so that the page body starts without them.
    report.ClearTabs();
}
