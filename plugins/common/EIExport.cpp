/*
 * Moves text, parameters and file operations between a plug-in and its host, turning exceptions
 * into plain results. RunFileOperation empties the message buffer, decodes the path and runs the
 * body; a failure is written with PutMessage and reported through the return code. The text and
 * parameter writers fill raw host memory and fall back to an empty string when the conversion
 * throws.
 */
#include "plugins/common/EIExport.h"

#include "plugins/common/AnsiText.h"
#include "plugins/common/ExportImportError.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ei {

void PutPluginText(unsigned char *buffer, std::int32_t maxLen, QStringView text) noexcept
{
    try {
        // A maxLen of 300 becomes 255 and -1 becomes 0, so the count fits the single length byte.
        PutShortString(buffer, kShortStringRoom, text, std::clamp<std::int32_t>(maxLen, 0, kShortStringMax));
    } catch (...) {
        if (buffer)
            buffer[0] = 0;
    }
}

void PutPluginParam(void **paramRef, std::uint8_t flag, std::uint16_t number, QStringView prompt) noexcept
{
    if (!paramRef || !*paramRef)
        return;
    auto *block = static_cast<unsigned char *>(*paramRef);
    block[kParamFlagOffset] = flag;
    // Low byte first, one byte at a time: 258 is stored as 2, then 1.
    block[kParamNumberOffset] = static_cast<unsigned char>(number & 0xFFu);
    block[kParamNumberOffset + 1] = static_cast<unsigned char>(number >> 8);
    try {
        PutShortString(block + kParamPromptOffset, kShortStringRoom, prompt, kShortStringMax);
    } catch (...) {
        block[kParamPromptOffset] = 0;
    }
}

void PutMessage(char *message, std::int32_t messageSize, const QString &text) noexcept
{
    if (!message || messageSize <= 0)
        return;
    try {
        const QByteArray utf8 = text.toUtf8();
        qsizetype len = std::min<qsizetype>(utf8.size(), messageSize - 1);
        // Step back over continuation bytes so that a cut never splits a character.
        if (len < utf8.size()) {
            // utf8[len] is the first byte left out: for "aé" (3 bytes) and a messageSize of 3, len
            // starts at 2, on the second byte of "é", and drops to 1.
            while (len > 0 && (static_cast<unsigned char>(utf8[len]) & 0xC0u) == 0x80u)
                --len;
        }
        std::memcpy(message, utf8.constData(), std::size_t(len));
        message[len] = '\0';
    } catch (...) {
        message[0] = '\0';
    }
}

std::int32_t RunFileOperation(const unsigned char *path, char *message, std::int32_t messageSize,
                              const std::function<void(const QString &path)> &body) noexcept
{
    PutMessage(message, messageSize, QString());
    try {
        body(GetShortString(path, kShortStringRoom));
        return kExportDone;
    } catch (const EExportImportError &error) {
        // This handler must precede the std::exception one, which also matches the derived class
        // and would read its UTF-8 what() in the local encoding.
        PutMessage(message, messageSize, error.Message());
    } catch (const std::exception &error) {
        PutMessage(message, messageSize, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        PutMessage(message, messageSize, QStringLiteral("Unknown error in the Export/Import plug-in."));
    }
    return kExportFailed;
}

} // namespace ei
