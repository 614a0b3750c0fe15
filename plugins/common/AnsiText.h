#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252 text as the plug-in interface, the field files and the plug-ins' output files hold it.
namespace ei {

// Every character the code page cannot hold (a surrogate pair counts as one) becomes "?".
QByteArray ToAnsi(QStringView text);
// Appends the text's Windows-1252 form to out, as ToAnsi has it.
void AppendAnsi(QByteArray &out, QStringView text);
QString FromAnsi(QByteArrayView bytes);
// The text as it reads after a trip through the code page: the same length as its ANSI form.
QString AnsiSafe(QStringView text);
// text = AnsiSafe(text), in the text's own room.
void MakeAnsiSafe(QString &text);
// True when the text survives the code page unchanged.
bool IsAnsiText(QStringView text);

// Writes a length-prefixed string into dest: at most min(maxChars, room - 1) characters; the rest of
// the room is left as it is.
void PutShortString(unsigned char *dest, int room, QStringView text, int maxChars);
// Reads a length-prefixed string from a field of the given room; a length byte past the room is cut.
QString GetShortString(const unsigned char *src, int room);

} // namespace ei
