#include "plugins/common/TransferScanner.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace {

using uchar = unsigned char;

// Attributes a tag may have before their names are checked through a set rather than one by one.
constexpr qsizetype kFewAttributes = 8;

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// Bytes that content and attribute values copy as they are: printable ASCII but for the markup.
constexpr std::array<bool, 256> PlainTable(char quote)
{
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[c] = c != '&' && c != '<' && c != ']' && c != quote;
    return table;
}
constexpr std::array<bool, 256> kPlainText = PlainTable('<');
constexpr std::array<bool, 256> kPlainDouble = PlainTable('"');
constexpr std::array<bool, 256> kPlainSingle = PlainTable('\'');

bool IsBlank(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameStart(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(uchar c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsXmlChar(char32_t c)
{
    return c >= 0x20 ? (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF))
                     : c == 0x09 || c == 0x0A || c == 0x0D;
}

// Decodes the UTF-8 sequence at p (a byte of 0x80 or more): the bytes it takes, 0 when it is not UTF-8
// or not a character XML allows, -1 when it runs past end.
int DecodeUtf8(const uchar *p, const uchar *end, char32_t &code)
{
    const uchar lead = p[0];
    int size;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < size; ++i) {
        if (p + i >= end)
            return -1;
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    return code >= min && IsXmlChar(code) ? size : 0;
}

void PutCode(char16_t *&out, char32_t code)
{
    if (code >= 0x10000) {
        *out++ = char16_t(0xD7C0 + (code >> 10));
        *out++ = char16_t(0xDC00 | (code & 0x3FF));
    } else {
        *out++ = char16_t(code);
    }
}

QString Shown(uchar c)
{
    return c < 0x80 ? QString(QLatin1Char(char(c))) : QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
}

const QString kPrematureEnd = QStringLiteral("Premature end of document.");
const QString kBadEncoding = QStringLiteral("Encountered incorrectly encoded content.");
const QString kBadCharacter = QStringLiteral("Invalid XML character.");

} // namespace

TTransferScanner::TTransferScanner(QIODevice *device, qsizetype chunkSize)
    : m_device(device), m_chunk(std::max<qsizetype>(chunkSize, 1))
{
    m_data.reserve(m_chunk);
}

TTransferScanner::~TTransferScanner() = default;

bool TTransferScanner::Refill()
{
    if (m_atEnd || m_failed)
        return false;
    const qsizetype keep = m_data.size() - m_pos;
    if (m_pos > 0) {
        std::memmove(m_data.data(), m_data.constData() + m_pos, size_t(keep));
        m_base += m_pos;
        m_pos = 0;
    }
    // A token that outgrows the buffer doubles it, so that reading it again from its start stays linear.
    const qsizetype want = std::max(m_chunk, keep);
    m_data.resize(keep + want);
    const qint64 got = m_device ? m_device->read(m_data.data() + keep, want) : -1;
    m_data.resize(keep + std::max<qint64>(got, 0));
    if (got < 0) {
        m_atEnd = true;
        FailAtEnd(m_device ? m_device->errorString() : QStringLiteral("No device"));
        return false;
    }
    if (got == 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

TTransferScanner::Step TTransferScanner::Fail(const char *at, const QString &message)
{
    if (!m_failed) {
        m_failed = true;
        m_error = message;
        PlaceError(m_base + (at - m_data.constData()));
    }
    return Failed;
}

void TTransferScanner::FailAtEnd(const QString &message)
{
    Fail(m_data.constData() + m_data.size(), message);
}

// Counts lines and characters up to the error, reading the file again from its start: only a file with
// an error pays for it.
void TTransferScanner::PlaceError(qint64 offset)
{
    m_errorOffset = offset;
    m_errorLine = 1;
    m_errorColumn = 0;
    if (!m_device || m_device->isSequential() || !m_device->seek(0))
        return;
    qint64 left = offset;
    char buffer[1 << 16];
    while (left > 0) {
        const qint64 got = m_device->read(buffer, std::min<qint64>(left, sizeof buffer));
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            const uchar c = uchar(buffer[i]);
            if (c == '\n') {
                ++m_errorLine;
                m_errorColumn = 0;
            } else if ((c & 0xC0) != 0x80) {
                ++m_errorColumn;
            }
        }
        left -= got;
    }
    // The column of the byte found wrong; at the end of the file, that of the last character.
    if (offset < m_base + m_data.size())
        ++m_errorColumn;
}

TTransferScanner::Token TTransferScanner::Next()
{
    if (m_failed)
        return Invalid;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        const OpenElement open = m_open.takeLast();
        m_openNames.truncate(open.NameAt);
        DropDeclarations(open.Declarations);
        m_attributes.clear();
        if (m_open.isEmpty())
            m_rootDone = true;
        return EndElement;
    }
    for (;;) {
        if (m_pos >= m_data.size() && !Refill()) {
            // (at the end of the file, or it could not be read)
            if (m_failed)
                return Invalid;
            if (!m_rootDone) {
                FailAtEnd(kPrematureEnd);
                return Invalid;
            }
            return EndDocument;
        }
        if (m_base == 0 && m_pos == 0 && !m_started) {
            // A byte-order mark, which UTF-8 does not need; the first read may have given part of it.
            if (m_data.size() < kByteOrderMark.size() && kByteOrderMark.startsWith(QByteArrayView(m_data)) && Refill())
                continue;
            if (QByteArrayView(m_data).startsWith(kByteOrderMark)) {
                m_pos = m_bom = kByteOrderMark.size();
                continue; // the mark may be all there is
            }
        }
        // Decoding never makes more UTF-16 units than it reads bytes.
        const qsizetype need = m_data.size() - m_pos + 16;
        if (m_charsRoom < need) {
            m_charsRoom = std::max(need, 2 * m_charsRoom);
            m_chars.reset(new char16_t[size_t(m_charsRoom)]); // left unset: every token writes before it reads
        }
        m_charsUsed = 0;
        m_found = kNothing;
        const Step step = m_data.at(m_pos) == '<' ? ScanMarkup() : ScanText();
        if (step == Failed)
            return Invalid;
        if (step == More) {
            if (!Refill()) {
                if (!m_failed)
                    FailAtEnd(kPrematureEnd);
                return Invalid;
            }
            continue;
        }
        if (m_found != kNothing)
            return Token(m_found);
    }
}

// The bytes of a name from p, which must start one: the end of the name, or p when there is none.
static const unsigned char *NameEnd(const uchar *p, const uchar *end)
{
    if (p >= end || !IsNameStart(*p))
        return p;
    ++p;
    while (p < end && IsNameChar(*p))
        ++p;
    return p;
}

// Widens the name's bytes into the scanner's characters: false when they are not UTF-8.
bool TTransferScanner::WidenName(const uchar *begin, const uchar *end, QStringView &name)
{
    char16_t *const first = m_chars.get() + m_charsUsed;
    char16_t *out = first;
    for (const uchar *p = begin; p < end;) {
        if (*p < 0x80) {
            *out++ = *p++;
            continue;
        }
        char32_t code;
        const int size = DecodeUtf8(p, end, code);
        if (size <= 0)
            return false;
        PutCode(out, code);
        p += size;
    }
    m_charsUsed += out - first;
    name = QStringView(first, out - first);
    return true;
}

// The character of the UTF-8 sequence at p (a byte of 0x80 or more) to out, and p past it.
TTransferScanner::Step TTransferScanner::ScanUtf8(const uchar *&p, const uchar *end, char16_t *&out)
{
    char32_t code;
    const int size = DecodeUtf8(p, end, code);
    if (size < 0)
        return More;
    if (size == 0)
        return Fail(reinterpret_cast<const char *>(p), kBadEncoding);
    PutCode(out, code);
    p += size;
    return Done;
}

// A reference at p ("&"): its character goes to out and p past its ";".
TTransferScanner::Step TTransferScanner::ScanReference(const uchar *&p, const uchar *end, char16_t *&out)
{
    const uchar *const at = p;
    if (p + 1 >= end)
        return More;
    if (p[1] == '#') {
        const bool hex = p + 2 < end && p[2] == 'x';
        const uchar *q = p + (hex ? 3 : 2);
        char32_t code = 0;
        int digits = 0;
        for (; q < end; ++q) {
            int digit;
            if (*q >= '0' && *q <= '9')
                digit = *q - '0';
            else if (hex && *q >= 'a' && *q <= 'f')
                digit = *q - 'a' + 10;
            else if (hex && *q >= 'A' && *q <= 'F')
                digit = *q - 'A' + 10;
            else
                break;
            code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(digit), 0x110000);
            ++digits;
        }
        if (q >= end)
            return More;
        if (*q != ';' || digits == 0 || !IsXmlChar(code))
            return Fail(reinterpret_cast<const char *>(q), QStringLiteral("Invalid character reference."));
        PutCode(out, code);
        p = q + 1;
        return Done;
    }
    const uchar *nameEnd = NameEnd(p + 1, end);
    if (nameEnd >= end)
        return More;
    if (nameEnd == p + 1)
        return Fail(reinterpret_cast<const char *>(p + 1),
                    QStringLiteral("Expected '#' or '[a-zA-Z]', but got '%1'.").arg(Shown(p[1])));
    if (*nameEnd != ';')
        return Fail(reinterpret_cast<const char *>(nameEnd), QStringLiteral("Expected ';', but got '%1'.").arg(Shown(*nameEnd)));
    const QByteArrayView name(p + 1, nameEnd - p - 1);
    if (name == "lt")
        *out++ = u'<';
    else if (name == "gt")
        *out++ = u'>';
    else if (name == "amp")
        *out++ = u'&';
    else if (name == "quot")
        *out++ = u'"';
    else if (name == "apos")
        *out++ = u'\'';
    else
        return Fail(reinterpret_cast<const char *>(at),
                    QStringLiteral("Entity '%1' not declared.").arg(QString::fromUtf8(name)));
    p = nameEnd + 1;
    return Done;
}

// Character data up to the next "<", references replaced; outside the root element only blanks.
TTransferScanner::Step TTransferScanner::ScanText()
{
    const auto *begin = reinterpret_cast<const uchar *>(m_data.constData()) + m_pos;
    const auto *end = reinterpret_cast<const uchar *>(m_data.constData()) + m_data.size();
    const uchar *p = begin;
    if (m_open.isEmpty()) {
        while (p < end && IsBlank(*p))
            ++p;
        // Markup is for the markup's own scan: comments and processing instructions may stand here,
        // elements only before the root's end.
        if (p < end && *p != '<')
            return Fail(reinterpret_cast<const char *>(p), m_rootDone ? QStringLiteral("Extra content at end of document.")
                                                                      : QStringLiteral("Start tag expected."));
        m_pos += p - begin;
        return Done; // nothing to report; at the end of the buffer, the caller reads on
    }
    char16_t *const first = m_chars.get();
    char16_t *out = first;
    Step step = Done;
    while (p < end && step == Done) {
        const uchar c = *p;
        if (kPlainText[c]) {
            *out++ = c;
            ++p;
        } else if (c == '<') {
            break;
        } else if (c == '&') {
            step = ScanReference(p, end, out);
        } else if (c == ']') {
            if (end - p < 3 && !m_atEnd) {
                step = More;
                break;
            }
            if (end - p >= 3 && p[1] == ']' && p[2] == '>')
                return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Sequence ']]>' not allowed in content."));
            *out++ = c;
            ++p;
        } else if (c < 0x80) {
            if (!IsBlank(c))
                return Fail(reinterpret_cast<const char *>(p), kBadCharacter);
            *out++ = c;
            ++p;
        } else {
            step = ScanUtf8(p, end, out);
        }
    }
    if (step == Failed)
        return Failed;
    // Text that runs to the end of what was read goes out as far as it is whole; the rest (a reference,
    // a character or a "]]>" cut by the end) starts the next piece, once more of the file is read.
    if ((p >= end || step == More) && out == first)
        return More;
    m_pos += p - begin;
    m_charsUsed = out - first;
    m_text = QStringView(first, out - first);
    m_found = Characters;
    return Done;
}

TTransferScanner::Step TTransferScanner::ScanMarkup()
{
    const auto *p = reinterpret_cast<const uchar *>(m_data.constData()) + m_pos;
    const auto *end = reinterpret_cast<const uchar *>(m_data.constData()) + m_data.size();
    if (end - p < 2)
        return More;
    switch (p[1]) {
    case '/': return ScanEndTag(p, end);
    case '?': return ScanProcessing(p, end);
    case '!': return ScanSpecial(p, end);
    default: return ScanStartTag(p, end);
    }
}

// An attribute value from after its opening quote: normalised as XML has it (a literal tab or line
// break reads as a blank), up to the closing quote, which p is left on.
TTransferScanner::Step TTransferScanner::ScanValue(const uchar *&p, const uchar *end, char16_t *&out, uchar quote)
{
    const std::array<bool, 256> &plain = quote == '"' ? kPlainDouble : kPlainSingle;
    while (p < end) {
        const uchar c = *p;
        if (plain[c]) {
            *out++ = c;
            ++p;
        } else if (c == quote) {
            return Done;
        } else if (c == '&') {
            const Step step = ScanReference(p, end, out);
            if (step != Done)
                return step;
        } else if (c == '<') {
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Unexpected '<'."));
        } else if (c < 0x80) {
            if (c == ']' || c == '"' || c == '\'') {
                *out++ = c;
            } else if (IsBlank(c)) {
                *out++ = u' ';
            } else {
                return Fail(reinterpret_cast<const char *>(p), kBadCharacter);
            }
            ++p;
        } else {
            const Step step = ScanUtf8(p, end, out);
            if (step != Done)
                return step;
        }
    }
    return More;
}

TTransferScanner::Step TTransferScanner::ScanStartTag(const uchar *begin, const uchar *end)
{
    if (m_rootDone)
        return Fail(reinterpret_cast<const char *>(begin), QStringLiteral("Extra content at end of document."));
    const uchar *p = begin + 1;
    const uchar *nameEnd = NameEnd(p, end);
    if (nameEnd >= end)
        return More;
    if (nameEnd == p)
        return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Unexpected '%1'.").arg(Shown(*p)));
    QStringView qualifiedName;
    if (!WidenName(p, nameEnd, qualifiedName))
        return Fail(reinterpret_cast<const char *>(p), kBadEncoding);
    const uchar *const nameBegin = p;
    p = nameEnd;
    m_attributes.clear();
    // Attribute names and values as offsets into the characters until the tag is complete.
    bool empty = false;
    for (;;) {
        const uchar *const blanks = p;
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end)
            return More;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= end)
                return More;
            if (p[1] != '>')
                return Fail(reinterpret_cast<const char *>(p + 1), QStringLiteral("Expected '>', but got '%1'.").arg(Shown(p[1])));
            p += 2;
            empty = true;
            break;
        }
        const uchar *const attributeEnd = NameEnd(p, end);
        if (attributeEnd >= end)
            return More;
        if (p == blanks || attributeEnd == p)
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Expected '>' or '/', but got '%1'.").arg(Shown(*p)));
        TTransferAttribute attribute;
        if (!WidenName(p, attributeEnd, attribute.QualifiedName))
            return Fail(reinterpret_cast<const char *>(p), kBadEncoding);
        if (RepeatedAttribute(m_attributes.size(), attribute.QualifiedName))
            return Fail(reinterpret_cast<const char *>(p),
                        QStringLiteral("Attribute '%1' redefined.").arg(attribute.QualifiedName.toString()));
        p = attributeEnd;
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end)
            return More;
        if (*p != '=')
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Expected '=', but got '%1'.").arg(Shown(*p)));
        ++p;
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end)
            return More;
        if (*p != '"' && *p != '\'')
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Expected ''' or '\"', but got '%1'.").arg(Shown(*p)));
        const uchar quote = *p++;
        char16_t *const first = m_chars.get() + m_charsUsed;
        char16_t *out = first;
        const Step step = ScanValue(p, end, out, quote);
        if (step != Done)
            return step;
        ++p; // the closing quote
        m_charsUsed += out - first;
        attribute.Value = QStringView(first, out - first);
        attribute.Name = attribute.QualifiedName;
        m_attributes.append(attribute);
    }

    // The element is open from here: its name kept as written, for its end tag.
    const qsizetype nameAt = m_openNames.size();
    m_openNames.append(reinterpret_cast<const char *>(nameBegin), nameEnd - nameBegin);
    m_open.append({nameAt, nameEnd - nameBegin, 0});
    m_qualifiedName = qualifiedName;
    if (!ResolveNames(reinterpret_cast<const char *>(nameBegin)))
        return Failed;
    m_pos = reinterpret_cast<const char *>(p) - m_data.constData();
    m_started = true;
    m_pendingEnd = empty;
    m_found = StartElement;
    return Done;
}

// Whether an earlier attribute of the tag (the first count) has the name. A few are compared one by one;
// past that, their names go into a set, so that a tag with many attributes costs no more than its length.
bool TTransferScanner::RepeatedAttribute(qsizetype count, QStringView name)
{
    if (count < kFewAttributes) {
        for (qsizetype i = 0; i < count; ++i) {
            if (m_attributes[i].QualifiedName == name)
                return true;
        }
        return false;
    }
    if (count == kFewAttributes) {
        m_attributeNames.clear();
        for (qsizetype i = 0; i < count; ++i)
            m_attributeNames.insert(m_attributes[i].QualifiedName);
    }
    const qsizetype before = m_attributeNames.size();
    m_attributeNames.insert(name);
    return m_attributeNames.size() == before;
}

// Namespace declarations of the element just started, and the local names and namespace of it and of
// its attributes. Without a prefix or a declaration anywhere, the names are their own local names.
bool TTransferScanner::ResolveNames(const char *at)
{
    int declarations = 0;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        const QStringView name = m_attributes[i].QualifiedName;
        if (name == u"xmlns" || name.startsWith(u"xmlns:")) {
            Declare(name.size() > 6 ? name.sliced(6) : QStringView(), m_attributes[i].Value);
            ++declarations;
        } else {
            m_attributes[kept++] = m_attributes[i];
        }
    }
    m_attributes.resize(kept);
    m_open.last().Declarations = declarations;
    const auto split = [&](QStringView qualified, QStringView &local, QStringView *uri) {
        const qsizetype colon = qualified.indexOf(u':');
        if (colon < 0) {
            local = qualified;
            if (uri)
                NamespaceOf(QStringView(), *uri);
            return true;
        }
        const QStringView prefix = qualified.first(colon);
        local = qualified.sliced(colon + 1);
        if (prefix == u"xml") {
            if (uri)
                *uri = u"http://www.w3.org/XML/1998/namespace";
            return true;
        }
        if (!(uri ? NamespaceOf(prefix, *uri) : m_bound.contains(prefix))) {
            Fail(at, QStringLiteral("Namespace prefix '%1' not declared").arg(prefix.toString()));
            return false;
        }
        return true;
    };
    if (!split(m_qualifiedName, m_name, &m_namespaceUri))
        return false;
    for (TTransferAttribute &attribute : m_attributes) {
        if (!split(attribute.QualifiedName, attribute.Name, nullptr))
            return false;
    }
    return true;
}

// A declaration of the element just started; the prefix is empty for the default namespace.
void TTransferScanner::Declare(QStringView prefix, QStringView uri)
{
    const auto bound = m_bound.constFind(prefix);
    const qsizetype hidden = bound == m_bound.cend() ? -1 : *bound;
    m_namespaces.append({prefix.toString(), uri.toString(), hidden});
    // The key views the declaration's own prefix, which lives as long as the declaration does.
    m_bound.remove(prefix);
    m_bound.insert(m_namespaces.last().Prefix, m_namespaces.size() - 1);
}

// Drops the innermost count declarations, each giving its prefix back to the declaration it hid.
void TTransferScanner::DropDeclarations(int count)
{
    for (; count > 0; --count) {
        const Namespace &gone = m_namespaces.last();
        m_bound.remove(gone.Prefix);
        if (gone.Hidden >= 0)
            m_bound.insert(m_namespaces.at(gone.Hidden).Prefix, gone.Hidden);
        m_namespaces.removeLast();
    }
}

// The namespace the prefix stands for, from its innermost declaration: false when none declares it. The
// empty prefix always has one: without a default namespace it is empty (null while nothing is declared).
// The URI is kept shared with its declaration, so that it outlives the element's end, which drops it.
bool TTransferScanner::NamespaceOf(QStringView prefix, QStringView &uri)
{
    const auto bound = m_bound.constFind(prefix);
    if (bound == m_bound.cend()) {
        m_heldUri.clear();
        uri = m_namespaces.isEmpty() ? QStringView() : QStringView(u"");
        return prefix.isEmpty();
    }
    m_heldUri = m_namespaces.at(*bound).Uri;
    uri = m_heldUri.isNull() ? QStringView(u"") : QStringView(m_heldUri);
    return true;
}

TTransferScanner::Step TTransferScanner::ScanEndTag(const uchar *begin, const uchar *end)
{
    const uchar *p = begin + 2;
    const uchar *nameEnd = NameEnd(p, end);
    if (nameEnd >= end)
        return More;
    if (m_open.isEmpty())
        return Fail(reinterpret_cast<const char *>(begin), QStringLiteral("Opening and ending tag mismatch."));
    const OpenElement open = m_open.last();
    if (QByteArrayView(p, nameEnd - p) != QByteArrayView(m_openNames.constData() + open.NameAt, open.NameSize))
        return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Opening and ending tag mismatch."));
    const uchar *q = nameEnd;
    while (q < end && IsBlank(*q))
        ++q;
    if (q >= end)
        return More;
    if (*q != '>')
        return Fail(reinterpret_cast<const char *>(q), QStringLiteral("Expected '>', but got '%1'.").arg(Shown(*q)));
    if (!WidenName(p, nameEnd, m_qualifiedName))
        return Fail(reinterpret_cast<const char *>(p), kBadEncoding);
    m_attributes.clear();
    ResolveEndNames();
    m_open.removeLast();
    m_openNames.truncate(open.NameAt);
    DropDeclarations(open.Declarations);
    if (m_open.isEmpty())
        m_rootDone = true;
    m_pos = reinterpret_cast<const char *>(q + 1) - m_data.constData();
    m_found = EndElement;
    return Done;
}

// The start tag's prefix was checked, and the end tag repeats it.
void TTransferScanner::ResolveEndNames()
{
    const qsizetype colon = m_qualifiedName.indexOf(u':');
    m_name = colon < 0 ? m_qualifiedName : m_qualifiedName.sliced(colon + 1);
    if (colon >= 0 && m_qualifiedName.first(colon) == u"xml")
        m_namespaceUri = u"http://www.w3.org/XML/1998/namespace";
    else
        NamespaceOf(colon < 0 ? QStringView() : m_qualifiedName.first(colon), m_namespaceUri);
}

// The declaration at the very start, or another processing instruction, which is read over.
TTransferScanner::Step TTransferScanner::ScanProcessing(const uchar *begin, const uchar *end)
{
    const uchar *p = begin + 2;
    const uchar *targetEnd = NameEnd(p, end);
    if (targetEnd >= end)
        return More;
    if (targetEnd == p)
        return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Invalid processing instruction name."));
    // The target is a name like any other: UTF-8, and followed by a blank unless the instruction ends.
    if (!ValidText(p, targetEnd))
        return Failed;
    if (!IsBlank(*targetEnd)) {
        if (end - targetEnd < 2)
            return More;
        if (targetEnd[0] != '?' || targetEnd[1] != '>')
            return Fail(reinterpret_cast<const char *>(targetEnd),
                        QStringLiteral("Expected blank or '?>', but got '%1'.").arg(Shown(*targetEnd)));
    }
    const QByteArrayView target(p, targetEnd - p);
    const uchar *close = targetEnd;
    for (;; ++close) {
        if (end - close < 2)
            return More;
        if (close[0] == '?' && close[1] == '>')
            break;
    }
    if (target.compare("xml", Qt::CaseInsensitive) == 0) {
        if (m_base + (reinterpret_cast<const char *>(begin) - m_data.constData()) != m_bom)
            return Fail(reinterpret_cast<const char *>(begin), QStringLiteral("XML declaration not at start of document."));
        const Step step = ScanDeclaration(targetEnd, close);
        if (step != Done)
            return step;
    } else if (!ValidText(targetEnd, close)) {
        return Failed;
    }
    m_pos = reinterpret_cast<const char *>(close + 2) - m_data.constData();
    return Done;
}

// The pseudo-attributes of the declaration: version "1.0", then optionally the encoding, which must be
// UTF-8, and standalone "yes" or "no".
TTransferScanner::Step TTransferScanner::ScanDeclaration(const uchar *p, const uchar *end)
{
    int index = 0;
    for (;; ++index) {
        const uchar *const blanks = p;
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end)
            break;
        const uchar *nameEnd = NameEnd(p, end);
        if (p == blanks || nameEnd == p || nameEnd >= end)
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Invalid attribute in XML declaration."));
        const QByteArrayView name(p, nameEnd - p);
        p = nameEnd;
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end || *p != '=')
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Invalid attribute in XML declaration."));
        ++p;
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end || (*p != '"' && *p != '\''))
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Invalid attribute in XML declaration."));
        const uchar quote = *p++;
        const uchar *valueEnd = p;
        while (valueEnd < end && *valueEnd != quote)
            ++valueEnd;
        if (valueEnd >= end)
            return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Invalid attribute in XML declaration."));
        const QByteArrayView value(p, valueEnd - p);
        const char *const at = reinterpret_cast<const char *>(p);
        p = valueEnd + 1;
        if (index == 0) {
            if (name != "version")
                return Fail(at, QStringLiteral("Invalid XML version string."));
            if (value != "1.0")
                return Fail(at, QStringLiteral("Unsupported XML version."));
        } else if (name == "encoding") {
            if (value.compare("UTF-8", Qt::CaseInsensitive) != 0 && value.compare("UTF8", Qt::CaseInsensitive) != 0)
                return Fail(at, QStringLiteral("Encoding %1 is unsupported").arg(QString::fromUtf8(value)));
        } else if (name == "standalone") {
            if (value != "yes" && value != "no")
                return Fail(at, QStringLiteral("Standalone accepts only yes or no."));
        } else {
            return Fail(at, QStringLiteral("Invalid attribute in XML declaration."));
        }
    }
    if (index == 0)
        return Fail(reinterpret_cast<const char *>(p), QStringLiteral("Invalid XML version string."));
    return Done;
}

// Whether the bytes are UTF-8 of characters XML allows; fails the scan where they are not.
bool TTransferScanner::ValidText(const uchar *p, const uchar *end)
{
    while (p < end) {
        if (*p >= 0x80) {
            char32_t code;
            const int size = DecodeUtf8(p, end, code);
            if (size <= 0) {
                Fail(reinterpret_cast<const char *>(p), kBadEncoding);
                return false;
            }
            p += size;
        } else if (*p < 0x20 && !IsBlank(*p)) {
            Fail(reinterpret_cast<const char *>(p), kBadCharacter);
            return false;
        } else {
            ++p;
        }
    }
    return true;
}

// A comment, a CDATA section (character data as it stands), or a document type declaration, which is
// refused.
TTransferScanner::Step TTransferScanner::ScanSpecial(const uchar *begin, const uchar *end)
{
    static constexpr QByteArrayView kComment("<!--");
    static constexpr QByteArrayView kCData("<![CDATA[");
    static constexpr QByteArrayView kDocType("<!DOCTYPE");
    const QByteArrayView start(begin, std::min<qsizetype>(end - begin, kCData.size()));
    const auto isPrefix = [&](QByteArrayView token) { return token.startsWith(start) && start.size() < token.size(); };
    if (!m_atEnd && (isPrefix(kComment) || isPrefix(kCData) || isPrefix(kDocType)))
        return More;
    if (start.startsWith(kComment)) {
        const uchar *p = begin + kComment.size();
        for (;; ++p) {
            if (end - p < 3)
                return More;
            if (p[0] == '-' && p[1] == '-') {
                if (p[2] != '>')
                    return Fail(reinterpret_cast<const char *>(p + 2), QStringLiteral("Expected '>', but got '%1'.").arg(Shown(p[2])));
                break;
            }
        }
        if (!ValidText(begin + kComment.size(), p))
            return Failed;
        m_pos = reinterpret_cast<const char *>(p + 3) - m_data.constData();
        return Done;
    }
    if (start.startsWith(kCData)) {
        if (m_open.isEmpty())
            return Fail(reinterpret_cast<const char *>(begin), m_rootDone ? QStringLiteral("Extra content at end of document.")
                                                                          : QStringLiteral("Start tag expected."));
        const uchar *p = begin + kCData.size();
        char16_t *const first = m_chars.get();
        char16_t *out = first;
        for (;;) {
            if (end - p < 3)
                return More;
            if (p[0] == ']' && p[1] == ']' && p[2] == '>')
                break;
            if (*p < 0x80) {
                if (*p < 0x20 && !IsBlank(*p))
                    return Fail(reinterpret_cast<const char *>(p), kBadCharacter);
                *out++ = *p++;
                continue;
            }
            const Step step = ScanUtf8(p, end, out);
            if (step != Done)
                return step;
        }
        m_pos = reinterpret_cast<const char *>(p + 3) - m_data.constData();
        m_charsUsed = out - first;
        m_text = QStringView(first, out - first);
        m_found = Characters;
        return Done;
    }
    if (start.startsWith(kDocType))
        return Fail(reinterpret_cast<const char *>(begin), QStringLiteral("A document type declaration is not allowed here."));
    return Fail(reinterpret_cast<const char *>(begin + 1), QStringLiteral("Unexpected '!'."));
}
