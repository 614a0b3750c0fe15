// Runs one plug-in's export on a transfer file as the export wizard does (the plug-ins loaded from the
// Transfer folder by the host) and prints how much its peak resident memory grew during the export, so
// that a test can see what an export holds. Arguments: the plug-in's file name and the transfer file.
// Prints "exported grew <KiB>", or "failed <message>".
#include <QCoreApplication>
#include <QTextStream>

#include "exchange/EIPlugin.h"
#include "plugins/common/ExportImportError.h"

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
        out << "usage: pluginexporter plugin transfer-file\n";
        return 2;
    }
    TEIPluginListClass plugins;
    LoadPlugins(plugins, QStringLiteral(DAYSAWAY_TRANSFER_DIR), QStringLiteral("E"));
    const TEIPluginRecClass *plugin = nullptr;
    for (int i = 0; i < plugins.Count(); ++i) {
        if (plugins.Items(i)->FileName == args[1])
            plugin = plugins.Items(i);
    }
    if (!plugin) {
        out << "failed " << args[1] << " was not loaded\n";
        return 1;
    }
    const long before = PeakKiB();
    try {
        plugin->FileExport(args[2]);
    } catch (const EExportImportError &error) {
        out << "failed " << error.Message() << '\n';
        return 1;
    }
    out << "exported grew " << (PeakKiB() - before) << '\n';
    return 0;
}
