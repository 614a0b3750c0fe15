// Reads a delimited text file through the import's text source as the import run does (open, count,
// every record) and prints how many records it read and how much its peak resident memory grew meanwhile,
// so that a test can see the source holds a piece of the file, not all of it. Arguments: the file and the
// delimiter. Prints "records <n> <columns> grew <KiB>".
#include <QCoreApplication>
#include <QTextStream>

#include "exchange/ImportRun.h"

#include <sys/resource.h>

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3) {
        out << "usage: sourcereader file delimiter\n";
        return 2;
    }
    const long before = PeakKiB();
    TTextImportSource source(args[1], args[2]);
    if (!source.Open()) {
        out << "failed\n";
        return 1;
    }
    const int counted = source.CountRecords();
    int records = 0;
    qint64 columns = 0;
    while (source.Next()) {
        ++records;
        columns += source.Columns.size();
    }
    source.Close();
    out << "records " << records << ' ' << counted << ' ' << columns << " grew " << (PeakKiB() - before) << '\n';
    return 0;
}
