// Delimited or padded text export plug-in; the one plug-in the import wizard offers.
#include "TextImportExport.h"

#include "plugins/common/EIExport.h"
#include "plugins/common/ExportImportError.h"
#include "plugins/common/QMContentHandler.h"

#include <QFile>

extern "C" {

EI_EXPORT void EIDescription(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"Delimited Text");
}

EI_EXPORT void EIFileExt(unsigned char *Buffer, std::int32_t MaxLen)
{
    ei::PutPluginText(Buffer, MaxLen, u"txt");
}

EI_EXPORT void EIFileFilter(unsigned char *Buffer, std::int32_t MaxLen)
{
    // Label and pattern alternate between the bars, so this offers two choices: text files and any
    // file.
    ei::PutPluginText(Buffer, MaxLen, u"Text Files (*.txt)|*.txt|Any file (*.*)|*.*");
}

EI_EXPORT void EIParam(void **ParamRef)
{
    ei::PutPluginParam(ParamRef, 1, 1, u"Record Delimiter");
}

EI_EXPORT std::int32_t FileExport(const unsigned char *Path, char *Message, std::int32_t MessageSize)
{
    // The work sits in a lambda, so errors inside it can be thrown as exceptions; the number
    // returned to the host is the one RunFileOperation gives.
    return ei::RunFileOperation(Path, Message, MessageSize, [](const QString &path) {
        // The handler is created anew for each export and holds WriteTextRecord as its record
        // writer, so parsing the file is what drives the output.
        TQMContentHandler handler(&WriteTextRecord);
        ParseTransferFile(path, handler);
    });
}

EI_EXPORT std::int32_t FileImport(const unsigned char *Path, char *Message, std::int32_t MessageSize)
{
    return ei::RunFileOperation(Path, Message, MessageSize, [](const QString &path) {
        QFile file(path);
        // Being able to open the file is all that is tested; no content is read here.
        if (!file.open(QIODevice::ReadOnly))
            throw EExportImportError(QStringLiteral("Cannot open Output file %1\r\n%2").arg(path, file.errorString()));
        file.close();
    });
}

} // extern "C"
