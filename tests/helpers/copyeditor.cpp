// Another running copy that edits one record the way a user does: it loads the record, changes one
// value (which locks the row), and saves. Prints the messages it would show and "saved" or "failed".
// Arguments: settings folder, user name, EmpID, new first name.
#include <QApplication>
#include <QTextStream>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "support/HelperCopy.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 5) {
        out << "usage: copyeditor settings user empid firstname\n";
        return 2;
    }
    TDaysawayDataMod dataMod;
    if (!StartHelperCopy(dataMod, args[1], args[2], out))
        return 1;
    bool saved = false;
    try {
        TEmployeeRecClass employee;
        employee.SetDataModule(&dataMod);
        employee.EmpID = args[3].toInt();
        employee.Load();
        employee.SetFirstName(args[4]);
        saved = employee.Save(CurrentUserName);
    } catch (const std::exception &error) {
        out << "error " << error.what() << '\n';
        return 1;
    }
    out << (saved ? "saved\n" : "failed\n");
    out.flush();
    return saved ? 0 : 1;
}
