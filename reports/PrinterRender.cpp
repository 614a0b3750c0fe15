/*
 * Turns print options into a list of pages, picks the printer by name, and paints the stored pages
 * on it. PrintSnapshot first asks PrintPages for the page numbers, then sets up the printer, and
 * only then begins painting, since the first page's layout must be in place by that time. The
 * printer list and the creation of printers each go through a replaceable function held for the
 * whole program; while none is set, Qt's print system answers.
 */
#include "reports/PrinterRender.h"

#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/settings/AppSettings.h"
#include "platform/report/PagePainter.h"

namespace {

// A static inside the function is built on first use, so it is ready even for a call made while
// other static objects are being set up.
PrinterListLookup &ListLookup()
{
    static PrinterListLookup lookup;
    return lookup;
}

PrinterFactory &Factory()
{
    static PrinterFactory factory;
    return factory;
}

} // namespace

// Pages come out in the order written and repeats are kept: "5,1-2,5" on ten pages gives 5, 1, 2,
// 5. A selection text that names no valid page gives an empty list; it does not fall back to the
// range.
QList<int> PrintPages(const TPrintOptions &options, int pageCount)
{
    QList<int> pages;
    if (pageCount <= 0)
        return pages;
    const auto clamp = [pageCount](int page) { return std::clamp(page, 1, pageCount); };
    // Both ends are pulled into the document, so the default range 1 to 9999 on 12 pages gives 1
    // to 12. A range whose first page is above its last adds nothing.
    const auto addRange = [&](int first, int last) {
        first = clamp(first);
        last = clamp(last);
        for (int page = first; page <= last; ++page)
            pages << page;
    };
    const QString selection = options.Selection.trimmed();
    if (selection.isEmpty()) {
        addRange(options.FirstPage, options.LastPage);
        return pages;
    }
    for (const QString &part : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        bool ok1 = true, ok2 = true;
        if (dash < 0) {
            // A single number outside the document is dropped rather than clamped, as is text that
            // is no number.
            const int page = part.trimmed().toInt(&ok1);
            if (ok1 && page >= 1 && page <= pageCount)
                pages << page;
            continue;
        }
        const QString from = part.left(dash).trimmed(), to = part.mid(dash + 1).trimmed();
        // An open end takes the document's own: on ten pages "-3" means 1 to 3 and "8-" means 8 to
        // 10.
        const int first = from.isEmpty() ? 1 : from.toInt(&ok1);
        const int last = to.isEmpty() ? pageCount : to.toInt(&ok2);
        // A range wholly outside must be dropped here, because the clamping in addRange would turn
        // "20-25" on ten pages into page 10.
        if (ok1 && ok2 && first <= pageCount && last >= 1)
            addRange(first, last);
    }
    return pages;
}

// Gives back the previous lookup so that the caller can restore it; an empty one brings back the
// system's list.
PrinterListLookup SetPrinterListLookup(PrinterListLookup lookup)
{
    return std::exchange(ListLookup(), std::move(lookup));
}

QStringList InstalledPrinters()
{
    if (ListLookup())
        return ListLookup()();
    return QPrinterInfo::availablePrinterNames();
}

QString SystemDefaultPrinter()
{
    return DefaultPrinterName().value_or(QString());
}

QString ChoosePrinter(const QStringList &printers, const QString &configured, const QString &defaultPrinter)
{
    if (configured.isEmpty())
        return defaultPrinter;
    // An exact name wins, so that "X (Copy 2)" never takes the jobs meant for "X".
    for (const QString &name : printers)
        if (name.compare(configured, Qt::CaseSensitive) == 0)
            return name;
    // The loop runs on after a match, so the last partial match wins. The default printer is
    // returned as given, without being looked up in the list.
    QString chosen = defaultPrinter;
    for (const QString &name : printers)
        if (name.contains(configured, Qt::CaseSensitive))
            chosen = name;
    return chosen;
}

PrinterFactory SetPrinterFactory(PrinterFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

// With an empty name the printer stays the one Qt picks by itself, the system default.
std::unique_ptr<QPrinter> MakePrinter(const QString &printerName)
{
    if (Factory())
        return Factory()(printerName);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer->setPrinterName(printerName);
    return printer;
}

int PrinterColorCount(const QString &printerName)
{
    if (printerName.isEmpty())
        return 0;
    const std::unique_ptr<QPrinter> printer = MakePrinter(printerName);
    return printer ? printer->colorCount() : 0;
}

bool PrintSnapshot(QPrinter &printer, const rpt::PageSnapshot &snapshot, const TPrintOptions &options)
{
    const QList<int> pages = PrintPages(options, snapshot.PageCount());
    // Nothing to print counts as success, and the printer is not started.
    if (pages.isEmpty())
        return true;
    // Coordinates start at the paper's edge instead of the printable area.
    printer.setFullPage(true);
    printer.setCollateCopies(options.Collate);
    printer.setDuplex(options.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    printer.setCopyCount(std::max(1, options.Copies));
    if (options.Grayscale)
        printer.setColorMode(*options.Grayscale ? QPrinter::GrayScale : QPrinter::Color);
    // A printer that makes no copies itself gets the whole range once per copy.
    const int rounds = printer.supportsMultipleCopies() ? 1 : std::max(1, options.Copies);
    // The copies are made by the outer loop from here on; pages 1 and 2 in two copies then go out
    // as 1, 2, 1, 2.
    if (rounds > 1)
        printer.setCopyCount(1);
    const auto layoutOf = [](const rpt::SnapshotPage &page) {
        return QPageLayout(QPageSize(QSizeF(page.Width, page.Height), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                           page.Width > page.Height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    };
    // Qt expects the upright size together with the orientation and turns it itself, so a page 11
    // wide and 8.5 high is passed as 8.5 by 11 with Landscape.
    const auto sizedLayout = [&](const rpt::SnapshotPage &page) {
        QPageLayout layout = layoutOf(page);
        if (page.Width > page.Height)
            layout.setPageSize(QPageSize(QSizeF(page.Height, page.Width), QPageSize::Inch, QString(), QPageSize::FuzzyMatch));
        return layout;
    };
    printer.setPageLayout(sizedLayout(snapshot.Pages.at(pages.first() - 1)));
    rpt::KeepPageBuffersResident();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    rpt::PageFonts fonts(true);
    bool first = true;
    for (int round = 0; round < rounds; ++round) {
        for (int page : pages) {
            const rpt::SnapshotPage &content = snapshot.Pages.at(page - 1);
            // The layout is set before newPage so that it applies to the page being started. The
            // flag is kept across rounds, since the second copy needs a new page for its first
            // sheet too.
            if (!first) {
                printer.setPageLayout(sizedLayout(content));
                printer.newPage();
            }
            first = false;
            rpt::PaintPage(painter, content, printer.resolution(), &fonts);
        }
    }
    painter.end();
    // A page that could not be read back printed blank: the job counts as failed.
    return snapshot.Pages.ReadError().isEmpty();
}
