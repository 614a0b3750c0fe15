#pragma once

// The data side of the export: the elements an export type offers, the builders that write the
// data records of the transfer file, and the run that hands the file to a plug-in. Nothing here needs
// a window, so the companion programs, the tests and the benchmark use it as the wizard does.

#include "core/DateLib.h"
#include "exchange/RunProgress.h"
#include "plugins/common/ExportImportError.h"

#include <QList>
#include <QString>

#include <functional>

class TEIPluginRecClass;
class TTransferWriter;

// The export types, in the order of the wizard's type list.
enum TExportType { etNone = -1, etSummary = 0, etDetail = 1, etBenefits = 2, etEmployees = 3, etDepartments = 4 };

// One exportable element: a row of the wizard's element list.
class TExportFieldClass {
public:
    QString Caption;
    QString FieldName;
    QString DataType;
    qint32 MaxLength = 0;
    bool Checked = false;
};

// The element-definition file of an export type ("daysaways.ted" ...); empty for no type.
QString ElementFileName(int exportType);
// The elements an export type offers: the records of its element-definition file in folder, and for
// employee data one more per active custom data item (type "S", width 50). Throws EExportImportError
// when the file cannot be read.
QList<TExportFieldClass> LoadDataElements(int exportType, const QString &folder);
// The precision an "F" element carries for the hour format: "2", "1" or "0".
QString HourPrecision(const QString &hourFormat);

// What the user chose in the wizard.
struct TExportSettings {
    int ExportType = etNone;
    QList<TExportFieldClass> Elements; // in list order: the element's position is its index
    TDate StartDate = 0;               // the range of the summary and the detail
    TDate EndDate = 0;
    bool SelectedRange = true;         // "Selected Daysaway Entries"; else all entries of each employment
    TDate AsOfDate = 0;                // benefits
    bool AllReasons = true;            // benefits: "Export all Reasons"
    QString FileName;                  // the destination
    QString Delimiter;                 // "TAB", the typed character, or empty without a delimiter choice
};

using TExportProgress = TRunProgress;

// A builder could not read an employee's entries: the export ends with nothing written.
class ERecordFetchError : public EExportImportError {
public:
    using EExportImportError::EExportImportError;
    static QString Title() { return QStringLiteral("Record fetch error"); }
};

// Writes the whole transfer document for the settings into writer (which the caller finishes).
void WriteTransferDocument(const TExportSettings &settings, TTransferWriter &writer,
                           const TExportProgress &progress = {});

// One export run: writes the transfer file into a private temporary file, runs the plug-in's export on
// it and removes it again, whichever way the run ends. A failure (a builder's, the plug-in's) throws and
// leaves the destination as it was. Returns how many values hold characters that Windows-1252 cannot
// hold, and so reach the output as "?".
int RunExportFile(const TExportSettings &settings, const TEIPluginRecClass &plugin,
                  const TExportProgress &progress = {});

// The message that tells the user how many values were changed; empty for none.
QString ChangedValuesText(int count);
