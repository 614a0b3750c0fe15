#pragma once

#include "plugins/common/RecDesc.h"
#include "plugins/common/TransferScanner.h"

#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QString>

#include <memory>

// The element being read: its attributes and the whole of its own character data. Read element by
// element, so it keeps the room its attributes and text took for the next one.
class TElement {
public:
    void Clear();
    void SetAttributes(const TTransferAttributes &attributes);
    // The first attribute of the (local) name with a value; empty when there is none.
    QStringView Attribute(QStringView name) const;
    void AppendText(QStringView piece) { m_text.append(piece); }
    // The gathered text; text made only of characters up to the blank reads as empty.
    QStringView Text() const;
    // Moves the text, as the code page has it (ei::AnsiSafe), into value; the element keeps value's room.
    void TakeAnsiText(QString &value);

private:
    struct Kept {
        qsizetype NameAt, NameSize, ValueAt, ValueSize; // in m_attributeText
    };
    QVarLengthArray<Kept, 8> m_attributes;
    QString m_attributeText;
    QString m_text;
};

// The output file of one export: replaced only when the export completes, so a failed export leaves
// no partial file behind and never clobbers an earlier file. Lines are Windows-1252 ending in CR LF,
// written piece by piece as they are made: however long a line is, the output holds about 1 MB of it.
class TTransferOutput {
public:
    ~TTransferOutput();
    // Opens path (kept as Unicode) for writing; throws "Cannot open Output file %s\r\n%s", or "Cannot
    // write Output file %s\r\n%s" for an existing read-only file.
    void Open(const QString &path);
    bool IsOpen() const { return m_file != nullptr; }
    void WriteLine(QStringView line);
    // The pieces of a line, which EndLine ends. They throw "The transfer file names no output file."
    // before Open.
    void Append(QStringView text);
    void AppendBlanks(qsizetype count);
    // The value padded with blanks to width characters, at the front or at the end; a longer value is
    // kept whole.
    void AppendPadded(QStringView value, qsizetype width, bool atFront);
    void EndLine();
    // Completes the file; throws when it cannot be written out.
    void Close();
    // Drops what was written; an existing file keeps its earlier content.
    void Cancel();

private:
    void CheckOpen() const;
    void WriteOutWhenFull();
    void WriteOut();

    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QByteArray m_buffer; // lines not yet handed to the file
};

// The shared content handler of the transfer-file reader. Collects the field descriptions, keeps the
// current value of every field and asks the plug-in for a line per data record or detail line.
class TTransferContentHandler {
public:
    virtual ~TTransferContentHandler() = default;

    void startElement(QStringView namespaceURI, QStringView localName, QStringView qName,
                      const TTransferAttributes &attributes);
    void endElement(QStringView namespaceURI, QStringView localName, QStringView qName);
    void characters(QStringView text);

    // Called once the document has been read completely; throws when it did not name an output file.
    void Finish();

    const TDataDescListClass &Descriptions() const { return m_descriptions; }
    const QString &Delimiter() const { return m_delimiter; }

protected:
    // field_records started, with its delimiter attribute ("TAB" already turned into the tab).
    virtual void FieldRecordsStarted(const QString &delimiter) {}
    // field_records ended: all descriptions are known.
    virtual void FieldRecordsEnded() {}
    // Writes the output line of the current values, its end included.
    virtual void WriteRecord(TTransferOutput &output) = 0;

    void WriteLine(QStringView line);
    QString m_delimiter;

private:

    TElement m_element;
    TDataDescRecStringClass m_collector;
    TDataDescListClass m_descriptions;
    bool m_inDetail = false;
    bool m_outputNamed = false;
    TTransferOutput m_output;
};

// Reads the transfer file at path and drives the handler; throws EExportImportError when the file
// cannot be read, is not well-formed or names no output file. The output is complete on return.
void ParseTransferFile(const QString &path, TTransferContentHandler &handler);
