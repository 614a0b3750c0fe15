// Comma-separated values export plug-in.
#include "CSVImportExport.h"

#include "plugins/common/EIExport.h"

extern "C" {

EI_EXPORT void EIDescription(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"CSV (Comma Delimited)");
}

EI_EXPORT void EIFileExt(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"csv");
}

EI_EXPORT void EIFileFilter(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"CSV Text (*.csv)|*.csv|Any file (*.*)|*.*");
}

EI_EXPORT void EIParam(void **ParamRef)
{
    ei::PutPluginParam(ParamRef, 1, 1, u"");
}

EI_EXPORT std::int32_t FileExport(const unsigned char *Path, char *Message, std::int32_t MessageSize)
{
    return ei::RunFileOperation(Path, Message, MessageSize, [](const QString &path) {
        TQMExportContentHandler handler;
        ParseTransferFile(path, handler);
    });
}

} // extern "C"
