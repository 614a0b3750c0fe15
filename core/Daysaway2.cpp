#include <QApplication>

#include "core/AppGlobals.h"

// The administrator program's entry point.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    return 0;
}
