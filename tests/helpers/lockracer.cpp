// A second running copy for race tests. It opens the data module on the data folder named by the
// redirected settings, says "ready", waits for the start file, and then either tries to lock Dept rows
// 1..count ("lock": prints "won <id>" for each row it took), asks for count department ids
// ("nextid": prints "id <n>" for each), or count times adds 1 to the ManagerID of department 1 the way
// a list window edits it: load, lock, change, save, unlock ("increment": prints "saved" for each change
// that a save wrote), or adds count departments named "<name> <n>" ("name": prints "saved" or
// "duplicate" for each).
// Arguments: mode, settings folder, user name, count, start file, and for "name" the name.
#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/TNextID.h"
#include "core/records/TDept.h"
#include "core/records/TSQLRec.h"
#include "platform/db/EngineError.h"
#include "support/HelperCopy.h"

namespace {

// The base record class on the current row of tblDepts: the lock protocol as every record uses it.
class TRacerRec : public TSQLRecClass {
public:
    TRacerRec()
    {
        m_description = QStringLiteral("Department");
        m_componentName = QStringLiteral("tblDepts");
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 6) {
        out << "usage: lockracer lock|nextid|increment settings user count startfile\n";
        return 2;
    }
    const QString mode = args[1];
    const int count = args[4].toInt();
    TDaysawayDataMod dataMod;
    if (!StartHelperCopy(dataMod, args[2], args[3], out))
        return 1;
    // Generous waits: the copies contend on purpose.
    dataMod.DaysawaySession.SetLockRetryCount(200);
    dataMod.DaysawaySession.SetLockWaitTime(50);
    out << "ready\n";
    out.flush();
    while (!QFile::exists(args[5]))
        QThread::usleep(200);

    try {
        if (mode == QLatin1String("lock")) {
            for (int id = 1; id <= count; ++id) {
                TRacerRec row;
                if (!dataMod.tblDepts.FindKey({id})) {
                    out << "missing " << id << '\n';
                    return 1;
                }
                if (row.Lock(CurrentUserName))
                    out << "won " << id << '\n';
            }
        } else if (mode == QLatin1String("increment")) {
            for (int i = 0; i < count; ++i) {
                TDeptRecClass dept;
                dept.SetDataModule(&dataMod);
                dept.DeptID = 1;
                dept.Load();
                if (!dept.Lock(CurrentUserName))
                    continue;
                dept.SetManagerID(dept.ManagerID() + 1);
                // The first change locks again; when the other copy saved in between, the record shows
                // their row instead and there is nothing of ours to save.
                if (!dept.Modified())
                    continue;
                if (dept.Save(CurrentUserName))
                    out << "saved\n";
                dept.Unlock(CurrentUserName);
            }
        } else if (mode == QLatin1String("name")) {
            for (int i = 1; i <= count; ++i) {
                TDeptRecClass dept;
                dept.SetDataModule(&dataMod);
                dept.SetDeptName(args.value(6) + QLatin1Char(' ') + QString::number(i));
                try {
                    out << (dept.Save(CurrentUserName) ? "saved\n" : "failed\n");
                } catch (const EDupDeptNameError &) {
                    out << "duplicate\n";
                }
            }
        } else {
            for (int i = 0; i < count; ++i)
                out << "id " << GetNextID(QStringLiteral("Depts"), &dataMod) << '\n';
        }
    } catch (const db::EngineError &error) {
        out << "error " << error.Code() << ' ' << error.Message() << '\n';
        return 1;
    }
    out.flush();
    return 0;
}
