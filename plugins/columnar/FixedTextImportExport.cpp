#include "FixedTextImportExport.h"

void WriteFixedRecord(const TDataDescListClass &descriptions, const QString &delimiter, TTransferOutput &output)
{
    WritePaddedRecord(descriptions, delimiter, output, false);
}
