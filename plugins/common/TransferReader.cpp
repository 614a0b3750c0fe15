#include "plugins/common/TransferReader.h"

#include "plugins/common/AnsiText.h"
#include "plugins/common/ExportImportError.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

// An existing file that its owner made read-only. The mode bits decide, not access(): the
// superuser may write anything, yet a file without write bits is still not to be replaced.
bool IsReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    // WriteUser is left out: it answers for the current user, the superuser included.
    const QFileDevice::Permissions writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & writeBits);
}

} // namespace

void TElement::Clear()
{
    Attributes.clear();
    LocalName.clear();
    NamespaceURI.clear();
    m_text.clear();
}

QString TElement::Attribute(const QString &name) const
{
    for (const auto &attribute : Attributes) {
        if (attribute.first == name)
            return attribute.second;
    }
    return QString();
}

QString TElement::Text() const
{
    for (QChar ch : m_text) {
        if (ch.unicode() > 32)
            return m_text;
    }
    return QString();
}

TTransferOutput::~TTransferOutput()
{
    Cancel();
}

void TTransferOutput::Open(const QString &path)
{
    Cancel();
    // The save file would replace a read-only file through a rename, which its mode does not stop.
    if (!path.isEmpty() && IsReadOnlyFile(path))
        throw EExportImportError(
            QStringLiteral("Cannot write Output file %1\r\n%2").arg(path, QStringLiteral("The file is read-only.")));
    auto file = std::make_unique<QSaveFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::WriteOnly)) {
        const QString reason = path.isEmpty() ? QStringLiteral("No file name given") : file->errorString();
        throw EExportImportError(QStringLiteral("Cannot open Output file %1\r\n%2").arg(path, reason));
    }
    m_file = std::move(file);
    m_path = path;
}

void TTransferOutput::WriteLine(const QString &line)
{
    if (!m_file)
        throw EExportImportError(QStringLiteral("The transfer file names no output file."));
    const QByteArray bytes = ei::ToAnsi(line) + "\r\n";
    if (m_file->write(bytes) != bytes.size())
        throw EExportImportError(QStringLiteral("Cannot write Output file %1\r\n%2").arg(m_path, m_file->errorString()));
}

void TTransferOutput::Close()
{
    if (!m_file)
        return;
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (!file->commit())
        throw EExportImportError(QStringLiteral("Cannot write Output file %1\r\n%2").arg(m_path, file->errorString()));
}

void TTransferOutput::Cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

void TTransferContentHandler::startElement(const QString &namespaceURI, const QString &localName,
                                           const QString &qName, const QXmlStreamAttributes &attributes)
{
    m_element.Clear();
    m_element.LocalName = localName;
    m_element.NamespaceURI = namespaceURI;
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (!attribute.value().isEmpty())
            m_element.Attributes.append({attribute.name().toString(), attribute.value().toString()});
    }

    if (localName == u"field_records") {
        QString delimiter = ei::AnsiSafe(m_element.Attribute(QStringLiteral("delimiter")));
        if (delimiter == u"TAB")
            delimiter = QStringLiteral("\t");
        FieldRecordsStarted(delimiter);
    } else if (localName == u"field_description") {
        m_collector.Clear();
        m_collector.FieldID = m_element.Attribute(QStringLiteral("field_id"));
    } else if (localName == u"detail_records") {
        m_inDetail = true;
    }
}

void TTransferContentHandler::characters(QStringView text)
{
    m_element.AppendText(text);
}

void TTransferContentHandler::endElement(const QString &namespaceURI, const QString &localName,
                                         const QString &qName)
{
    const QString text = m_element.Text();
    // The end of "transfer" completes nothing: the output is committed by Finish, once the whole file
    // has been read, so that anything wrong after the end tag still leaves the earlier file alone.
    if (localName == u"filename") {
        // The path stays Unicode: only the file's content is Windows-1252.
        m_output.Open(text);
        m_outputNamed = true;
    } else if (localName == u"field_records") {
        FieldRecordsEnded();
    } else if (localName == u"field_description") {
        m_descriptions.Add(std::make_unique<TDataDescRecClass>(m_collector));
    } else if (localName == u"field_name") {
        m_collector.FieldName = ei::AnsiSafe(text);
    } else if (localName == u"datatype") {
        m_collector.DataType = ei::AnsiSafe(text);
    } else if (localName == u"maxlength") {
        m_collector.MaxLength = text;
    } else if (localName == u"precision") {
        m_collector.Precision = text;
    } else if (localName == u"data_record") {
        if (!m_inDetail)
            WriteRecordLine();
        m_descriptions.ClearValues(false);
        m_inDetail = false;
    } else if (localName == u"field") {
        // An id that names no description is ignored rather than used as an index.
        bool ok = false;
        const int id = m_element.Attribute(QStringLiteral("id")).trimmed().toInt(&ok);
        if (TDataDescRecClass *description = ok ? m_descriptions.ById(id) : nullptr) {
            description->Value = ei::AnsiSafe(text);
            description->HasValue = true;
            description->IsDetail = m_inDetail;
        }
    } else if (localName == u"detail_record") {
        WriteRecordLine();
        m_descriptions.ClearValues(true);
    }
    // The text belonged to this element; what follows its end tag is the parent's.
    m_element.Clear();
}

void TTransferContentHandler::Finish()
{
    if (!m_outputNamed)
        throw EExportImportError(QStringLiteral("The transfer file names no output file."));
    // A document whose root is not "transfer" still gets its output completed.
    m_output.Close();
}

void TTransferContentHandler::WriteLine(const QString &line)
{
    m_output.WriteLine(line);
}

void TTransferContentHandler::WriteRecordLine()
{
    WriteLine(BuildLine());
}

void ParseTransferFile(const QString &path, TTransferContentHandler &handler)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EExportImportError(QStringLiteral("Cannot open Transfer file %1\r\n%2").arg(path, file.errorString()));

    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            handler.startElement(reader.namespaceUri().toString(), reader.name().toString(),
                                 reader.qualifiedName().toString(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            handler.endElement(reader.namespaceUri().toString(), reader.name().toString(),
                               reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            handler.characters(reader.text());
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        throw EExportImportError(QStringLiteral("Error reading Transfer file %1\r\n%2 (line %3, column %4)")
                                     .arg(path, reader.errorString())
                                     .arg(reader.lineNumber())
                                     .arg(reader.columnNumber()));
    }
    handler.Finish();
}
