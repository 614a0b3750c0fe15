// Build step: turns the text table of field records into the binary .ted/.tid files.
// Usage: MakeFieldFiles <table> <output folder>
#include "plugins/common/ExportImportError.h"
#include "plugins/common/TransferFieldRec.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

// Returns the exit code, so that main can report an error and leave in one statement.
int Fail(const QString &text)
{
    std::fprintf(stderr, "MakeFieldFiles: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return Fail(QStringLiteral("usage: MakeFieldFiles <table> <output folder>"));
    const QString tablePath = QString::fromLocal8Bit(argv[1]);
    const QDir outDir(QString::fromLocal8Bit(argv[2]));

    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(QStringLiteral("cannot read %1: %2").arg(tablePath, table.errorString()));

    // The whole table is read and checked before anything is written, so a bad line leaves the
    // output folder as it was.
    std::map<QString, QList<TTransferFieldRec>> files;
    QString current;
    QTextStream in(&table);
    // The count advances in the loop header, so blank lines and comments skipped by continue are
    // numbered too and messages match the line in an editor.
    for (int lineNo = 1; !in.atEnd(); ++lineNo) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2: ").arg(tablePath).arg(lineNo);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Blanks inside the brackets do not count: "[ a.ted ]" names the file "a.ted".
            current = line.mid(1, line.size() - 2).trimmed();
            if (files.count(current))
                return Fail(where + QStringLiteral("file listed twice"));
            // Creates the entry even if no record follows, so a repeated heading is noticed and an
            // empty section still reaches WriteFieldFile.
            files[current];
            continue;
        }
        if (current.isEmpty())
            return Fail(where + QStringLiteral("record outside a file section"));
        // Empty parts are kept: "Name||S|10" has four parts and is refused for its field name, not
        // for the number of parts.
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() != 4)
            return Fail(where + QStringLiteral("expected caption | field name | type | width"));
        TTransferFieldRec rec;
        rec.Caption = parts[0].trimmed();
        rec.FieldName = parts[1].trimmed();
        rec.DataType = parts[2].trimmed();
        bool ok = false;
        rec.MaxLength = parts[3].trimmed().toInt(&ok);
        // A value the record cannot hold would be cut silently: refuse it here instead.
        if (rec.Caption.isEmpty() || rec.Caption.size() > TTransferFieldRec::kCaptionRoom - 1)
            return Fail(where + QStringLiteral("caption must have 1 to 30 characters"));
        if (rec.FieldName.isEmpty() || rec.FieldName.size() > TTransferFieldRec::kFieldNameRoom - 1)
            return Fail(where + QStringLiteral("field name must have 1 to 10 characters"));
        // The length is tested first because contains looks for a substring: "DT" or an empty type
        // would otherwise pass.
        if (rec.DataType.size() != 1 || !QStringLiteral("SIDTF").contains(rec.DataType))
            return Fail(where + QStringLiteral("type must be one of S, I, D, T, F"));
        if (!ok || rec.MaxLength <= 0)
            return Fail(where + QStringLiteral("width must be a positive integer"));
        files[current].append(rec);
    }

    if (!outDir.exists() && !QDir().mkpath(outDir.path()))
        return Fail(QStringLiteral("cannot create %1").arg(outDir.path()));
    try {
        // Files are written in the sorted order of their names; the first failure ends the run and
        // leaves the later ones unwritten.
        for (const auto &[name, records] : files)
            WriteFieldFile(outDir.filePath(name), records);
    } catch (const EExportImportError &error) {
        return Fail(error.Message());
    }
    return 0;
}
