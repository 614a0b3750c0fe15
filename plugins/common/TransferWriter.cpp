/*
 * Builds the transfer file's XML in a byte buffer and passes it to the device in blocks of about a
 * megabyte. A start tag is held back until the next call shows whether the element gets children,
 * so it can still become an empty-element tag. The list of open names supplies both the
 * indentation and the end tags, so StartElement and EndElement calls have to pair up. The size
 * check runs only when an element is complete, and the last partial block reaches the device only
 * through a closing call of Finish.
 */
#include "plugins/common/TransferWriter.h"

#include "plugins/common/AnsiText.h"
#include "plugins/common/ExportImportError.h"
#include "plugins/common/FileWrites.h"

#include <QDir>
#include <QFileDevice>
#include <QIODevice>

#include <charconv>

namespace {

// A threshold, not a limit: it is tested after an element is complete, so the buffer can pass
// these 1,048,576 bytes by the length of what was just added.
constexpr qsizetype kFlushSize = 1 << 20;

bool IsBlank(QStringView text)
{
    for (QChar ch : text) {
        if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n')
            return false;
    }
    return true;
}

// Judges single UTF-16 units. Surrogate halves count as allowed, which is what lets a character
// above U+FFFF through as its two units.
bool AllowedInXml(char16_t ch)
{
    return ch >= 0x20 ? ch != 0xFFFE && ch != 0xFFFF : ch == u'\t' || ch == u'\n' || ch == u'\r';
}

// Whether the text goes into the file as it is: no character to escape or drop.
bool NeedsNoEscape(QStringView text, bool attribute)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // Tab and line feed are below 0x20 too, so element text holding them takes the slower way
        // through EscapeXml, although it comes out unchanged there.
        if (c == u'&' || c == u'<' || c == u'>' || c < 0x20 || c >= 0xFFFE || (attribute && c == u'"'))
            return false;
    }
    return true;
}

} // namespace

QString EscapeXml(QStringView text, bool attribute)
{
    if (NeedsNoEscape(text, attribute))
        return text.toString();
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'"':
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += ch;
            break;
        case u'\r': out += QLatin1String("&#13;"); break;
        case u'\n':
            // A reader folds a line break inside an attribute value into a blank.
            if (attribute)
                out += QLatin1String("&#10;");
            else
                out += ch;
            break;
        case u'\t':
            if (attribute)
                out += QLatin1String("&#9;");
            else
                out += ch;
            break;
        default:
            // There is no else: a unit XML cannot carry simply vanishes, so an "a" and a "b" with
            // U+0001 between them come out as "ab".
            if (AllowedInXml(ch.unicode()))
                out += ch;
            break;
        }
    }
    return out;
}

TTransferWriter::TTransferWriter(QIODevice *device) : m_device(device)
{
    // The slack above the threshold lets the element that crosses it usually fit without the
    // buffer being reallocated.
    m_buffer.reserve(kFlushSize + 4096);
}

void TTransferWriter::WriteDeclaration()
{
    m_buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
}

void TTransferWriter::Indent()
{
    // An element's own name must not be in the list when its line is indented: a child of the root
    // finds one open name and gets two blanks.
    m_buffer.append(2 * m_open.size(), ' ');
}

void TTransferWriter::AppendText(QStringView text, bool attribute)
{
    if (!NeedsNoEscape(text, attribute)) {
        m_buffer += EscapeXml(text, attribute).toUtf8();
        return;
    }
    // ASCII, most values, is its own UTF-8: copied in without a string in between.
    const qsizetype at = m_buffer.size();
    // Makes room for one byte per UTF-16 unit, which is exact as long as the text is ASCII. At the
    // first other character the partial copy is cut off again and the whole text converted: for
    // "né" the "n" is copied, dropped and written anew.
    m_buffer.resize(at + text.size());
    char *dest = m_buffer.data() + at;
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            m_buffer.truncate(at);
            m_buffer += text.toUtf8();
            return;
        }
        *dest++ = char(ch.unicode());
    }
}

void TTransferWriter::AppendTag(QByteArrayView name, const Attributes &attributes)
{
    m_buffer += '<';
    m_buffer += name;
    for (const auto &attribute : attributes) {
        m_buffer += ' ';
        m_buffer += attribute.first;
        m_buffer += "=\"";
        AppendText(attribute.second, true);
        m_buffer += '"';
    }
}

// Writes the held-back start tag as an open one because content is about to follow. Whatever adds
// a child must call this first, or the child would land in the file before its parent's tag.
void TTransferWriter::OpenPending()
{
    if (!m_pending)
        return;
    m_pending = false;
    // The name leaves the list while the tag is indented, so that the tag stands at its parent's
    // depth, and returns afterwards because the element stays open.
    const QByteArray name = m_open.takeLast();
    Indent();
    AppendTag(name, m_pendingAttributes);
    m_buffer += ">\r\n";
    m_open.append(name);
    m_pendingAttributes.clear();
}

void TTransferWriter::StartElement(QByteArrayView name, const Attributes &attributes)
{
    OpenPending();
    // Name and attributes are copied, since the tag is written by a later call, when the caller's
    // data may be gone.
    m_open.append(name.toByteArray());
    m_pending = true;
    m_pendingAttributes = attributes;
}

void TTransferWriter::EndElement()
{
    // An end without an open element is ignored and writes nothing.
    if (m_open.isEmpty())
        return;
    // Still pending means that no child came in between, so the held tag is closed as an empty
    // element.
    if (m_pending) {
        m_pending = false;
        const QByteArray name = m_open.takeLast();
        Indent();
        AppendTag(name, m_pendingAttributes);
        m_buffer += "/>\r\n";
        m_pendingAttributes.clear();
    } else {
        const QByteArray name = m_open.takeLast();
        Indent();
        m_buffer += "</";
        m_buffer += name;
        m_buffer += ">\r\n";
    }
    FlushIfFull();
}

// The rest of a one-line element after its start tag's attributes: its text and end tag, or the close
// of an empty-element tag.
void TTransferWriter::AppendValueLine(QByteArrayView name, QStringView text)
{
    if (IsBlank(text)) {
        m_buffer += "/>\r\n";
    } else {
        m_buffer += '>';
        AppendText(text, false);
        m_buffer += "</";
        m_buffer += name;
        m_buffer += ">\r\n";
    }
    FlushIfFull();
}

void TTransferWriter::TextElement(QByteArrayView name, QStringView text, const Attributes &attributes)
{
    // The element never enters the list of open names: it is complete within this call, and the
    // indentation is already that of a child.
    OpenPending();
    Indent();
    AppendTag(name, attributes);
    AppendValueLine(name, text);
}

void TTransferWriter::CountValue(QStringView text)
{
    if (!ei::IsAnsiText(text))
        ++m_nonAnsiValues;
}

void TTransferWriter::ValueElement(QByteArrayView name, QStringView text, const Attributes &attributes)
{
    CountValue(text);
    TextElement(name, text, attributes);
}

void TTransferWriter::NumberedValue(QByteArrayView name, QByteArrayView attribute, int number, QStringView text)
{
    CountValue(text);
    OpenPending();
    Indent();
    m_buffer += '<';
    m_buffer += name;
    m_buffer += ' ';
    m_buffer += attribute;
    m_buffer += "=\"";
    // Sixteen characters are enough for any 32-bit int; the longest, -2147483648, takes eleven.
    // The conversion therefore cannot run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_buffer.append(digits, end - digits);
    m_buffer += '"';
    AppendValueLine(name, text);
}

void TTransferWriter::FlushIfFull()
{
    // Outer elements may still be open here. That does no harm: no start tag is held back at this
    // point, so the buffer ends with a complete line.
    if (m_buffer.size() >= kFlushSize)
        Finish();
}

void TTransferWriter::Finish()
{
    if (m_buffer.isEmpty())
        return;
    // A missing device counts as a failed write; the message then has neither a file name nor a
    // device error.
    if (!m_device || !ei::WriteWhole(*m_device, m_buffer)) {
        // The file named: where it is tells which disk is full.
        const auto *file = qobject_cast<const QFileDevice *>(m_device);
        throw EExportImportError(QStringLiteral("Cannot write the transfer file%1\r\n%2")
                                     .arg(file ? QLatin1Char(' ') + QDir::toNativeSeparators(file->fileName()) : QString(),
                                          m_device ? m_device->errorString() : QString()));
    }
    m_buffer.truncate(0); // the room stays for what follows
}
