#pragma once

#include "platform/db/Dataset.h"

struct sqlite3_stmt;

namespace db {

class Database;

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
    bool IsPrepared() const { return !m_statements.isEmpty(); }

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
    void BindAll(sqlite3_stmt *stmt);
    void ShowRow(int index);
    void Finalize();

    Database &m_database;
    QStringList m_lines;
    QVariantMap m_params; // lower-case name -> value
    QList<sqlite3_stmt *> m_statements;
    QList<QVariantList> m_rows;
    int m_current = -1;
    int m_rowsAffected = 0;
};

} // namespace db
