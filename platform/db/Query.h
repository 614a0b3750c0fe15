#pragma once

#include <memory>

#include "platform/db/Dataset.h"

struct sqlite3_stmt;

namespace db {

class Database;
struct PreparedSql;

// SQL run as given, with :Name parameters bound by name. An opened result is read into memory, so
// a query suits result sets of modest size; tables are for browsing large ones.
class Query : public Dataset {
public:
    explicit Query(Database &database);
    ~Query() override;

    QStringList SQL() const { return m_lines; }
    void SetSQL(const QStringList &lines);
    void AddLine(const QString &text);
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }

    void SetParam(const QString &name, const QVariant &value);
    QVariant Param(const QString &name) const { return m_params.value(name); }
    QStringList ParamNames(); // in order of first use in the text

    void Prepare();
    void UnPrepare();
    bool IsPrepared() const;

    void Open();
    void Close();
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int RecordCount() override;

private:
    void BindAll(sqlite3_stmt *stmt, const QStringList &keys);
    void TakeLayout(sqlite3_stmt *stmt, const QList<QVariantList> &rows);
    void ShowRow(int index);
    void Finalize();

    Database &m_database;
    QStringList m_lines;
    QHash<QString, QVariant> m_params; // lower-case name -> value
    std::shared_ptr<PreparedSql> m_prepared; // shared with other queries of the same text
    // The result layout as declared, kept while the columns stay the same so that a query run again
    // does not rebuild its fields.
    QByteArray m_layoutKey;
    FieldDefs m_declaredFields;
    QList<bool> m_expressionColumn;
    QList<QVariantList> m_rows;
    int m_current = -1;
    int m_rowsAffected = 0;
};

} // namespace db
