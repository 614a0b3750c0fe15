#include <QApplication>

#include "companions/DADataQuery/DataFolderQuery.h"
#include "forms/FormServices.h"

// Tells the user where the administrator program's data folder is, and ends.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quellmark"));
    QCoreApplication::setApplicationName(QStringLiteral("DADataQuery"));
    InstallFormServices();
    ShowDataFolder();
    return 0;
}
