#pragma once

#include "plugins/common/TransferReader.h"

// The text with every CR removed; LF is kept.
QString RemoveCarriageReturns(const QString &text);
// The header line: the descriptions' field names.
QString WriteCSVHeader(const TDataDescListClass &descriptions);
// One line of the current values.
QString WriteCSVRecord(const TDataDescListClass &descriptions);
// Appends that line to line.
void AppendCSVRecord(QString &line, const TDataDescListClass &descriptions);

// The comma-separated plug-in's content handler: a header line after field_records, the delimiter of
// the transfer file ignored.
class TQMExportContentHandler : public TTransferContentHandler {
protected:
    void FieldRecordsEnded() override { WriteLine(WriteCSVHeader(Descriptions())); }
    QString BuildLine() const override { return WriteCSVRecord(Descriptions()); }
    // Every line is made in the room of the one before.
    void WriteRecordLine() override
    {
        m_line.truncate(0);
        AppendCSVRecord(m_line, Descriptions());
        WriteLine(m_line);
    }

private:
    QString m_line;
};
