#pragma once

// The data side of the import: the targets of an import field file, the two source readers
// (delimited text and dBase tables) and the run that turns source records into leave entries or
// employees. Nothing here needs a window, so the wizard, the tests and the benchmark use it alike.

#include "core/AppGlobals.h" // TErrorRecClass: Message "Record <n> - ...", SourceRecord
#include "core/DateLib.h"
#include "exchange/RunProgress.h"
#include "plugins/common/ExportImportError.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;
class QStringDecoder;
class TDaysawayDataMod;
class TEntryAppender;
class TSavepointSql;
class TSavepoint;
class TDeptRecClass;
class TEmployeeRecClass;
class TReasonRecClass;

// The kinds of data, in the order of the wizard's list.
enum TImportKind { ikNone = -1, ikEntries = 0, ikEmployees = 1 };

// Target positions of "daysaway.tid" and "employee.tid": a record's place in its file is its meaning.
enum { ipEntryLastName = 0, ipEntryFirstName = 1, ipEntryEmpCode = 2, ipEntryDate = 3, ipEntryReason = 4,
       ipEntryHours = 5 };
enum { ipEmpLastName = 0, ipEmpFirstName = 1, ipEmpCode = 2, ipEmpStartDate = 3, ipEmpEndDate = 4,
       ipEmpEligible = 5, ipEmpDeptName = 6, ipEmpDeptCode = 7, ipEmpPosition = 8 };

enum TImportFieldType : quint8 { iftNone = 0, iftString, iftInteger, iftDate, iftTime, iftFloat };

// One import target: a record of the kind's import field file.
class TImportFieldClass {
public:
    QString Caption;
    quint8 FieldType = iftNone; // from the type letter; kept for the record
    qint32 Size = 0;            // the record's width; kept for the record
    bool Mapped = false;        // a source column is mapped to it
    qint32 Position = 0;        // the record's number in its file: what the target means
};

// "daysaway.tid" or "employee.tid"; empty for no kind.
QString ImportFieldFileName(int kind);
// The targets of a kind, in file order. Throws EExportImportError when the file cannot be read.
QList<TImportFieldClass> LoadImportFields(int kind, const QString &folder);


// --- sources --------------------------------------------------------------------------------------

// A source read record by record. Numbers are what the error list names a record by: for a text file
// the line the record starts on, for a dBase table its record number, both from 1.
class TImportSource {
public:
    virtual ~TImportSource() = default;
    // False with the reason in error when the source cannot be read.
    virtual bool Open(QString *error = nullptr) = 0;
    virtual void Close() = 0;
    // Back to before the first record.
    virtual void Rewind() = 0;
    // The next record into Columns; false at the end.
    virtual bool Next() = 0;
    // How many records Next gives from the start.
    virtual int CountRecords() = 0;
    // The names of the source's columns as the mapping grid lists them.
    virtual QStringList ColumnNames() const = 0;
    // The current record as text, for the error list.
    virtual QString RecordText() const = 0;
    virtual int RecordNumber() const = 0;
    // The current record has a quoted value that is never closed (read as plain text instead).
    virtual bool QuoteLeftOpen() const { return false; }

    QStringList Columns;
};

// A text file read a piece at a time: the window holds what is not yet cut of the piece read last and
// of any before it that a record runs through, never the whole file unless one record does.
class TTextWindow {
public:
    TTextWindow();
    ~TTextWindow();
    // From the start of the file, after a UTF-8 byte-order mark, as UTF-8 or Windows-1252.
    bool Open(const QString &path, bool utf8, QString *error = nullptr);
    const QString &Text() const { return m_text; }
    // The whole rest of the file is in Text.
    bool AtEnd() const { return m_atEnd; }
    // Drops the text before pos, which becomes 0, and appends the next piece of the file; false when
    // there is none.
    bool ReadMore(qsizetype &pos);

private:
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QStringDecoder> m_decoder;
    QString m_text;
    bool m_atEnd = true;
};

// Delimited text. A field that starts with a double quote runs to the closing quote, delimiters and line
// breaks inside it included, and "" stands for one quote; a quote left open to the end of the file is
// read as plain text of its line instead, so one stray quote never swallows the rest, and the record says
// so (QuoteLeftOpen). Lines end in CR LF,
// LF or CR; an empty line (blanks at most, no delimiter) is no record. UTF-8 with a byte-order mark, or
// text that is valid UTF-8, is read as UTF-8; anything else as Windows-1252. The file is read a piece at
// a time (the whole of it only to learn its encoding and to count its records), never held whole.
class TTextImportSource : public TImportSource {
public:
    ~TTextImportSource() override;
    // delimiter: one character; empty reads every line as one column.
    TTextImportSource(const QString &path, const QString &delimiter);

    bool Open(QString *error = nullptr) override;
    void Close() override;
    void Rewind() override;
    bool Next() override;
    int CountRecords() override;
    QStringList ColumnNames() const override; // "Field 1" ... for the columns of the first record
    QString RecordText() const override;
    int RecordNumber() const override { return m_recordLine; }
    bool QuoteLeftOpen() const override { return m_quoteLeftOpen; }

    bool ReadAsUtf8() const { return m_utf8; }
    // Cuts one record from text at pos (moved past it); line counts the lines passed. Empty lines are
    // not skipped here. False at the end of the text. quoteLeftOpen, when given, says whether a quoted
    // value was never closed.
    static bool CutRecord(const QString &text, qsizetype &pos, QChar delimiter, bool hasDelimiter,
                          QStringList &columns, int &line, bool *quoteLeftOpen = nullptr);
    // The file's bytes as text, and whether they were read as UTF-8.
    static QString Decode(const QByteArray &bytes, bool *utf8 = nullptr);

private:
    // Cuts the next record from the window at pos as CutRecord does, reading on whenever the record may
    // go on past what is read; start is where it begins in the window.
    bool CutNext(TTextWindow &window, qsizetype &pos, qsizetype &start, QStringList &columns, int &line,
                 bool *quoteLeftOpen);

    QString m_path;
    QString m_delimiter;
    std::unique_ptr<TTextWindow> m_window;
    bool m_open = false;
    bool m_utf8 = false;
    bool m_quoteLeftOpen = false;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_recordLine = 0;
    qsizetype m_recordStart = 0, m_recordLength = 0; // the current record in the window
    QStringList m_firstColumns;
};

namespace dbf {
class Table;
}

// A dBase table: one column per field, dates in DateDisplayFormat (empty when null), other fields as
// text. Deleted records are passed over.
class TDbfImportSource : public TImportSource {
public:
    explicit TDbfImportSource(const QString &path);
    ~TDbfImportSource() override;

    bool Open(QString *error = nullptr) override;
    void Close() override;
    void Rewind() override { m_record = -1; }
    bool Next() override;
    int CountRecords() override;
    QStringList ColumnNames() const override;
    QString RecordText() const override { return Columns.join(QLatin1Char('\t')); }
    int RecordNumber() const override { return m_record + 1; }
    // Steps back to the previous live record; false on the first.
    bool Prior();

private:
    void ReadRecord();
    QString m_path;
    std::unique_ptr<dbf::Table> m_table;
    int m_record = -1;
};

// The message for a source file that is there but damaged (a dBase table whose header disagrees with
// the file), from the reason its Open gave: it names the damage, so no record is read past or invented
// without a word. The text is empty when the reason is no damage.
QString DamagedSourceTitle();
QString DamagedSourceText(const QString &openError);

// --- the run --------------------------------------------------------------------------------------

struct TImportSettings {
    int Kind = ikNone;
    QString FileName;
    bool DBase = false;     // the chosen format declares the extension "DBF"
    QString Delimiter;      // the tab, the one character typed, or empty
    bool Replace = false;   // replace the current data instead of adding to it
    QList<TImportFieldClass> Fields;
    // For each source column (row of the mapping grid), the index in Fields of its target, or -1.
    QList<int> ColumnTargets;
};

using TImportProgress = TRunProgress;

// The source of the settings, not yet opened.
std::unique_ptr<TImportSource> MakeImportSource(const TImportSettings &settings);

// One import. Every step is public so that each can be tried on its own.
class TImportRun {
public:
    TImportRun(TDaysawayDataMod &dataMod, const TImportSettings &settings);
    ~TImportRun();
    TImportRun(const TImportRun &) = delete;
    TImportRun &operator=(const TImportRun &) = delete;

    // The whole run. The source is opened and checked before anything is changed; preparation, every
    // record and the commit are one transaction (when none was open) that any early stop rolls back,
    // with shared access and flushing restored. Messages are shown only once the transaction has ended.
    // A run that imported no record at all is rolled back as a whole, so a replace with a file that
    // yields nothing empties nothing. False when the run stopped before it went through the source, was
    // stopped by an engine error (a full disk, say) or imported nothing, its message shown; any other
    // error that leaves it reaches the caller after the roll-back.
    bool Run(const TImportProgress &progress = {});

    // The code of a reason the import creates: the first character of the upper-cased name not in use
    // (the blank included), else the first free digit, else a blank (which is not taken).
    QString NewReasonCode(const QString &name);
    int FindOrCreateReason(const QString &name); // 0 after an error
    int FindOrCreateDept(const QString &name, const QString &code);
    // One trimmed value to the target of a mapped column; false when it is refused.
    bool StoreFieldValue(const QString &value, int target);
    void SaveImportedRecord();
    // The codes in use; filled by the preparation.
    void LoadReasonCodes();
    QSet<QChar> &ReasonCodes() { return m_codes; }

    const QList<TErrorRecClass> &Errors() const { return m_errors; }
    int Imported() const { return m_imported; }
    bool RecordFailed() const { return m_recordFailed; }
    // Starts a record of the source (number and text for the error list) with cleared work records.
    void BeginRecord(int recordNo, const QString &recordText);
    void BeginRecord(const TImportSource &source); // the current record of the source

private:
    void AddError(const QString &text);
    bool Refuse(const QString &text); // the record's error for a refused value; false
    void Prepare();
    void ImportRecords(TImportSource &source, int count, const TImportProgress &progress);
    void SaveEntry();
    void SaveEmployee();
    bool GiveAccrualStarts(int empID, TDate startDate);
    void UndoRecord();
    void ClearRecord();
    void ReleaseRecordValues();
    // Takes the current record's savepoint before a write that is not a lone insert.
    void BeforeRecordWrite();

    TDaysawayDataMod &m_dataMod;
    const TImportSettings &m_settings;
    QList<TErrorRecClass> m_errors;
    int m_imported = 0;
    int m_recordNo = 0;
    QString m_recordText;
    const TImportSource *m_recordSource = nullptr; // where the record's text is asked for, when set
    bool m_recordFailed = false;
    bool m_recordUndo = false;   // an error of this record: nothing of it is kept
    QSet<QChar> m_codes;

    // Work records of the current source record.
    std::unique_ptr<TEmployeeRecClass> m_employee;
    std::unique_ptr<TEntryAppender> m_appender;
    std::unique_ptr<TSavepointSql> m_recordSavepoint;
    TSavepoint *m_recordWrites = nullptr; // the current record's savepoint, while one is read
    QString m_lastName, m_firstName, m_empCode;
    QString m_reasonName;
    int m_reasonID = 0;
    TDate m_date = 0;
    float m_hours = 0;
    bool m_hoursGiven = false;
    bool m_hoursMapped = false;
    QString m_deptName, m_deptCode;
    QList<int> m_policyReasons;

    // Employees by name and code, reasons and departments by name: read once for the run and kept up
    // to date with what it creates; what a record that is undone created is forgotten with it.
    struct TLookups;
    TLookups &Lookups();
    std::unique_ptr<TLookups> m_lookups;
    QStringList m_newReasons, m_newDepts; // their lookup keys
    QSet<QChar> m_codesBefore;
};

// The message of an error that stopped an import ("Import error": the error, an engine error with its
// code, and that nothing was imported). The run has rolled back by then, so the data is as it was.
void ShowImportError(const std::exception &error);

// The import under the settings with the run's messages; the errors of the records not imported come
// back in errors. False when the run stopped early or imported nothing.
bool RunImport(TDaysawayDataMod &dataMod, const TImportSettings &settings, QList<TErrorRecClass> &errors,
               const TImportProgress &progress = {});
