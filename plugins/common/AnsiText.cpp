#include "plugins/common/AnsiText.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace ei {
namespace {

struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, unsigned char> fromUnicode;

    CodePage()
    {
        QStringDecoder decoder("windows-1252");
        for (int b = 0; b < 256; ++b) {
            char16_t ch = char16_t(b);
            if (decoder.isValid()) {
                const char byte = char(b);
                const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
                decoder.resetState();
                if (decoded.size() == 1 && decoded.at(0) != QChar::ReplacementCharacter)
                    ch = decoded.at(0).unicode();
            }
            toUnicode[b] = ch;
            // The first byte wins so that a character always encodes to one byte.
            if (!fromUnicode.contains(ch))
                fromUnicode.insert(ch, static_cast<unsigned char>(b));
        }
    }
};

const CodePage &Table()
{
    static const CodePage table;
    return table;
}

bool IsAscii(QStringView text)
{
    for (QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

void AppendAnsi(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *dest = out.data() + at;
    // Plain ASCII, most of any file, is the same in the code page.
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch >= 0x80)
            break;
        *dest++ = char(ch);
    }
    if (i == text.size())
        return;
    out.truncate(dest - out.constData());
    const CodePage &cp = Table();
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append('?');
            ++i;
            continue;
        }
        auto it = cp.fromUnicode.constFind(ch);
        out.append(it == cp.fromUnicode.cend() ? '?' : char(*it));
    }
}

QByteArray ToAnsi(QStringView text)
{
    QByteArray out;
    AppendAnsi(out, text);
    return out;
}

QString FromAnsi(QByteArrayView bytes)
{
    const CodePage &cp = Table();
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(QChar(cp.toUnicode[static_cast<unsigned char>(b)]));
    return out;
}

QString AnsiSafe(QStringView text)
{
    if (IsAscii(text))
        return text.toString();
    return FromAnsi(ToAnsi(text));
}

void MakeAnsiSafe(QString &text)
{
    if (IsAscii(text))
        return;
    // Every character becomes one, a surrogate pair one "?": what is written never passes what is read.
    const CodePage &cp = Table();
    QChar *const begin = text.data();
    QChar *out = begin;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t ch = begin[i].unicode();
        if (ch < 0x80) {
            *out++ = ch;
        } else if (QChar::isHighSurrogate(ch) && i + 1 < size && QChar::isLowSurrogate(begin[i + 1].unicode())) {
            *out++ = u'?';
            ++i;
        } else {
            const auto it = cp.fromUnicode.constFind(ch);
            *out++ = it == cp.fromUnicode.cend() ? u'?' : cp.toUnicode[*it];
        }
    }
    text.truncate(out - begin);
}

bool IsAnsiText(QStringView text)
{
    return IsAscii(text) || AnsiSafe(text) == text;
}

void PutShortString(unsigned char *dest, int room, QStringView text, int maxChars)
{
    if (!dest || room <= 0)
        return;
    const QByteArray bytes = ToAnsi(text);
    const int limit = std::clamp(std::min(maxChars, room - 1), 0, 255);
    const int len = int(std::min<qsizetype>(bytes.size(), limit));
    dest[0] = static_cast<unsigned char>(len);
    std::copy_n(reinterpret_cast<const unsigned char *>(bytes.constData()), len, dest + 1);
}

QString GetShortString(const unsigned char *src, int room)
{
    if (!src || room <= 0)
        return QString();
    const int len = std::min<int>(src[0], room - 1);
    return FromAnsi(QByteArrayView(reinterpret_cast<const char *>(src + 1), len));
}

} // namespace ei
