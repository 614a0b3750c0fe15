#include "exchange/ImportRun.h"
#include "platform/text/TextCut.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/SharedServices.h"
#include "core/data/DADataMod.h"
#include "core/records/EntryAppend.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefitList.h"
#include "core/records/EntryHours.h"
#include "core/records/TDaysaway.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "platform/db/EngineError.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/dbf/DbfTable.h"
#include "platform/text/TextFold.h"
#include "plugins/common/TransferFieldRec.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cmath>
#include <optional>

// Savepoints keep a record that fails from leaving anything behind (a reason or department created for
// it, half its rows) while the rest of the run stays in its one transaction. The three statements of a
// name are prepared once: a run takes a savepoint for every record.
class TSavepointSql {
public:
    TSavepointSql(TDaysawayDataMod &dataMod, const QString &name)
    {
        const QString texts[] = {QStringLiteral("SAVEPOINT ") + name, QStringLiteral("RELEASE ") + name,
                                 QStringLiteral("ROLLBACK TO ") + name};
        for (int i = 0; i < 3; ++i) {
            m_queries[i] = std::make_unique<db::Query>(dataMod.DaysawayDB);
            m_queries[i]->AddLine(texts[i]);
            m_queries[i]->Prepare();
        }
    }
    void Begin() { m_queries[0]->ExecSQL(); }
    void Release() { m_queries[1]->ExecSQL(); }
    void RollBack()
    {
        m_queries[2]->ExecSQL();
        m_queries[1]->ExecSQL();
    }

private:
    std::unique_ptr<db::Query> m_queries[3];
};

// A savepoint that is taken only when first needed (Open) and, once taken, released by Keep and rolled
// back by Undo or on the way out.
class TSavepoint {
public:
    explicit TSavepoint(TSavepointSql &sql, bool open = true) : m_sql(sql)
    {
        if (open)
            Open();
    }
    ~TSavepoint()
    {
        if (m_open) {
            try {
                Undo();
            } catch (...) {
                // the whole transaction goes back on the way out
            }
        }
    }
    void Open()
    {
        if (m_open)
            return;
        m_sql.Begin();
        m_open = true;
    }
    void Keep()
    {
        if (!m_open)
            return;
        m_open = false;
        m_sql.Release();
    }
    void Undo()
    {
        if (!m_open)
            return;
        m_open = false;
        m_sql.RollBack();
    }

private:
    TSavepointSql &m_sql;
    bool m_open = false;
};

namespace {

const QString MissingFileTitle = QStringLiteral("Missing import file");
const QString MissingFileText =
    QStringLiteral("The Data File you selected does not exist.  Please check your file selection and try again.");
const QString NothingImportedTitle = QStringLiteral("Nothing imported");
const QString NothingImportedText =
    QStringLiteral("Not one record of the file could be imported, so the import has been undone and your data is as "
                   "it was before.  Please check the file, its delimiter and the field mapping.");

// Blanks and control characters off both ends.
QString TrimValue(const QString &value)
{
    qsizetype start = 0, end = value.size();
    while (start < end && value.at(start).unicode() <= 32)
        ++start;
    while (end > start && value.at(end - 1).unicode() <= 32)
        --end;
    return start == 0 && end == value.size() ? value : value.mid(start, end - start);
}

// A lookup key as the case-insensitive indexes compare values: the stored value with its letter case
// folded; no value at all is a key of its own.
QString StoredKey(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return QString();
    return QLatin1Char('=') + FoldCase(stored.toString());
}

// The key of a value from the source as its column would store it: cut to the column's width, empty
// as no value.
QString ValueKey(const db::FieldDef &field, const QString &value)
{
    return StoredKey(db::ToStorage(field, value));
}

// The answer for a value the source repeats row after row, worked out once; a file of ever new values
// stops being remembered at a bound.
template <typename T, typename Compute>
T Remembered(QHash<QString, T> &answers, const QString &value, Compute compute)
{
    if (const auto known = answers.constFind(value); known != answers.cend())
        return *known;
    const T answer = compute();
    if (answers.size() < 100000)
        answers.insert(value, answer);
    return answer;
}

// An hours value: a finite number other than 0 that an entry can hold; 0 for anything else ("nan",
// "inf", "1e30", text). Only the decimal separator is read: a thousands separator ("1,000" here, "1.000"
// in German) makes the value no number, never a thousand hours.
float ReadHours(const QString &value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double hours = locale.toDouble(value, &ok);
    if (!ok || !EntryCanHold(hours))
        return 0;
    return float(hours);
}

// Whether a text holds a control character other than the tab: a NUL would cut the text short where it
// is shown, a line break would split a name.
bool HoldsControlCharacter(const QString &value)
{
    for (const QChar c : value)
        if ((c.unicode() < 32 && c != u'\t') || c.unicode() == 127)
            return true;
    return false;
}

// The targets that take text as it stands: names, codes, the reason, the position.
bool IsTextTarget(int kind, int position)
{
    if (kind == ikEntries)
        return position == ipEntryLastName || position == ipEntryFirstName || position == ipEntryEmpCode
               || position == ipEntryReason;
    return position == ipEmpLastName || position == ipEmpFirstName || position == ipEmpCode
           || position == ipEmpDeptName || position == ipEmpDeptCode || position == ipEmpPosition;
}

TDate ReadDate(const QString &value)
{
    try {
        return ParseUserDate(value);
    } catch (const EConvertError &) {
        return 0;
    }
}

quint8 FieldTypeOf(const QString &letter)
{
    if (letter == u"S")
        return iftString;
    if (letter == u"I")
        return iftInteger;
    if (letter == u"D")
        return iftDate;
    if (letter == u"T")
        return iftTime;
    if (letter == u"F")
        return iftFloat;
    return iftNone;
}

} // namespace

QString ImportFieldFileName(int kind)
{
    switch (kind) {
    case ikEntries:
        return QStringLiteral("daysaway.tid");
    case ikEmployees:
        return QStringLiteral("employee.tid");
    default:
        return QString();
    }
}

QList<TImportFieldClass> LoadImportFields(int kind, const QString &folder)
{
    QList<TImportFieldClass> fields;
    const QString fileName = ImportFieldFileName(kind);
    if (fileName.isEmpty())
        return fields;
    const QList<TTransferFieldRec> records = ReadFieldFile(QDir(folder).filePath(fileName));
    for (int i = 0; i < records.size(); ++i) {
        TImportFieldClass field;
        field.Caption = records[i].Caption;
        field.FieldType = FieldTypeOf(records[i].DataType);
        field.Size = records[i].MaxLength;
        field.Position = i;
        fields << field;
    }
    return fields;
}

// --- delimited text -------------------------------------------------------------------------------

namespace {

// How much of a text file is read at a time.
constexpr qint64 kTextPieceBytes = 1 << 20;

bool HasUtf8Mark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// The length of bytes without a multi-byte UTF-8 sequence cut short at their end.
qsizetype WholeUtf8Length(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0u) == 0x80u)
            continue; // a continuation byte: the sequence began further back
        if (c < 0xC0u)
            return n;
        const qsizetype length = c >= 0xF0u ? 4 : c >= 0xE0u ? 3 : 2;
        return length > back ? n - back : n;
    }
    return n;
}

// Whether the file reads as UTF-8: it starts with the mark, or all of it is valid UTF-8. Read a piece at
// a time; false with the reason in error when it cannot be read.
bool FileReadsAsUtf8(const QString &path, bool &utf8, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray piece;
    QByteArray carried; // the start of a sequence the piece before cut short
    bool first = true;
    utf8 = true;
    for (;;) {
        piece = carried + file.read(kTextPieceBytes);
        if (file.error() != QFileDevice::NoError) {
            if (error)
                *error = file.errorString();
            return false;
        }
        if (first && HasUtf8Mark(piece))
            return true;
        first = false;
        const bool last = file.atEnd() || piece.size() == carried.size();
        const qsizetype whole = last ? piece.size() : WholeUtf8Length(piece);
        if (!QByteArrayView(piece).first(whole).isValidUtf8()) {
            utf8 = false;
            return true;
        }
        if (last)
            return true;
        carried = piece.mid(whole);
    }
}

} // namespace

TTextWindow::TTextWindow() = default;
TTextWindow::~TTextWindow() = default;

bool TTextWindow::Open(const QString &path, bool utf8, QString *error)
{
    m_text.clear();
    m_atEnd = true;
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    if (utf8) {
        m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
        if (HasUtf8Mark(m_file->peek(3)))
            m_file->skip(3);
    } else {
        m_decoder = std::make_unique<QStringDecoder>("windows-1252");
    }
    m_atEnd = false;
    qsizetype pos = 0;
    ReadMore(pos);
    if (m_file && m_file->error() != QFileDevice::NoError) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    return true;
}

bool TTextWindow::ReadMore(qsizetype &pos)
{
    m_text.remove(0, std::min(pos, m_text.size()));
    pos = 0;
    while (!m_atEnd) {
        const QByteArray bytes = m_file->read(kTextPieceBytes);
        if (bytes.isEmpty()) {
            m_atEnd = true;
            m_text += m_decoder->decode(QByteArrayView()); // what a file cut short in a character leaves
            m_file.reset();
            break;
        }
        const qsizetype before = m_text.size();
        m_text += m_decoder->decode(bytes);
        if (m_text.size() > before)
            return true;
    }
    return false;
}

TTextImportSource::TTextImportSource(const QString &path, const QString &delimiter)
    : m_path(path), m_delimiter(CutToWidth(delimiter, 1))
{
}

TTextImportSource::~TTextImportSource() = default;

QString TTextImportSource::Decode(const QByteArray &bytes, bool *utf8)
{
    if (HasUtf8Mark(bytes)) {
        if (utf8)
            *utf8 = true;
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (QByteArrayView(bytes).isValidUtf8()) {
        if (utf8)
            *utf8 = true;
        return QString::fromUtf8(bytes);
    }
    if (utf8)
        *utf8 = false;
    QStringDecoder ansi("windows-1252");
    return ansi(bytes);
}

bool TTextImportSource::Open(QString *error)
{
    Close();
    if (!FileReadsAsUtf8(m_path, m_utf8, error))
        return false;
    m_open = true;
    Rewind();
    if (!m_window) {
        Close();
        if (error && error->isEmpty())
            *error = QStringLiteral("The file cannot be read.");
        return false;
    }
    m_firstColumns.clear();
    if (Next())
        m_firstColumns = Columns;
    Rewind();
    return true;
}

QString TTextImportSource::RecordText() const
{
    return m_window ? m_window->Text().mid(m_recordStart, m_recordLength) : QString();
}

void TTextImportSource::Close()
{
    m_open = false;
    m_window.reset();
    Columns.clear();
}

void TTextImportSource::Rewind()
{
    m_pos = 0;
    m_line = 1;
    m_recordLine = 0;
    m_recordStart = m_recordLength = 0;
    m_quoteLeftOpen = false;
    Columns.clear();
    if (!m_open)
        return;
    // Back to the start of the file: a window of its own, read from the first piece.
    auto window = std::make_unique<TTextWindow>();
    if (window->Open(m_path, m_utf8)) {
        m_window = std::move(window);
    } else {
        m_window.reset();
    }
}

bool TTextImportSource::CutRecord(const QString &text, qsizetype &pos, QChar delimiter, bool hasDelimiter,
                                  QStringList &columns, int &line, bool *quoteLeftOpen)
{
    const qsizetype n = text.size();
    if (quoteLeftOpen)
        *quoteLeftOpen = false;
    if (pos >= n)
        return false;
    const qsizetype start = pos;
    const int startLine = line;
    const auto isEnd = [&](qsizetype i) { return text.at(i) == u'\n' || text.at(i) == u'\r'; };
    // The columns of the record before are written over where nobody else holds them, so a long
    // file is read without a new string for every value.
    qsizetype count = 0;
    const auto nextField = [&columns, &count]() -> QString & {
        if (count == columns.size())
            columns.emplaceBack();
        QString &field = columns[count++];
        if (!field.isDetached())
            field = QString();
        field.resize(0);
        return field;
    };

    qsizetype i = pos;
    bool quotedRecord = true;
    for (;;) {
        // Leading blanks before an opening quote belong to the layout, not to the value.
        qsizetype q = i;
        while (q < n && text.at(q) == u' ' && !(hasDelimiter && delimiter == u' '))
            ++q;
        QString &field = nextField();
        if (quotedRecord && q < n && text.at(q) == u'"') {
            i = q + 1;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i);
                if (c == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n')))
                    ++line;
                field += c;
                ++i;
            }
            if (!closed) {
                // A quote never closed: read the record again as its plain line.
                quotedRecord = false;
                if (quoteLeftOpen)
                    *quoteLeftOpen = true;
                count = 0;
                i = start;
                line = startLine;
                continue;
            }
        }
        // Unquoted, or whatever follows the closing quote up to the next delimiter, which stays with
        // the value.
        const qsizetype from = i;
        while (i < n && !isEnd(i) && !(hasDelimiter && text.at(i) == delimiter))
            ++i;
        field.append(text.constData() + from, i - from);
        if (i < n && hasDelimiter && text.at(i) == delimiter) {
            ++i;
            continue;
        }
        break;
    }
    columns.resize(count);
    // The line end (CR LF, LF or CR).
    if (i < n && text.at(i) == u'\r') {
        ++i;
        if (i < n && text.at(i) == u'\n')
            ++i;
    } else if (i < n && text.at(i) == u'\n') {
        ++i;
    }
    ++line;
    pos = i;
    return true;
}

bool TTextImportSource::CutNext(TTextWindow &window, qsizetype &pos, qsizetype &start, QStringList &columns,
                                int &line, bool *quoteLeftOpen)
{
    const QChar delimiter = m_delimiter.isEmpty() ? QChar() : m_delimiter.at(0);
    for (;;) {
        qsizetype end = pos;
        int endLine = line;
        bool leftOpen = false;
        const bool cut = CutRecord(window.Text(), end, delimiter, !m_delimiter.isEmpty(), columns, endLine, &leftOpen);
        // A record is whole when something follows its line end (a CR may yet be followed by its LF), and
        // a quote left open may close in what is not read yet.
        if (window.AtEnd() || (cut && end < window.Text().size() && !leftOpen)) {
            start = pos;
            pos = end;
            line = endLine;
            if (quoteLeftOpen)
                *quoteLeftOpen = leftOpen;
            return cut;
        }
        // At least as much again as the record has taken so far: a quote left open far back is not cut
        // over and over at every piece.
        const qsizetype taken = window.Text().size() - pos;
        while (window.ReadMore(pos) && window.Text().size() < 2 * taken) {
        }
    }
}

bool TTextImportSource::Next()
{
    if (!m_open || !m_window)
        return false;
    for (;;) {
        const int line = m_line;
        qsizetype start = 0;
        if (!CutNext(*m_window, m_pos, start, Columns, m_line, &m_quoteLeftOpen))
            return false;
        const QString &text = m_window->Text();
        qsizetype end = m_pos;
        while (end > start && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
            --end;
        if (Columns.size() == 1 && QStringView(text).mid(start, end - start).trimmed().isEmpty())
            continue; // an empty line is no record; one of delimiters only is
        m_recordLine = line;
        m_recordStart = start;
        m_recordLength = end - start;
        return true;
    }
}

int TTextImportSource::CountRecords()
{
    if (!m_open)
        return 0;
    // A line without a quote is counted without cutting its fields: it is one record, and no record
    // when it has no delimiter and nothing but blanks. A line with a quote is cut as Next cuts it.
    // The file is read through a window of its own, so the records Next gives stay where they are.
    TTextWindow window;
    if (!window.Open(m_path, m_utf8))
        return 0;
    const bool hasDelimiter = !m_delimiter.isEmpty();
    const QChar delimiter = hasDelimiter ? m_delimiter.at(0) : QChar();
    const bool plainLines = !(hasDelimiter && (delimiter == u'\r' || delimiter == u'\n' || delimiter == u'"'));
    const QString &text = window.Text();
    qsizetype pos = 0;
    int line = 1;
    int count = 0;
    QStringList columns;
    for (;;) {
        const qsizetype n = text.size();
        if (pos >= n) {
            if (window.ReadMore(pos))
                continue;
            break;
        }
        if (plainLines) {
            qsizetype i = pos;
            bool quote = false, delimited = false;
            for (; i < n && text.at(i) != u'\n' && text.at(i) != u'\r'; ++i) {
                if (text.at(i) == u'"') {
                    quote = true;
                    break;
                }
                if (hasDelimiter && text.at(i) == delimiter)
                    delimited = true;
            }
            if (!quote) {
                // A line that runs on past what is read is counted once the rest of it is there. (A CR
                // LF cut apart reads as an empty line more, which counts for nothing.)
                if (i == n && !window.AtEnd()) {
                    window.ReadMore(pos);
                    continue;
                }
                if (delimited || !QStringView(text).mid(pos, i - pos).trimmed().isEmpty())
                    ++count;
                if (i < n && text.at(i) == u'\r') {
                    ++i;
                    if (i < n && text.at(i) == u'\n')
                        ++i;
                } else if (i < n) {
                    ++i;
                }
                ++line;
                pos = i;
                continue;
            }
        }
        qsizetype start = 0;
        if (!CutNext(window, pos, start, columns, line, nullptr))
            break;
        qsizetype end = pos;
        while (end > start && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
            --end;
        if (columns.size() != 1 || !QStringView(text).mid(start, end - start).trimmed().isEmpty())
            ++count;
    }
    return count;
}

QStringList TTextImportSource::ColumnNames() const
{
    QStringList names;
    const int count = qMax(1, int(m_firstColumns.size()));
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Field %1").arg(i);
    return names;
}

// --- dBase ----------------------------------------------------------------------------------------

TDbfImportSource::TDbfImportSource(const QString &path) : m_path(path), m_table(std::make_unique<dbf::Table>()) {}

TDbfImportSource::~TDbfImportSource() = default;

bool TDbfImportSource::Open(QString *error)
{
    m_record = -1;
    Columns.clear();
    return m_table->Open(m_path, error);
}

void TDbfImportSource::Close()
{
    m_table->Close();
    Columns.clear();
}

namespace {

// A number as dBase writes it in a numeric field ("8.00", "-1.5", "1.5E+02"), whatever the locale.
bool IsDBaseNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

} // namespace

void TDbfImportSource::ReadRecord()
{
    Columns.clear();
    // A numeric field holds its decimal point as the format writes it; it is handed on as the user's
    // decimal separator, as every other number the import reads is written.
    const QString decimalPoint = QLocale().decimalPoint();
    for (int field = 0; field < m_table->FieldCount(); ++field) {
        const char type = m_table->FieldType(field);
        if (type == 'D') {
            const QDate date = m_table->Date(m_record, field);
            Columns << (date.isValid() ? FormatDate(FromQDate(date), DateDisplayFormat) : QString());
        } else if ((type == 'N' || type == 'F') && !m_table->IsNull(m_record, field)) {
            QString text = m_table->Text(m_record, field);
            if (IsDBaseNumber(text))
                text.replace(QLatin1Char('.'), decimalPoint);
            Columns << text;
        } else {
            Columns << (m_table->IsNull(m_record, field) ? QString() : m_table->Text(m_record, field));
        }
    }
}

bool TDbfImportSource::Next()
{
    while (m_table->IsOpen() && m_record + 1 < m_table->RecordCount()) {
        ++m_record;
        if (!m_table->IsDeleted(m_record)) {
            ReadRecord();
            return true;
        }
    }
    if (m_table->IsOpen())
        m_record = m_table->RecordCount();
    Columns.clear();
    return false;
}

bool TDbfImportSource::Prior()
{
    for (int record = m_record - 1; record >= 0; --record) {
        if (!m_table->IsDeleted(record)) {
            m_record = record;
            ReadRecord();
            return true;
        }
    }
    return false;
}

int TDbfImportSource::CountRecords()
{
    int count = 0;
    for (int record = 0; record < m_table->RecordCount(); ++record)
        if (!m_table->IsDeleted(record))
            ++count;
    return count;
}

QStringList TDbfImportSource::ColumnNames() const
{
    QStringList names;
    for (int field = 0; field < m_table->FieldCount(); ++field)
        names << m_table->FieldName(field);
    return names;
}

QString DamagedSourceTitle()
{
    return QStringLiteral("Damaged import file");
}

QString DamagedSourceText(const QString &openError)
{
    if (!dbf::IsDamage(openError))
        return QString();
    return openError + QStringLiteral("  Nothing can be imported from it.  Please check your file selection and try again.");
}

std::unique_ptr<TImportSource> MakeImportSource(const TImportSettings &settings)
{
    if (settings.DBase)
        return std::make_unique<TDbfImportSource>(settings.FileName);
    return std::make_unique<TTextImportSource>(settings.FileName, settings.Delimiter);
}

// --- the run --------------------------------------------------------------------------------------

TImportRun::TImportRun(TDaysawayDataMod &dataMod, const TImportSettings &settings)
    : m_dataMod(dataMod), m_settings(settings), m_employee(std::make_unique<TEmployeeRecClass>())
{
    for (int column = 0; column < m_settings.ColumnTargets.size(); ++column) {
        const int target = m_settings.ColumnTargets[column];
        if (target >= 0 && target < m_settings.Fields.size() && m_settings.Kind == ikEntries
            && m_settings.Fields[target].Position == ipEntryHours)
            m_hoursMapped = true;
    }
}

TImportRun::~TImportRun() = default;

bool TImportRun::Refuse(const QString &text)
{
    AddError(text);
    m_recordFailed = true;
    return false;
}

void TImportRun::AddError(const QString &text)
{
    m_errors << TErrorRecClass{QStringLiteral("Record %1").arg(m_recordNo) + text,
                               m_recordSource ? m_recordSource->RecordText() : m_recordText};
}

struct TImportRun::TLookups {
    db::FieldDef LastName, FirstName, Reason, DeptName;
    // The first employee of a name in the name index's order; -1 for a code two employees share.
    QHash<QPair<QString, QString>, int> EmpByName;
    QHash<QString, int> EmpByCode;
    QHash<QString, int> Reasons, Depts;
    // The answers for values as the source spells them, and its dates as read: a file repeats them
    // row after row.
    QHash<QPair<QString, QString>, int> EmpBySpelling;
    QHash<QString, int> ReasonBySpelling;
    QHash<QString, TDate> Dates;
    QHash<QString, float> Hours;

    QPair<QString, QString> NameKey(const QString &lastName, const QString &firstName) const
    {
        return {ValueKey(LastName, lastName), ValueKey(FirstName, firstName)};
    }
};

TImportRun::TLookups &TImportRun::Lookups()
{
    if (m_lookups)
        return *m_lookups;
    auto lookups = std::make_unique<TLookups>();
    const auto fieldOf = [](db::Table &table, const QString &name) {
        const db::FieldDefs fields = table.FieldDefs();
        const int field = db::IndexOfField(fields, name);
        return field >= 0 ? fields[field] : db::FieldDef{name, db::FieldType::String, 0, false};
    };
    lookups->LastName = fieldOf(m_dataMod.tblEmps, QStringLiteral("LastName"));
    lookups->FirstName = fieldOf(m_dataMod.tblEmps, QStringLiteral("FirstName"));
    lookups->Reason = fieldOf(m_dataMod.tblReasons, QStringLiteral("Reason"));
    lookups->DeptName = fieldOf(m_dataMod.tblDepts, QStringLiteral("DeptName"));

    const auto keep = [](auto &hash, const auto &key, int id) {
        if (!hash.contains(key))
            hash.insert(key, id);
    };
    const auto read = [this](const QString &sql, const auto &take) {
        db::Query query(m_dataMod.DaysawayDB);
        query.AddLine(sql);
        query.Open();
        for (; !query.Eof() && !query.IsEmpty(); query.Next())
            take(query);
    };
    // In row order: among rows an index holds equal, a search by it finds the oldest.
    read(QStringLiteral("SELECT EmpID, LastName, FirstName, EmpCode FROM Employee ORDER BY rowid"), [&](db::Query &row) {
        const int empID = row.AsInteger(QStringLiteral("EmpID"));
        keep(lookups->EmpByName,
             qMakePair(StoredKey(row.Value(QStringLiteral("LastName"))), StoredKey(row.Value(QStringLiteral("FirstName")))),
             empID);
        const QString code = StoredKey(row.Value(QStringLiteral("EmpCode")));
        if (!code.isNull()) {
            const auto known = lookups->EmpByCode.find(code);
            if (known == lookups->EmpByCode.end())
                lookups->EmpByCode.insert(code, empID);
            else
                *known = -1;
        }
    });
    read(QStringLiteral("SELECT ReasonID, Reason FROM Reason ORDER BY rowid"), [&](db::Query &row) {
        keep(lookups->Reasons, StoredKey(row.Value(QStringLiteral("Reason"))), row.AsInteger(QStringLiteral("ReasonID")));
    });
    read(QStringLiteral("SELECT DeptID, DeptName FROM Dept ORDER BY rowid"), [&](db::Query &row) {
        keep(lookups->Depts, StoredKey(row.Value(QStringLiteral("DeptName"))), row.AsInteger(QStringLiteral("DeptID")));
    });
    m_lookups = std::move(lookups);
    return *m_lookups;
}

void TImportRun::LoadReasonCodes()
{
    m_codes.clear();
    db::Query query(m_dataMod.DaysawayDB);
    query.AddLine(QStringLiteral("SELECT ReasonCode, Reason FROM Reason"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next()) {
        QString code = query.AsString(QStringLiteral("ReasonCode"));
        if (code.isEmpty())
            code = query.AsString(QStringLiteral("Reason"));
        if (!code.isEmpty())
            m_codes.insert(code.at(0));
    }
}

QString TImportRun::NewReasonCode(const QString &name)
{
    const QString upper = name.toUpper();
    for (const QChar c : upper) {
        // A code is one character: half a surrogate pair is no code.
        if (c.isSurrogate() || m_codes.contains(c))
            continue;
        m_codes.insert(c);
        return QString(c);
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QChar c = QLatin1Char(digit);
        if (!m_codes.contains(c)) {
            m_codes.insert(c);
            return QString(c);
        }
    }
    return QStringLiteral(" ");
}

int TImportRun::FindOrCreateReason(const QString &name)
{
    TLookups &lookups = Lookups();
    if (const auto known = lookups.ReasonBySpelling.constFind(name); known != lookups.ReasonBySpelling.cend())
        return *known;
    const QString key = ValueKey(lookups.Reason, name);
    if (const auto known = lookups.Reasons.constFind(key); known != lookups.Reasons.cend()) {
        lookups.ReasonBySpelling.insert(name, *known);
        return *known;
    }
    BeforeRecordWrite();
    TReasonRecClass reason;
    reason.Clear();
    reason.ReasonID = 0;
    reason.SetReasonCode(NewReasonCode(name));
    reason.SetReason(name);
    reason.SetActiveFlag(true);
    reason.SetPolicyFlag(false);
    try {
        if (!reason.Save(CurrentUserName)) {
            AddError(QStringLiteral(" - Error saving Reason record."));
            return 0;
        }
    } catch (const EDupReasonDescError &error) {
        AddError(QStringLiteral(" - ") + error.Message());
        return 0;
    } catch (const EDupReasonCodeError &error) {
        AddError(QStringLiteral(" - ") + error.Message());
        return 0;
    }
    lookups.Reasons.insert(key, reason.ReasonID);
    lookups.ReasonBySpelling.insert(name, reason.ReasonID);
    m_newReasons << key;
    return reason.ReasonID;
}

int TImportRun::FindOrCreateDept(const QString &name, const QString &code)
{
    TLookups &lookups = Lookups();
    const QString key = ValueKey(lookups.DeptName, name);
    if (const auto known = lookups.Depts.constFind(key); known != lookups.Depts.cend())
        return *known;
    BeforeRecordWrite();
    TDeptRecClass dept;
    dept.Clear();
    dept.DeptID = 0;
    dept.SetActiveFlag(true);
    dept.SetManagerID(0);
    dept.SetDeptName(name);
    dept.SetDeptCode(code);
    try {
        if (!dept.Save(CurrentUserName)) {
            AddError(QStringLiteral(" - Error saving Department record, Employee Department not assigned."));
            return 0;
        }
    } catch (const EDupDeptNameError &error) {
        AddError(QStringLiteral(" - ") + error.Message() + QStringLiteral("  Employee Department not assigned."));
        return 0;
    }
    lookups.Depts.insert(key, dept.DeptID);
    m_newDepts << key;
    return dept.DeptID;
}

void TImportRun::BeginRecord(int recordNo, const QString &recordText)
{
    m_recordSource = nullptr;
    m_recordNo = recordNo;
    m_recordText = recordText;
    ClearRecord();
}

void TImportRun::BeginRecord(const TImportSource &source)
{
    // The record's text is asked of the source only for an error.
    m_recordSource = &source;
    m_recordNo = source.RecordNumber();
    m_recordText.clear();
    ClearRecord();
}

void TImportRun::ClearRecord()
{
    m_recordFailed = false;
    m_recordUndo = false;
    m_codesBefore = m_codes;
    m_newReasons.clear();
    m_newDepts.clear();
    if (m_settings.Kind != ikEntries) {
        m_employee->Clear();
        m_employee->EmpID = 0;
    }
    ReleaseRecordValues();
    m_reasonID = 0;
    m_date = 0;
    m_hours = 0;
    m_hoursGiven = false;
}

void TImportRun::ReleaseRecordValues()
{
    m_lastName.clear();
    m_firstName.clear();
    m_empCode.clear();
    m_reasonName.clear();
    m_deptName.clear();
    m_deptCode.clear();
}

bool TImportRun::StoreFieldValue(const QString &value, int target)
{
    if (target < 0 || target >= m_settings.Fields.size())
        return true;
    const int position = m_settings.Fields[target].Position;
    const auto refuse = [this](const QString &text) { return Refuse(text); };
    if (IsTextTarget(m_settings.Kind, position) && HoldsControlCharacter(value))
        return refuse(QStringLiteral(" - Invalid character in ") + m_settings.Fields[target].Caption + QStringLiteral("."));
    if (m_settings.Kind == ikEntries) {
        switch (position) {
        case ipEntryLastName:
            m_lastName = value;
            break;
        case ipEntryFirstName:
            m_firstName = value;
            break;
        case ipEntryEmpCode:
            m_empCode = value;
            break;
        case ipEntryDate: {
            m_date = Remembered(Lookups().Dates, value, [&value] { return ReadDate(value); });
            if (m_date == 0)
                return refuse(QStringLiteral(" - Invalid WeekDate field"));
            break;
        }
        case ipEntryReason:
            m_reasonName = value;
            if (value.isEmpty())
                return refuse(QStringLiteral(" - Reason is required."));
            if (m_recordFailed)
                break; // no reason is created for a record that is not imported
            m_reasonID = FindOrCreateReason(value);
            if (m_reasonID == 0)
                return refuse(QStringLiteral(" - Unable to create new Reason record."));
            break;
        case ipEntryHours: {
            m_hours = Remembered(Lookups().Hours, value, [&value] { return ReadHours(value); });
            m_hoursGiven = true;
            if (m_hours == 0)
                return refuse(QStringLiteral(" - Daysaway hours not a valid number."));
            break;
        }
        default:
            break;
        }
        return true;
    }
    switch (position) {
    case ipEmpLastName:
        m_employee->SetLastName(value);
        break;
    case ipEmpFirstName:
        m_employee->SetFirstName(value);
        break;
    case ipEmpCode:
        m_employee->SetEmpCode(value);
        break;
    case ipEmpStartDate: {
        const TDate date = ReadDate(value);
        if (date == 0)
            return refuse(QStringLiteral(" - Invalid Employee Start Date."));
        m_employee->SetStartDate(date);
        break;
    }
    case ipEmpEndDate:
        if (!value.isEmpty()) {
            const TDate date = ReadDate(value);
            if (date == 0)
                return refuse(QStringLiteral(" - Invalid Employee Term Date."));
            m_employee->SetEndDate(date);
        }
        break;
    case ipEmpEligible:
        m_employee->SetEligibleFlag(value.isEmpty() || value == u"Y" || value == u"T");
        break;
    case ipEmpDeptName:
        m_deptName = value;
        break;
    case ipEmpDeptCode:
        m_deptCode = value;
        break;
    case ipEmpPosition:
        m_employee->SetPosition(value);
        break;
    default:
        break;
    }
    return true;
}

void TImportRun::SaveImportedRecord()
{
    if (m_recordFailed)
        return;
    if (m_settings.Kind == ikEntries)
        SaveEntry();
    else if (m_settings.Kind == ikEmployees)
        SaveEmployee();
}

void TImportRun::SaveEntry()
{
    TLookups &lookups = Lookups();
    int empID = 0;
    if (!m_lastName.isEmpty() || !m_firstName.isEmpty()) {
        // The entries import creates no employees: an answer stays right for the whole run.
        const QPair<QString, QString> spelled{m_lastName, m_firstName};
        const auto known = lookups.EmpBySpelling.constFind(spelled);
        if (known != lookups.EmpBySpelling.cend()) {
            empID = *known;
        } else {
            empID = lookups.EmpByName.value(lookups.NameKey(m_lastName, m_firstName));
            lookups.EmpBySpelling.insert(spelled, empID);
        }
    } else if (!m_empCode.isEmpty()) {
        // A code two employees share names neither of them: the entry would land on whichever the
        // index lists first.
        empID = lookups.EmpByCode.value(StoredKey(m_empCode));
        if (empID < 0) {
            AddError(QStringLiteral(" - More than one Employee record has this Employee ID."));
            return;
        }
    }
    if (empID == 0) {
        AddError(QStringLiteral(" - No Employee record found."));
        return;
    }
    if (m_reasonName.isEmpty()) {
        AddError(QStringLiteral(" - Invalid Daysaway Reason, the Reason is required."));
        return;
    }
    if (m_reasonID == 0) {
        AddError(QStringLiteral(" - No Reason record found."));
        return;
    }
    if (m_date == 0) {
        AddError(QStringLiteral(" - Invalid Daysaway Week Date."));
        return;
    }
    if (m_hoursMapped && !m_hoursGiven) {
        // A line cut short before its hours would otherwise store an entry of no hours.
        AddError(QStringLiteral(" - Daysaway hours not a valid number."));
        return;
    }
    if (!m_appender)
        m_appender = std::make_unique<TEntryAppender>(&m_dataMod);
    try {
        m_appender->Append(empID, m_date, m_reasonID, m_hours);
    } catch (const EDuplicateDAKeyError &) {
        AddError(QStringLiteral(" - A Daysaway entry already exists for this Employee for this Date and Reason"));
        return;
    }
    ++m_imported;
}

void TImportRun::SaveEmployee()
{
    if (!m_deptName.isEmpty()) {
        const int deptID = FindOrCreateDept(m_deptName, m_deptCode);
        if (deptID == 0) {
            AddError(QStringLiteral(" - Unable to create new Department record."));
            return;
        }
        m_employee->SetDeptID(deptID);
    }
    if (m_employee->StartDate() == 0) {
        AddError(QStringLiteral(" - Invalid Employee Start Date."));
        return;
    }
    if (m_employee->LastName().isEmpty() && m_employee->FirstName().isEmpty()) {
        AddError(QStringLiteral(" - Invalid Empoyee Name, a name is required."));
        return;
    }

    BeforeRecordWrite();
    TEmployeeRecClass *target = m_employee.get();
    std::unique_ptr<TEmployeeRecClass> existing;
    std::optional<TRecordLock> lock;
    if (!m_settings.Replace) {
        if (const int empID = Lookups().EmpByName.value(Lookups().NameKey(m_employee->LastName(), m_employee->FirstName()))) {
            // The same person again: an update that keeps what the file does not say, and always the
            // employee's active flag and comments.
            existing = std::make_unique<TEmployeeRecClass>();
            existing->EmpID = empID;
            existing->Load();
            lock.emplace(*existing, CurrentUserName);
            if (!lock->Held()) {
                AddError(QStringLiteral(" - Database error saving record."));
                return;
            }
            existing->SetStartDate(m_employee->StartDate());
            if (!m_employee->EmpCode().isEmpty())
                existing->SetEmpCode(m_employee->EmpCode());
            if (m_employee->EndDate() != 0)
                existing->SetEndDate(m_employee->EndDate());
            if (m_employee->DeptID() != 0)
                existing->SetDeptID(m_employee->DeptID());
            if (!m_employee->Position().isEmpty())
                existing->SetPosition(m_employee->Position());
            existing->SetEligibleFlag(m_employee->EligibleFlag());
            target = existing.get();
        }
    }
    if (!target->Save(CurrentUserName)) {
        AddError(QStringLiteral(" - Database error saving record."));
        return;
    }
    if (target == m_employee.get()) {
        // A namesake later in the file updates this one. (Codes are looked up by the entries import
        // only, which creates no employees.)
        TLookups &lookups = Lookups();
        const auto key = lookups.NameKey(target->LastName(), target->FirstName());
        if (!lookups.EmpByName.contains(key))
            lookups.EmpByName.insert(key, target->EmpID);
    }
    ++m_imported;
    if (!m_settings.Replace && !GiveAccrualStarts(target->EmpID, target->StartDate()))
        AddError(QStringLiteral(" - Error saving Benefit Accrual records for Employee but Employee record saved."));
}

bool TImportRun::GiveAccrualStarts(int empID, TDate startDate)
{
    TAccrualListClass list;
    list.EmpID = empID;
    list.LoadForEmployee();
    if (list.Count() > 0 || m_policyReasons.isEmpty())
        return true;
    for (const int reasonID : std::as_const(m_policyReasons)) {
        auto start = std::make_unique<TEmpAccrualRecClass>();
        start->EmpID = empID;
        start->SetReasonID(reasonID);
        start->SetAccrualDate(startDate);
        start->SetAccruedHours(0);
        list.Add(std::move(start));
    }
    TSavepointSql sql(m_dataMod, QStringLiteral("ImportAccrual"));
    TSavepoint savepoint(sql);
    if (list.SaveAll(CurrentUserName) >= 0) {
        savepoint.Undo();
        return false;
    }
    savepoint.Keep();
    return true;
}

void TImportRun::BeforeRecordWrite()
{
    if (m_recordWrites)
        m_recordWrites->Open();
}

void TImportRun::UndoRecord()
{
    m_codes = m_codesBefore;
    TLookups &lookups = Lookups();
    for (const QString &key : std::as_const(m_newReasons))
        lookups.Reasons.remove(key);
    if (!m_newReasons.isEmpty())
        lookups.ReasonBySpelling.clear();
    for (const QString &key : std::as_const(m_newDepts))
        lookups.Depts.remove(key);
}

void TImportRun::Prepare()
{
    m_dataMod.SetAccessMode(1);
    if (m_settings.Replace) {
        static const char *const entryTables[] = {"tblEmpAccrual", "tblEmpBenefit", "tblDaysaway",
                                                  "tblReasons", "tblBenefitDetail", "tblBenefit"};
        static const char *const employeeTables[] = {"tblEmpField", "tblEmpBenefit", "tblEmps",
                                                     "tblEmpAccrual", "tblDepts", "tblDaysaway"};
        const auto empty = [this](const char *component) {
            db::Table *table = m_dataMod.TableByName(QString::fromLatin1(component));
            if (table)
                table->EmptyTable();
        };
        if (m_settings.Kind == ikEntries) {
            for (const char *component : entryTables)
                empty(component);
        } else {
            for (const char *component : employeeTables)
                empty(component);
            db::Query users(m_dataMod.DaysawayDB);
            users.AddLine(QStringLiteral("DELETE FROM Users WHERE EmpID > 0"));
            users.ExecSQL();
        }
    }
    m_dataMod.SetAccessMode(0);

    // What the source names is looked up in maps read once, after the emptying.
    m_lookups.reset();
    Lookups();
    LoadReasonCodes();
    const TBenefitListClass policies{QFontMetrics(QFont())};
    m_policyReasons.clear();
    for (int i = 0; i < policies.Count(); ++i)
        m_policyReasons << policies.GetReasonID(i);
}

void TImportRun::ImportRecords(TImportSource &source, int count, const TImportProgress &progress)
{
    source.Rewind();
    m_recordSavepoint = std::make_unique<TSavepointSql>(m_dataMod, QStringLiteral("ImportRecord"));
    TProgressPacer pacer(progress);
    pacer.Step(count, 0);
    int position = 0;
    while (source.Next()) {
        ++position;
        pacer.Step(count, position);
        BeginRecord(source);
        const int errorsBefore = int(m_errors.size());
        // An entry on its own is one insert, which the engine makes whole or nothing by itself: the
        // savepoint is taken only before a record's first other write.
        TSavepoint savepoint(*m_recordSavepoint, false);
        m_recordWrites = &savepoint;
        const auto forget = qScopeGuard([this] { m_recordWrites = nullptr; });
        const QStringList &columns = source.Columns;
        const int mapped = int(qMin(columns.size(), m_settings.ColumnTargets.size()));
        if (source.QuoteLeftOpen())
            Refuse(QStringLiteral(" - A quoted value has no closing quote."));
        // Every refused value is listed, not only the first.
        for (int column = 0; column < mapped; ++column) {
            const int target = m_settings.ColumnTargets[column];
            if (target >= 0)
                StoreFieldValue(TrimValue(columns[column]), target);
        }
        SaveImportedRecord();
        // The accrual-start error is the one that keeps its employee; any other leaves nothing.
        const bool failed = m_errors.size() > errorsBefore
                            && !m_errors.last().Message.endsWith(QStringLiteral("but Employee record saved."));
        if (failed) {
            savepoint.Undo();
            UndoRecord();
        } else {
            savepoint.Keep();
        }
        // Let go of the record's values, so the source can write the next record over them.
        ReleaseRecordValues();
    }
    m_recordSource = nullptr;
}

bool TImportRun::Run(const TImportProgress &progress)
{
    // The source first: nothing may be emptied for a file that cannot be read.
    std::unique_ptr<TImportSource> source = MakeImportSource(m_settings);
    if (QString error; !source->Open(&error)) {
        if (const QString damage = DamagedSourceText(error); !damage.isEmpty())
            AppMessageDlg(DamagedSourceTitle(), damage, mtWarning, mbOK);
        else
            AppMessageDlg(MissingFileTitle, MissingFileText, mtInformation, mbOK);
        return false;
    }
    const int count = source->CountRecords();

    const bool flushWas = m_dataMod.FlushSuspended;
    bool accessChanged = false;
    std::optional<db::TransactionGuard> transaction;
    // Every way out before the commit: the transaction goes back, shared access returns and the
    // tables flush again.
    const auto restore = [&] {
        if (transaction) {
            try {
                transaction->Rollback();
            } catch (...) {
            }
            transaction.reset();
        }
        if (accessChanged) {
            accessChanged = false;
            try {
                m_dataMod.SetAccessMode(0);
            } catch (...) {
                // the message below or the caller's tells of the trouble
            }
        }
        m_dataMod.FlushSuspended = flushWas;
    };
    auto onExit = qScopeGuard(restore);

    // An engine error anywhere (a full disk while the records are written or at the commit as much as
    // in the preparation) rolls everything back before its message.
    try {
        transaction.emplace(std::initializer_list<db::Database *>{&m_dataMod.DaysawayDB, &m_dataMod.MemoryDB});
        m_dataMod.FlushSuspended = true;
        accessChanged = true;
        Prepare();
        accessChanged = false;

        ImportRecords(*source, count, progress);
        source->Close();
        if (m_imported == 0) {
            // Not one record taken (an empty file, the wrong delimiter, a file of another kind): a replace
            // would only have emptied the tables. Everything goes back.
            restore();
            AppMessageDlg(NothingImportedTitle, NothingImportedText, mtWarning, mbOK);
            return false;
        }
        transaction->Commit();
        transaction.reset();
    } catch (const db::EngineError &error) {
        restore();
        ShowImportError(error);
        return false;
    } catch (const EDataBaseAccessError &error) {
        restore();
        ShowImportError(error);
        return false;
    }
    restore();
    return true;
}

void ShowImportError(const std::exception &error)
{
    QString reason;
    if (const auto *engine = dynamic_cast<const db::EngineError *>(&error))
        reason = QString::number(engine->Code()) + QStringLiteral(" - ") + engine->Message() + QStringLiteral(".");
    else if (const auto *access = dynamic_cast<const EDataBaseAccessError *>(&error))
        reason = access->Message();
    else
        reason = QString::fromUtf8(error.what());
    if (reason.isEmpty())
        reason = QStringLiteral("An unexpected error occurred.");
    AppMessageDlg(QStringLiteral("Import error"),
                  QStringLiteral("The following error occurred importing data:\r\r") + reason
                      + QStringLiteral("\r\rNothing was imported: your data is as it was before the import."),
                  mtWarning, mbOK);
}

bool RunImport(TDaysawayDataMod &dataMod, const TImportSettings &settings, QList<TErrorRecClass> &errors,
               const TImportProgress &progress)
{
    TImportRun run(dataMod, settings);
    const bool ran = run.Run(progress);
    errors = run.Errors();
    return ran;
}
