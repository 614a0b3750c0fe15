// Loads the core library, and nothing of the windows, into one program: the library's own link refuses a
// core unit that reaches for a widget. Run, it reads a typed date and answers a message without windows.
#include <QCoreApplication>
#include <cstdio>

#include "core/AppMessage.h"
#include "core/SharedServices.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TDate date = ParseUserDate(QStringLiteral("12/16/2026"));
    const int answer = AppMessageDlg(QStringLiteral("Core alone"), QString(), mtConfirmation, mbYes | mbNo);
    if (date != EncodeDate(2026, 12, 16) || answer != mrYes) {
        std::fprintf(stderr, "core alone: unexpected date or answer\n");
        return 1;
    }
    return 0;
}
