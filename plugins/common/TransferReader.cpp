#include "plugins/common/TransferReader.h"

#include "plugins/common/AnsiText.h"
#include "plugins/common/ExportImportError.h"
#include "plugins/common/FileWrites.h"

#include <QFile>
#include <QFileInfo>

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

namespace {

// How much of the output is gathered before it is handed to the file.
constexpr qsizetype kOutputBufferSize = 1 << 20;
// How much of a long piece is turned into the code page at a time.
constexpr qsizetype kOutputSlice = 1 << 16;
constexpr char kBlanks[] = "                                                                ";

} // namespace

void TElement::Clear()
{
    m_attributes.clear();
    m_attributeText.truncate(0);
    m_text.truncate(0);
}

void TElement::SetAttributes(const TTransferAttributes &attributes)
{
    m_attributes.clear();
    m_attributeText.truncate(0);
    for (const TTransferAttribute &attribute : attributes) {
        const qsizetype nameAt = m_attributeText.size();
        m_attributeText.append(attribute.Name);
        const qsizetype valueAt = m_attributeText.size();
        m_attributeText.append(attribute.Value);
        m_attributes.append({nameAt, attribute.Name.size(), valueAt, attribute.Value.size()});
    }
}

QStringView TElement::Attribute(QStringView name) const
{
    const QStringView text(m_attributeText);
    for (const Kept &attribute : m_attributes) {
        if (attribute.ValueSize > 0 && text.sliced(attribute.NameAt, attribute.NameSize) == name)
            return text.sliced(attribute.ValueAt, attribute.ValueSize);
    }
    return QStringView();
}

QStringView TElement::Text() const
{
    for (QChar ch : m_text) {
        if (ch.unicode() > 32)
            return m_text;
    }
    return QStringView();
}

void TElement::TakeAnsiText(QString &value)
{
    value.truncate(0);
    if (Text().isEmpty())
        return;
    ei::MakeAnsiSafe(m_text);
    value.swap(m_text);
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
    // Unbuffered: the output is gathered here, and a write the disk refuses must fail where it is made,
    // never in a flush at the commit, which would keep the file without its end.
    if (path.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString reason = path.isEmpty() ? QStringLiteral("No file name given") : file->errorString();
        throw EExportImportError(QStringLiteral("Cannot open Output file %1\r\n%2").arg(path, reason));
    }
    m_file = std::move(file);
    m_path = path;
}

void TTransferOutput::WriteLine(QStringView line)
{
    Append(line);
    EndLine();
}

void TTransferOutput::CheckOpen() const
{
    if (!m_file)
        throw EExportImportError(QStringLiteral("The transfer file names no output file."));
}

void TTransferOutput::Append(QStringView text)
{
    CheckOpen();
    while (!text.isEmpty()) {
        qsizetype slice = std::min(text.size(), kOutputSlice);
        // A surrogate pair stays whole: the code page turns it into one "?".
        if (slice < text.size() && slice > 1 && text.at(slice - 1).isHighSurrogate())
            --slice;
        ei::AppendAnsi(m_buffer, text.first(slice));
        text = text.sliced(slice);
        WriteOutWhenFull();
    }
}

void TTransferOutput::AppendBlanks(qsizetype count)
{
    CheckOpen();
    constexpr qsizetype room = sizeof kBlanks - 1;
    for (; count > 0; count -= room) {
        m_buffer.append(kBlanks, std::min(count, room));
        WriteOutWhenFull();
    }
}

void TTransferOutput::AppendPadded(QStringView value, qsizetype width, bool atFront)
{
    const qsizetype blanks = std::max<qsizetype>(width - value.size(), 0);
    if (atFront)
        AppendBlanks(blanks);
    Append(value);
    if (!atFront)
        AppendBlanks(blanks);
}

void TTransferOutput::EndLine()
{
    CheckOpen();
    m_buffer += "\r\n";
    WriteOutWhenFull();
}

void TTransferOutput::WriteOutWhenFull()
{
    if (m_buffer.size() >= kOutputBufferSize)
        WriteOut();
}

void TTransferOutput::WriteOut()
{
    if (m_buffer.isEmpty())
        return;
    if (!ei::WriteWhole(*m_file, m_buffer))
        throw EExportImportError(QStringLiteral("Cannot write Output file %1\r\n%2").arg(m_path, m_file->errorString()));
    m_buffer.truncate(0);
}

void TTransferOutput::Close()
{
    if (!m_file)
        return;
    WriteOut();
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (!file->commit())
        throw EExportImportError(QStringLiteral("Cannot write Output file %1\r\n%2").arg(m_path, file->errorString()));
}

void TTransferOutput::Cancel()
{
    m_buffer.clear();
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

void TTransferContentHandler::startElement(QStringView namespaceURI, QStringView localName, QStringView qName,
                                           const TTransferAttributes &attributes)
{
    m_element.Clear();
    m_element.SetAttributes(attributes);

    if (localName == u"field_records") {
        QString delimiter = ei::AnsiSafe(m_element.Attribute(u"delimiter"));
        if (delimiter == u"TAB")
            delimiter = QStringLiteral("\t");
        FieldRecordsStarted(delimiter);
    } else if (localName == u"field_description") {
        m_collector.Clear();
        m_collector.FieldID = m_element.Attribute(u"field_id").toString();
    } else if (localName == u"detail_records") {
        m_inDetail = true;
    }
}

void TTransferContentHandler::characters(QStringView text)
{
    m_element.AppendText(text);
}

void TTransferContentHandler::endElement(QStringView namespaceURI, QStringView localName, QStringView qName)
{
    const QStringView text = m_element.Text();
    // The elements of every value and record first: they are nearly all of a file.
    if (localName == u"field") {
        // An id that names no description is ignored rather than used as an index.
        bool ok = false;
        const int id = m_element.Attribute(u"id").trimmed().toInt(&ok);
        if (TDataDescRecClass *description = ok ? m_descriptions.ById(id) : nullptr) {
            m_element.TakeAnsiText(description->Value);
            description->HasValue = true;
            description->IsDetail = m_inDetail;
        }
    } else if (localName == u"detail_record") {
        WriteRecord(m_output);
        m_descriptions.ClearValues(true);
    } else if (localName == u"data_record") {
        if (!m_inDetail)
            WriteRecord(m_output);
        m_descriptions.ClearValues(false);
        m_inDetail = false;
    } else if (localName == u"filename") {
        // The end of "transfer" completes nothing: the output is committed by Finish, once the whole
        // file has been read, so that anything wrong after the end tag still leaves the earlier file
        // alone. The path stays Unicode: only the file's content is Windows-1252.
        m_output.Open(text.toString());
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
        m_collector.MaxLength = text.toString();
    } else if (localName == u"precision") {
        m_collector.Precision = text.toString();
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

void TTransferContentHandler::WriteLine(QStringView line)
{
    m_output.WriteLine(line);
}


void ParseTransferFile(const QString &path, TTransferContentHandler &handler)
{
    QFile file(path);
    // The scanner keeps a buffer of its own: the file's would only copy every byte once more.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EExportImportError(QStringLiteral("Cannot open Transfer file %1\r\n%2").arg(path, file.errorString()));

    TTransferScanner scanner(&file);
    for (;;) {
        const TTransferScanner::Token token = scanner.Next();
        if (token == TTransferScanner::StartElement)
            handler.startElement(scanner.NamespaceUri(), scanner.Name(), scanner.QualifiedName(), scanner.Attributes());
        else if (token == TTransferScanner::EndElement)
            handler.endElement(scanner.NamespaceUri(), scanner.Name(), scanner.QualifiedName());
        else if (token == TTransferScanner::Characters)
            handler.characters(scanner.Text());
        else
            break;
    }
    if (scanner.HasError()) {
        throw EExportImportError(QStringLiteral("Error reading Transfer file %1\r\n%2 (line %3, column %4)")
                                     .arg(path, scanner.ErrorString())
                                     .arg(scanner.LineNumber())
                                     .arg(scanner.ColumnNumber()));
    }
    handler.Finish();
}
