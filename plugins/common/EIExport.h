#pragma once

#include "plugins/common/EIInterface.h"

#include <QString>

#include <functional>

// Plug-in side of the interface: every entry point goes through these so that no C++ exception
// ever crosses the library boundary.
namespace ei {

// Copies text into the host's length-prefixed buffer, cut to maxLen characters (0 to 255).
void PutPluginText(unsigned char *buffer, std::int32_t maxLen, QStringView text) noexcept;

// Fills the host's parameter block through its reference.
void PutPluginParam(void **paramRef, std::uint8_t flag, std::uint16_t number, QStringView prompt) noexcept;

// Runs body with the decoded path; any error becomes kExportFailed and its message in the buffer.
std::int32_t RunFileOperation(const unsigned char *path, char *message, std::int32_t messageSize,
                              const std::function<void(const QString &path)> &body) noexcept;

// Writes a zero-terminated UTF-8 message into the buffer, cut on a character boundary.
void PutMessage(char *message, std::int32_t messageSize, const QString &text) noexcept;

} // namespace ei
