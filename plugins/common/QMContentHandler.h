#pragma once

#include "plugins/common/TransferReader.h"

#include <functional>

// The content handler of the delimited-text and fixed-width plug-ins: it keeps the delimiter of
// field_records and writes each line with the plug-in's own writer.
class TQMContentHandler : public TTransferContentHandler {
public:
    using TLineWriter = std::function<void(const TDataDescListClass &descriptions, const QString &delimiter,
                                           TTransferOutput &output)>;
    explicit TQMContentHandler(TLineWriter writer) : m_writer(std::move(writer)) {}

protected:
    void FieldRecordsStarted(const QString &delimiter) override { m_delimiter = delimiter; }
    void WriteRecord(TTransferOutput &output) override { m_writer(Descriptions(), Delimiter(), output); }

private:
    TLineWriter m_writer;
};

// One line of the current values joined by the delimiter, written as it is made; without a delimiter
// every value is padded with blanks to its width, at the front for numbers ("F") when numbersAtFront is
// set and at the end otherwise, never cut, and never quoted.
void WritePaddedRecord(const TDataDescListClass &descriptions, const QString &delimiter, TTransferOutput &output,
                       bool numbersAtFront);
