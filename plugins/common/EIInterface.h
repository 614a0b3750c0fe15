#pragma once

// The binary contract between the administrator program and an EI*.plg plug-in on 64-bit Linux.
// Every entry point is extern "C" and never lets a C++ exception out; strings are length-prefixed
// Windows-1252 (one length byte, then the characters, no terminating zero).

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define EI_EXPORT __declspec(dllexport)
#else
#define EI_EXPORT __attribute__((visibility("default")))
#endif

namespace ei {

// Room of a length-prefixed string buffer handed to the text exports.
constexpr int kShortStringRoom = 256;
constexpr int kShortStringMax = 255;

// Parameter block: the documented layout with a pointer-sized host slot at the front.
constexpr std::size_t kParamHostOffset = 0;
constexpr std::size_t kParamFlagOffset = sizeof(void *);
constexpr std::size_t kParamNumberOffset = kParamFlagOffset + 2;
constexpr std::size_t kParamPromptOffset = kParamNumberOffset + 2;
constexpr std::size_t kParamBlockSize = kParamPromptOffset + kShortStringRoom;

// FileExport / FileImport report a failure by returning kExportFailed and writing a zero-terminated
// UTF-8 message into the host's buffer; kExportDone means the output file is complete.
constexpr std::int32_t kExportDone = 0;
constexpr std::int32_t kExportFailed = 1;
constexpr std::int32_t kMessageRoom = 4096;

} // namespace ei

extern "C" {
typedef void (*TEITextProc)(unsigned char *Buffer, std::int32_t MaxLen);
typedef void (*TEIParamProc)(void **ParamRef);
typedef std::int32_t (*TEIFileProc)(const unsigned char *Path, char *Message, std::int32_t MessageSize);
}
