// Fixed-width text export plug-in. It has no EIParam, so the host offers it no delimiter choice.
#include "FixedTextImportExport.h"

#include "plugins/common/EIExport.h"
#include "plugins/common/QMContentHandler.h"

extern "C" {

EI_EXPORT void EIDescription(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"Fixed Length Text");
}

EI_EXPORT void EIFileExt(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"txt");
}

EI_EXPORT void EIFileFilter(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"Text Files (*.txt)|*.txt|Any file (*.*)|*.*");
}

EI_EXPORT std::int32_t FileExport(const unsigned char *Path, char *Message, std::int32_t MessageSize)
{
    return ei::RunFileOperation(Path, Message, MessageSize, [](const QString &path) {
        TQMContentHandler handler(&WriteFixedRecord);
        ParseTransferFile(path, handler);
    });
}

} // extern "C"
