#pragma once

#include "plugins/common/RecDesc.h"

#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>

// The element being read: its attributes, names and the whole of its own character data.
class TElement {
public:
    QList<QPair<QString, QString>> Attributes; // attributes with an empty value are not kept
    QString LocalName;
    QString NamespaceURI;

    void Clear();
    QString Attribute(const QString &name) const;
    void AppendText(QStringView piece) { m_text.append(piece); }
    // The gathered text; text made only of characters up to the blank reads as empty.
    QString Text() const;

private:
    QString m_text;
};

// The output file of one export: replaced only when the export completes, so a failed export leaves
// no partial file behind and never clobbers an earlier file. Lines are Windows-1252 ending in CR LF.
class TTransferOutput {
public:
    ~TTransferOutput();
    // Opens path (kept as Unicode) for writing; throws "Cannot open Output file %s\r\n%s", or "Cannot
    // write Output file %s\r\n%s" for an existing read-only file.
    void Open(const QString &path);
    bool IsOpen() const { return m_file != nullptr; }
    void WriteLine(const QString &line);
    // Completes the file; throws when it cannot be written out.
    void Close();
    // Drops what was written; an existing file keeps its earlier content.
    void Cancel();

private:
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
};

// The shared content handler of the transfer-file reader. Collects the field descriptions, keeps the
// current value of every field and asks the plug-in for a line per data record or detail line.
class TTransferContentHandler {
public:
    virtual ~TTransferContentHandler() = default;

    void startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlStreamAttributes &attributes);
    void endElement(const QString &namespaceURI, const QString &localName, const QString &qName);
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
    // One output line from the current values.
    virtual QString BuildLine() const = 0;

    void WriteLine(const QString &line);
    QString m_delimiter;

private:
    void WriteRecordLine();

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
