#pragma once

#include "plugins/common/TransferReader.h"

// The header line: the descriptions' field names.
QString WriteCSVHeader(const TDataDescListClass &descriptions);
// Writes one line of the current values, each as it is made.
void WriteCSVRecord(const TDataDescListClass &descriptions, TTransferOutput &output);

// The comma-separated plug-in's content handler: a header line after field_records, the delimiter of
// the transfer file ignored.
class TQMExportContentHandler : public TTransferContentHandler {
protected:
    void FieldRecordsEnded() override { WriteLine(WriteCSVHeader(Descriptions())); }
    void WriteRecord(TTransferOutput &output) override { WriteCSVRecord(Descriptions(), output); }
};
