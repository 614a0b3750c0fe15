// A second copy of the program for the single-instance tests.
//   instance_helper notify <name>   try to start; as a later copy ask the first to restore
//                                   (exit 0 when the request went out, 2 when it did not, 3 when primary)
//   instance_helper crash <name>    become the first copy, then die without cleaning up
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/system/SingleInstance.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 64;
    const QByteArray mode = argv[1];
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    const bool primary = instance.TryBecomePrimary();
    std::printf("%s\n", primary ? "primary" : "secondary");
    std::fflush(stdout);
    if (mode == "notify") {
        if (primary)
            return 3;
        return instance.NotifyPrimary() ? 0 : 2;
    }
    if (mode == "crash" && primary)
        std::abort();
    return 1;
}
