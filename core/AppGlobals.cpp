/*
 * Defines the program's shared variables and the values they hold until other code assigns them,
 * starting with no user, no employee and no department.
 */
#include "core/AppGlobals.h"

#include "core/records/UserRights.h"


QString CurrentUserName;
bool StartupFailed = false;
QString DateDisplayFormat = QStringLiteral("MM/dd/yyyy");

int UserRights = 0;
int CurrentEmpID = 0;
QString CurrentUserAccess;
int CurrentDeptID = 0;

QString HourDisplayFormat = QStringLiteral("#,##0.0");
int EmpDisplayMode = 0;
bool RecordInDays = false;
float DefaultAmount = 8.0f;
int EmpDaysPastCount = 0;
bool ButtonBorders = false;
int UserYearMonth = 1;
int UserYearDay = 1;
int ToolBarStyle = 3;
// The three groups start from named defaults, which stand until something assigns other rights.
int AdminRights = urAdministratorDefault;
int ManagerRights = urManagerDefault;
int EmployeeRights = urEmployeeDefault;
QString OrganizationName;
QString PrinterName;
bool NoPrinter = false;

bool PrinterLandscape = false;

// --- settings ------------------------------------------------------------------------------------
