/*
 * Wraps SQLite's C interface in Qt values and EngineError exceptions: it compiles SQL, binds
 * QVariants, steps through rows and reads columns back. Failures in preparing, binding and
 * stepping end in ThrowSqlite, which maps the result code, words a message and throws; it reads
 * the connection's last error, so no other call on that connection may come in between. Statement
 * owns a single sqlite3_stmt, while BindValue, StepRow and ColumnValue work on a bare one that
 * somebody else owns. ConfigureEngine has to run before the first connection opens, and
 * AddFoldCaseFunction on each connection whose SQL calls FoldCase.
 */
#include "platform/db/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <sqlite3.h>

#include "platform/db/DiskFull.h"
#include "platform/db/EngineError.h"
#include "platform/text/TextCut.h"
#include "platform/text/TextFold.h"

namespace db {

void ConfigureEngine()
{
    // The static initializer runs once, even with several threads calling. SQLite accepts these
    // settings only before it is initialized. In multi-thread mode a connection has no lock of its
    // own, so two threads must not use one at the same time.
    static const bool configured = [] {
        // Refused (and harmless) when something in the process already started the engine.
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        // Without memory statistics SQLite need not update shared counters under a lock at each
        // allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// A quote inside the name is doubled, as SQL requires: a"b becomes "a""b". Without that the name
// would end early and its rest would be read as SQL.
QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int MapSqliteCode(int rc)
{
    // The low byte of an extended code is the primary one: SQLITE_CONSTRAINT_UNIQUE is 2067 = 8 *
    // 256 + 19, and 19 is SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ErrorCode::Corrupt;
    case SQLITE_READONLY:
        return ErrorCode::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorCode::Locked;
    case SQLITE_CANTOPEN:
        return ErrorCode::FileMissing;
    case SQLITE_IOERR:
    case SQLITE_FULL:
        return ErrorCode::IoError;
    case SQLITE_MISUSE:
        return ErrorCode::Misuse;
    case SQLITE_CONSTRAINT:
        // These cases differ only in the upper bits, so the whole code is compared; a bare
        // SQLITE_CONSTRAINT falls through to General.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return ErrorCode::DuplicateKey;
        if (rc == SQLITE_CONSTRAINT_NOTNULL)
            return ErrorCode::RequiredField;
        return ErrorCode::General;
    default:
        return ErrorCode::General;
    }
}

namespace {

// "UNIQUE constraint failed: Dept.DeptName" names columns, not the index: find the index of the
// table with exactly those columns so the message can name it the way callers expect.
QString DuplicateKeyMessage(sqlite3 *handle, int rc, const QString &sqliteMessage)
{
    static const QRegularExpression pattern(QStringLiteral("constraint failed: (.*)$"));
    const auto match = pattern.match(sqliteMessage);
    QString table;
    QStringList columns;
    if (match.hasMatch()) {
        // "Dept.DeptName, Dept.Code" gives table Dept and the columns deptname and code, in lower
        // case for the comparison with the index columns below.
        for (const QString &part : match.captured(1).split(QLatin1String(", "))) {
            const int dot = part.lastIndexOf(QLatin1Char('.'));
            table = part.left(dot);
            columns << part.mid(dot + 1).toLower();
        }
    }
    // This name stays if the message cannot be taken apart or no index matches.
    QString indexName = QStringLiteral("Primary");
    if (!table.isEmpty() && rc != SQLITE_CONSTRAINT_PRIMARYKEY) {
        // Look through every attached schema for a unique index of that table on those columns.
        QStringList schemas;
        sqlite3_stmt *list = nullptr;
        // The queries from here on replace the connection's last error, which is why the caller
        // passes its code and message in as copies. The names are collected first, so this
        // statement is finished before the next ones start.
        if (sqlite3_prepare_v2(handle, "SELECT name FROM pragma_database_list", -1, &list, nullptr) == SQLITE_OK)
            while (sqlite3_step(list) == SQLITE_ROW)
                schemas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
        bool matched = false;
        for (const QString &schema : std::as_const(schemas)) {
            list = nullptr;
            if (sqlite3_prepare_v2(handle, "SELECT name, origin FROM pragma_index_list(?1, ?2) WHERE \"unique\" = 1", -1,
                                   &list, nullptr) != SQLITE_OK) {
                // A schema whose indexes cannot be listed is skipped: a less exact index name is
                // better than losing the duplicate-key error itself.
                sqlite3_finalize(list);
                continue;
            }
            const QByteArray tableUtf8 = table.toUtf8(), schemaUtf8 = schema.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on how
            // long the array lives.
            sqlite3_bind_text(list, 1, tableUtf8.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(list, 2, schemaUtf8.constData(), -1, SQLITE_TRANSIENT);
            while (!matched && sqlite3_step(list) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
                const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
                sqlite3_stmt *info = nullptr;
                QStringList indexColumns;
                if (sqlite3_prepare_v2(handle, "SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno", -1,
                                       &info, nullptr) == SQLITE_OK) {
                    const QByteArray n = name.toUtf8();
                    sqlite3_bind_text(info, 1, n.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(info, 2, schemaUtf8.constData(), -1, SQLITE_TRANSIENT);
                    while (sqlite3_step(info) == SQLITE_ROW)
                        indexColumns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 0))).toLower();
                }
                sqlite3_finalize(info);
                // The order counts too. SQLite names the columns in index order and the query
                // sorts by seqno, so an index on the same columns in another order does not match.
                if (indexColumns == columns) {
                    matched = true;
                    // SQLite marks the index behind a declared primary key with origin "pk"; its
                    // generated name would mean nothing to a user.
                    if (origin == QLatin1String("pk")) {
                        indexName = QStringLiteral("Primary");
                    } else {
                        // Only the part after the first "$" is shown: "Dept$ByName" becomes
                        // "ByName", and a name without "$" is shown whole.
                        const int sep = name.indexOf(QLatin1Char('$'));
                        indexName = sep >= 0 ? name.mid(sep + 1) : name;
                    }
                }
            }
            sqlite3_finalize(list);
            if (matched)
                break;
        }
    }
    return DuplicateKeyText(indexName, table);
}

// The SQL function FoldCase(x): NULL stays NULL, any other value is read as text and folded.
void FoldCaseSql(sqlite3_context *context, int, sqlite3_value **args)
{
    const void *text = sqlite3_value_text16(args[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its length, because fetching may convert the value to UTF-16. The
    // length is in bytes, hence the division by two.
    const QString folded = FoldCase(QStringView(static_cast<const char16_t *>(text), sqlite3_value_bytes16(args[0]) / 2));
    // The folded string ends with this call, so SQLite has to take a copy; the length is again in
    // bytes.
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

} // namespace

QString DuplicateKeyText(const QString &indexName, const QString &table)
{
    // Both values go into one arg call, so a "%2" inside an index name is not taken for a
    // placeholder.
    return QStringLiteral("Duplicate key in index '%1' of table '%2'.").arg(indexName.isEmpty() ? QStringLiteral("Primary") : indexName, table);
}

void AddFoldCaseFunction(sqlite3 *handle)
{
    // SQLITE_DETERMINISTIC promises the same result for the same input, which also permits the
    // function in index expressions. If the folding rules ever change, an index built on it has to
    // be rebuilt.
    const int rc = sqlite3_create_function_v2(handle, "FoldCase", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                              FoldCaseSql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(handle, rc, QStringLiteral("FoldCase"));
}

namespace {

// The folders of the files a connection has open (in-memory schemas have none), most often the data
// folder alone.
QString FileFolders(sqlite3 *handle)
{
    QStringList folders;
    // sqlite3_db_name gives null past the last schema, which ends the loop.
    for (int i = 0; const char *schema = sqlite3_db_name(handle, i); ++i) {
        const char *file = sqlite3_db_filename(handle, schema);
        if (!file || !*file)
            continue;
        const QString folder = QFileInfo(QString::fromUtf8(file)).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders.join(QStringLiteral(", "));
}

} // namespace

// Does not return. A null handle is allowed: the text then comes from the code alone.
void ThrowSqlite(sqlite3 *handle, int rc, const QString &context)
{
    // A caller may pass only the primary code, such as 19, while the connection knows 2067. The
    // finer code is taken only if both are constraint errors, so that an unrelated last error
    // cannot replace the one reported.
    const int extended = handle ? sqlite3_extended_errcode(handle) : rc;
    if ((rc & 0xff) == SQLITE_CONSTRAINT && extended != rc && (extended & 0xff) == SQLITE_CONSTRAINT)
        rc = extended;
    const QString sqliteMessage = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
    int code = MapSqliteCode(rc);
    QString message;
    if (code == ErrorCode::DuplicateKey) {
        message = DuplicateKeyMessage(handle, rc, sqliteMessage);
    } else if (code == ErrorCode::RequiredField) {
        // "NOT NULL constraint failed: Dept.DeptName" is cut after its last colon and becomes
        // "Field value required: Dept.DeptName."
        const int colon = sqliteMessage.lastIndexOf(QLatin1Char(':'));
        message = QStringLiteral("Field value required: %1.").arg(sqliteMessage.mid(colon + 1).trimmed());
    } else if (code == ErrorCode::General && sqliteMessage.startsWith(QLatin1String("no such table"))) {
        // SQLite reports a missing table with its general error code, so only the text tells it
        // apart from other SQL errors.
        code = ErrorCode::FileMissing;
        message = QStringLiteral("Table does not exist (%1).").arg(sqliteMessage);
    } else if (code == ErrorCode::Corrupt) {
        message = QStringLiteral("The data file is corrupt: %1.").arg(sqliteMessage);
    } else if (code == ErrorCode::Locked) {
        message = QStringLiteral("The data file is in use by another user: %1.").arg(sqliteMessage);
    } else if (code == ErrorCode::ReadOnly) {
        message = QStringLiteral("The data file can only be read: %1.").arg(sqliteMessage);
    } else if ((rc & 0xff) == SQLITE_FULL && handle && !FileFolders(handle).isEmpty()) {
        // A full disk keeps the I/O error code, but its message gets the folders concerned. A
        // connection with no file open has none to name and falls through to SQLite's own text.
        message = DiskFullMessage(sqliteMessage, FileFolders(handle));
    } else {
        message = sqliteMessage;
    }
    if (!context.isEmpty())
        message = context + QLatin1String(": ") + message;
    throw EngineError(code, message);
}

namespace {

// A date as its stored "yyyy-MM-dd" text.
int BindDateText(sqlite3_stmt *stmt, int position, const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (date.isValid() && y >= 1 && y <= 9999) {
        // The common case without the locale machinery: the same text as the pattern below.
        const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                               char('0' + y % 10),   '-',                      char('0' + m / 10),
                               char('0' + m % 10),   '-',                      char('0' + d / 10),
                               char('0' + d % 10)};
        // The array has no closing zero, so the length 10 is passed. For 7 March 2024 the digits
        // come out as 2024-03-07, zero-padded so that text order is date order.
        return sqlite3_bind_text(stmt, position, text, 10, SQLITE_TRANSIENT);
    }
    // Years outside 1 to 9999 do not fit the four digits above and are left to Qt's formatting.
    const QByteArray text = date.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    return sqlite3_bind_text(stmt, position, text.constData(), text.size(), SQLITE_TRANSIENT);
}

// Binding fails, for example, on a position the statement does not have, or on a statement that
// was stepped and not reset.
void RequireBound(sqlite3 *handle, int rc)
{
    if (rc != SQLITE_OK)
        ThrowSqlite(handle, rc, QStringLiteral("Binding a value"));
}

} // namespace

// Chooses the SQLite storage class from the QVariant's type. The type itself is not stored:
// ColumnValue gives a bool back as an integer and a date as text, and the reader has to convert
// them.
void BindValue(sqlite3 *handle, sqlite3_stmt *stmt, int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, position, value.toDouble());
            break;
        case QMetaType::QDate:
            rc = BindDateText(stmt, position, value.toDate());
            break;
        case QMetaType::QDateTime: {
            // Whole seconds only: milliseconds are dropped, and no time zone is written.
            const QByteArray text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), text.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            // The size is passed along, so zero bytes inside the data are kept.
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, position, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Strings and all types not listed above are bound as text. Half of a surrogate pair
            // has no valid UTF-8 form, so the string is cleaned before it is encoded.
            const QByteArray text = WithoutLoneSurrogates(value.toString()).toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), text.size(), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    RequireBound(handle, rc);
}

// Goes by the type of the value stored in this row, not by the column's declaration, so one column
// can give different types from row to row. NULL becomes an invalid QVariant, which BindValue
// turns back into NULL.
QVariant ColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant();
    }
}

Statement::Statement(sqlite3 *handle, const QString &sql) : m_handle(handle)
{
    if (!handle)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    const QByteArray text = sql.toUtf8();
    // Compiles only the first statement of the text and ignores what follows it; PrepareCached
    // handles texts with several.
    const int rc = sqlite3_prepare_v2(handle, text.constData(), text.size(), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when a constructor throws, so the statement is released
        // here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        ThrowSqlite(handle, rc);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::Bind(int position, const QVariant &value)
{
    BindValue(m_handle, m_stmt, position, value);
    return *this;
}

Statement &Statement::BindInteger(int position, qint64 value)
{
    RequireBound(m_handle, sqlite3_bind_int64(m_stmt, position, value));
    return *this;
}

Statement &Statement::BindReal(int position, double value)
{
    // SQLite turns a NaN into NULL when it is bound.
    RequireBound(m_handle, sqlite3_bind_double(m_stmt, position, value));
    return *this;
}

Statement &Statement::BindDate(int position, const QDate &date)
{
    RequireBound(m_handle, date.isNull() ? sqlite3_bind_null(m_stmt, position) : BindDateText(m_stmt, position, date));
    return *this;
}

Statement &Statement::Bind(const QString &name, const QVariant &value)
{
    // The name must include its prefix and match in case, as in ":DeptID". An unknown name gives
    // position 0 and is ignored without an error, so a misspelled one leaves its parameter NULL,
    // or at the value bound before.
    const int position = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (position > 0)
        BindValue(m_handle, m_stmt, position, value);
    return *this;
}

// True with a row ready to read, false at the end; every other result throws, a busy file
// included.
bool StepRow(sqlite3 *handle, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Resetting a failed statement ends its run, so it does not stay active on the connection, and
    // keeps the error for ThrowSqlite to read.
    sqlite3_reset(stmt);
    ThrowSqlite(handle, rc);
}

void Statement::Reset()
{
    // A reset alone keeps the bound values, and a parameter not bound again would carry the
    // previous row's value into the next run. The result is ignored, since a failed step has
    // already thrown from StepRow.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::Step()
{
    // A text of blanks or comments compiles without error to no statement; it counts as having no
    // rows.
    return m_stmt ? StepRow(m_handle, m_stmt) : false;
}

int Statement::ColumnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::ColumnDeclType(int column) const
{
    // Only a column taken straight from a table has a declared type; for an expression SQLite
    // returns null, which becomes an empty string.
    const char *decl = sqlite3_column_decltype(m_stmt, column);
    return decl ? QString::fromUtf8(decl) : QString();
}

QVariant Statement::Column(int column) const
{
    return ColumnValue(m_stmt, column);
}

} // namespace db
