#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include "platform/report/PageSnapshot.h"

namespace rpt {

// The file renderers. Each writes the whole snapshot or nothing: output goes to a temporary file beside
// the target and replaces it only when complete, so a failed write (a folder that cannot be written, a
// full disk) leaves no half file and keeps an older one. `error` receives the system's reason.
enum class TFileKind { Pdf, Rtf, Text, Html };

// The renderer a file type picks: "PDF", "RTF" and "TXT" (any letter case), anything else HTML.
TFileKind FileKindOf(const QString &fileType);

bool RenderPdf(const PageSnapshot &snapshot, const QString &path, QString *error = nullptr);
bool RenderRtf(const PageSnapshot &snapshot, const QString &path, QString *error = nullptr);
// Plain text at 10 characters and 6 lines per inch; pages end with a form feed.
bool RenderText(const PageSnapshot &snapshot, const QString &path, QString *error = nullptr);
// One file per page: the first page in `path`, page n in "<name>_<n>.<ext>" beside it.
bool RenderHtml(const PageSnapshot &snapshot, const QString &path, QString *error = nullptr);
bool RenderFile(TFileKind kind, const PageSnapshot &snapshot, const QString &path, QString *error = nullptr);

// The files RenderHtml writes for a page count.
QStringList HtmlPageFiles(const QString &path, int pageCount);
// The room in inches that the RTF keeps free below the last baseline of every page, above the bottom
// margin, for a word processor's placement of the last line.
inline constexpr double RtfFootRoom = 0.2;
// The text RenderText writes.
QString TextOf(const PageSnapshot &snapshot);
QByteArray RtfOf(const PageSnapshot &snapshot);
// The RTF document written into `out` as the pages are read, one page at a time; false with `error`
// when `out` refuses a write.
bool WriteRtf(const PageSnapshot &snapshot, QIODevice &out, QString *error = nullptr);

// The creator named in the documents the program writes.
inline const char *const ReportCreator = "Daysaway 2";

} // namespace rpt
