#pragma once

#include "plugins/common/TransferReader.h"

#include <functional>

// The content handler of the delimited-text and fixed-width plug-ins: it keeps the delimiter of
// field_records and builds each line with the plug-in's own writer.
class TQMContentHandler : public TTransferContentHandler {
public:
    using TLineWriter = std::function<QString(const TDataDescListClass &descriptions, const QString &delimiter)>;
    explicit TQMContentHandler(TLineWriter writer) : m_writer(std::move(writer)) {}

protected:
    void FieldRecordsStarted(const QString &delimiter) override { m_delimiter = delimiter; }
    QString BuildLine() const override { return m_writer(Descriptions(), Delimiter()); }

private:
    TLineWriter m_writer;
};
