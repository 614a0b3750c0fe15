#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

class QIODevice;

// The text of an element or an attribute value as the transfer file carries it: "&", ">" and "<" are
// written as entities, and in an attribute value the double quote too. Characters that XML 1.0 cannot
// carry at all (control characters other than tab, line feed and carriage return) are dropped, so that
// no stored value can make the file unreadable; a carriage return is written as a character reference,
// so that a reader gets it back instead of a line feed.
QString EscapeXml(QStringView text, bool attribute = false);

// Writes the transfer file: UTF-8, the declaration with standalone "yes", two blanks of indentation per
// level, lines ending in CR LF. An element without children or with a blank text is written as one
// empty-element tag; an element with children has its end tag on a line of its own. Element and
// attribute names are plain ASCII.
class TTransferWriter {
public:
    using Attributes = QList<QPair<QByteArray, QString>>;

    explicit TTransferWriter(QIODevice *device);
    TTransferWriter(const TTransferWriter &) = delete;
    TTransferWriter &operator=(const TTransferWriter &) = delete;

    void WriteDeclaration();
    void StartElement(QByteArrayView name, const Attributes &attributes = {});
    void EndElement();
    // One element on one line with its text.
    void TextElement(QByteArrayView name, QStringView text, const Attributes &attributes = {});
    // A data value: as TextElement, and counted when the value would not survive Windows-1252.
    void ValueElement(QByteArrayView name, QStringView text, const Attributes &attributes = {});
    // A data value whose element carries one number as its only attribute (a field and its id).
    void NumberedValue(QByteArrayView name, QByteArrayView attribute, int number, QStringView text);

    // Writes out what is buffered; throws EExportImportError when the device refuses it. Every element
    // must have been ended.
    void Finish();

    // How many values were written with characters that Windows-1252 cannot hold.
    int NonAnsiValues() const { return m_nonAnsiValues; }
    int Depth() const { return int(m_open.size()); }

private:
    void OpenPending();
    void Indent();
    void AppendTag(QByteArrayView name, const Attributes &attributes);
    void AppendValueLine(QByteArrayView name, QStringView text);
    void AppendText(QStringView text, bool attribute);
    void CountValue(QStringView text);
    void FlushIfFull();

    QIODevice *m_device;
    QByteArray m_buffer;
    QList<QByteArray> m_open; // names of the open elements, outermost first
    bool m_pending = false;   // the innermost start tag is not written yet: it may still end up empty
    Attributes m_pendingAttributes;
    int m_nonAnsiValues = 0;
};
