#pragma once

#include <QString>
#include <stdexcept>

#include "core/DateLib.h"
#include "platform/system/SystemServices.h"

// Small services many units share: version strings, reading a typed date, shell folders. The window
// half (opening documents for a window, the Open and Save dialogs, the tool-button pictures) is in
// widgets/SharedServices.h.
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

// Reads a date the user typed in the order of DateDisplayFormat, with its separator; a one- or two-digit
// year is the nearest one around today (NearestFullYear). Throws EConvertError with the program's
// invalid-date message.
TDate ParseUserDate(const QString &text);

// The folder's path, created when missing; the home folder when no usable folder could be found.
QString GetSpecialFolder(SpecialFolderKind kind);
// The folder's path into `path`; `path` is left unchanged when none can be found.
void GetShellFolderPath(SpecialFolderKind kind, QString &path);

namespace rpt {
class TPageWriter;
}

// The common page header of every report: the date, the organisation's name and the page number on the
// first line, the report title under them. Landscape widens the centre column and moves the page number
// to the right edge of the wider page.
void PrintPageHeader(rpt::TPageWriter &report, const QString &title, bool landscape);
