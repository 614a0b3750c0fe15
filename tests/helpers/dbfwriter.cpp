// Writes a dBase table for the import tests through the same library the program reads it with.
// Arguments: the table to write, a tab-separated text file whose first line declares the fields as
// NAME:TYPE:WIDTH[:DECIMALS] and whose other lines are the rows (dates as yyyyMMdd, an empty value a
// null). Prints "written" or "failed".
#include <QCoreApplication>
#include <QTextStream>

#include "exchange/ImportRun.h"
#include "platform/dbf/DbfTable.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3) {
        out << "usage: dbfwriter table source\n";
        return 2;
    }
    TTextImportSource source(args[2], QStringLiteral("\t"));
    if (!source.Open() || !source.Next()) {
        out << "failed: no field line\n";
        return 1;
    }
    QList<dbf::FieldDef> fields;
    for (const QString &declaration : std::as_const(source.Columns)) {
        const QStringList parts = declaration.split(QLatin1Char(':'));
        dbf::FieldDef field;
        field.Name = parts.value(0);
        field.Type = parts.value(1, QStringLiteral("C")).at(0).toLatin1();
        field.Width = parts.value(2, QStringLiteral("10")).toInt();
        field.Decimals = parts.value(3, QStringLiteral("0")).toInt();
        fields << field;
    }
    QList<QStringList> rows;
    while (source.Next())
        rows << source.Columns;
    const bool written = dbf::WriteTable(args[1], fields, rows);
    out << (written ? "written\n" : "failed\n");
    return written ? 0 : 1;
}
