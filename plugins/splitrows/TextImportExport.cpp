/*
 * Writes a text record through WritePaddedRecord, which does the work.
 */
#include "TextImportExport.h"

void WriteTextRecord(const TDataDescListClass &descriptions, const QString &delimiter, TTransferOutput &output)
{
    WritePaddedRecord(descriptions, delimiter, output, true);
}
