#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/report/PageSnapshot.h"

class QPrinter;

// What the print setup window leaves for the printer: a page range (or a selection text such as "1-3,5"),
// copies, collation, duplex and what the printer's own setup chose besides.
struct TPrintOptions {
    int FirstPage = 1;
    int LastPage = 9999;
    QString Selection;
    int Copies = 1;
    bool Collate = false;
    bool Duplex = false;
    // Set only by the printer's setup; unset leaves the printer's own default.
    std::optional<bool> Grayscale;
};

// The pages to print, in order, each between 1 and pageCount: the selection text when there is one
// (numbers and ranges separated by commas; a range may be open at either end), else the range.
QList<int> PrintPages(const TPrintOptions &options, int pageCount);

// The installed printers, replaceable so that tests can stand in for the print system, and the system's
// default printer (empty when there is none), asked through the settings' one lookup
// (SetDefaultPrinterLookup).
using PrinterListLookup = std::function<QStringList()>;
PrinterListLookup SetPrinterListLookup(PrinterListLookup lookup);
QStringList InstalledPrinters();
QString SystemDefaultPrinter();

// The printer for a job: the installed printer named exactly `configured`, else the last whose name
// contains it, else `defaultPrinter` (also for an empty name).
QString ChoosePrinter(const QStringList &printers, const QString &configured, const QString &defaultPrinter);

// The printer a job prints on; tests replace the factory to print into a PDF file.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>(const QString &printerName)>;
PrinterFactory SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> MakePrinter(const QString &printerName);

// How many colours the named printer reports (0 with no printer): reason colours print only on a printer
// of more than 256.
int PrinterColorCount(const QString &printerName);

// Prints the chosen pages; a printer that cannot make copies itself gets the whole range once per copy.
// False when the printer could not be started.
bool PrintSnapshot(QPrinter &printer, const rpt::PageSnapshot &snapshot, const TPrintOptions &options);
