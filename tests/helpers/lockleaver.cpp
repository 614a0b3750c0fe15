// An administrator copy that ends without unlocking: it opens the data module on the folder the
// settings name, takes a presence slot, locks the department and the employee with the given ids
// through their record classes, says "ready" and waits to be killed, leaving its marks behind.
// Arguments: settings folder, user name, DeptID, EmpID.
#include <QApplication>
#include <QTextStream>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "support/HelperCopy.h"
#include "support/HelperMain.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 5) {
        out << "usage: lockleaver settings user deptid empid\n";
        return 2;
    }
    TDaysawayDataMod dataMod;
    if (!StartHelperCopy(dataMod, args[1], args[2], out))
        return 1;
    try {
        out << "slot " << AcquireUserSlot(dataMod) << '\n';
        TDeptRecClass dept;
        dept.SetDataModule(&dataMod);
        dept.DeptID = args[3].toInt();
        dept.Load();
        TEmployeeRecClass employee;
        employee.SetDataModule(&dataMod);
        employee.EmpID = args[4].toInt();
        employee.Load();
        if (!dept.Lock(CurrentUserName) || !employee.Lock(CurrentUserName)) {
            out << "lock refused\n";
            return 1;
        }
    } catch (const std::exception &error) {
        out << "error " << error.what() << '\n';
        return 1;
    }
    ReadyUntilKilled(out);
}
