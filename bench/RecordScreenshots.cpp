// Writes pictures of the employee editor and of the benefit-policy wizard for a small office: one
// employee with a department, a custom data item and a vacation policy of three bands. Run it on a real
// display (an X server), e.g. `xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb
// bench/screenshot_records docs/screenshots`; the argument is the folder the two PNG files go to.
#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "bench/BenchWindow.h"
#include "core/AppGlobals.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmp.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "windows/records/BenefitWizard.h"
#include "windows/records/EmpRec.h"

namespace {


void BuildOffice(db::Database &data)
{
    ExecSql(data, QStringLiteral("insert into Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) "
                                 "values (1, 'Accounts & Payroll', 'ACC', 1, 0)"));
    ExecSql(data, QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor, PolicyFlag) "
                                 "values (1, 'Vacation', 1, 32768, 1), (2, 'Sick', 1, 255, 0)"));
    ExecSql(data, QStringLiteral("insert into BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) values (1, 1, 'Standard', 'C', 'Y', 'E', 1)"));
    ExecSql(data, QStringLiteral("insert into BenefitDetail (PolicyID, StartMonths, DisplayStartPeriod, EndMonths, "
                                 "DisplayEndPeriod, EarnedHours, DisplayEarnedHours, DisplayEarnedPeriod, "
                                 "CarryOverHours, MaximumHours) values "
                                 "(1, 0, 'Y', 60, 'Y', 80, 80, 'Y', 40, 0), (1, 60, 'Y', 120, 'Y', 120, 120, 'Y', 40, 0), "
                                 "(1, 120, 'Y', 9999, 'Y', 160, 160, 'Y', 80, 0)"));
    ExecSql(data, QStringLiteral("insert into Field (FieldID, FieldDesc, ActiveFlag) values (1, 'Badge Number', 1)"));
    ExecSql(data, QStringLiteral("insert into Employee (EmpID, LastName, FirstName, EmpCode, StartDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) values (1, 'Okafor', 'Grace', 'E-1042', '2017-03-15', 1, 1, 1)"));
    ExecSql(data, QStringLiteral("insert into EmpBenefit (EmpID, ReasonID, PolicyID) values (1, 1, 1)"));
    ExecSql(data, QStringLiteral("insert into EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) "
                                 "values (1, 1, 16, '2017-03-15')"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SettingsSandbox settings;
    TestDatabase fixture;
    if (!fixture.Open()) {
        err << "could not open a data folder\n";
        return 1;
    }
    BuildOffice(fixture.DataMod().DaysawayDB);
    CurrentUserName = QStringLiteral("admin");
    UserRights = 2047;
    DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
    MessageRecorder messages;

    TEmployeeRecClass employee;
    employee.EmpID = 1;
    employee.Load();
    {
        TfrmEmpRec editor;
        editor.setWindowTitle(QStringLiteral("Edit Employee"));
        editor.SetEmployee(&employee);
        editor.show();
        editor.RunActivate();
        Settle(400);
        if (!editor.grab().save(folder.filePath(QStringLiteral("employee-editor.png")))) {
            err << "could not write the employee editor's picture\n";
            return 1;
        }
        editor.reject();
    }

    TBenefitRecClass policy;
    policy.PolicyID = 1;
    policy.Load();
    {
        TfrmBenefitWizard wizard;
        wizard.SetPolicy(&policy);
        wizard.show();
        wizard.RunActivate();
        wizard.cmdNextClick(); // on to the policy's bands
        Settle(400);
        if (!wizard.grab().save(folder.filePath(QStringLiteral("policy-wizard.png")))) {
            err << "could not write the policy wizard's picture\n";
            return 1;
        }
        wizard.reject();
    }
    return 0;
}
