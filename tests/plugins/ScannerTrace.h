#pragma once

// What the transfer-file scanner makes of a file, as text that two readings can be compared by: the
// tests and the scanner's fuzz target read a file once whole and once handed out in small pieces, and
// both must read alike.
#include "plugins/common/TransferScanner.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

// A file's bytes handed out in pieces of the given sizes, in turn (each at least one byte), as a
// device that may give less than it is asked for does. It can seek, so an error's line is found again.
class TPieceDevice : public QIODevice {
public:
    TPieceDevice(QByteArray bytes, std::vector<qint64> pieces) : m_bytes(std::move(bytes)), m_pieces(std::move(pieces))
    {
        if (m_pieces.empty())
            m_pieces.push_back(1);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 piece = std::max<qint64>(m_pieces[m_next++ % m_pieces.size()], 1);
        const qint64 size = std::min({maxSize, piece, qint64(m_bytes.size()) - pos()});
        if (size <= 0)
            return 0;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(size));
        return size;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    std::vector<qint64> m_pieces;
    size_t m_next = 0;
};

// One line per token: its kind, names, namespace and attributes, or its text, the text of consecutive
// Characters tokens joined; the last line the end of the document or the error with its place. Text
// the error cuts short is left out: read in pieces, its start may come out before the error is seen.
inline QString ScanTrace(QIODevice *device, qsizetype chunk = TTransferScanner::kDefaultChunk)
{
    TTransferScanner scanner(device, chunk);
    QString trace;
    bool inText = false;
    qsizetype textAt = 0;
    for (;;) {
        const TTransferScanner::Token token = scanner.Next();
        if (token == TTransferScanner::Characters) {
            if (!inText) {
                textAt = trace.size();
                trace += u"text ";
            }
            trace += scanner.Text();
            inText = true;
            continue;
        }
        if (inText && token == TTransferScanner::Invalid)
            trace.truncate(textAt);
        else if (inText)
            trace += u'\n';
        inText = false;
        if (token == TTransferScanner::StartElement || token == TTransferScanner::EndElement) {
            trace += token == TTransferScanner::StartElement ? u"start " : u"end ";
            trace += QStringLiteral("%1 %2 {%3}").arg(scanner.QualifiedName(), scanner.Name(), scanner.NamespaceUri());
            for (const TTransferAttribute &attribute : scanner.Attributes())
                trace += QStringLiteral(" %1/%2=\"%3\"").arg(attribute.QualifiedName, attribute.Name, attribute.Value);
            trace += u'\n';
        } else if (token == TTransferScanner::EndDocument) {
            return trace + QStringLiteral("end of document\n");
        } else {
            return trace + QStringLiteral("error %1 (line %2, column %3)\n")
                               .arg(scanner.ErrorString())
                               .arg(scanner.LineNumber())
                               .arg(scanner.ColumnNumber());
        }
    }
}
