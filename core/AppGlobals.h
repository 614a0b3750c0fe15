#pragma once

#include <QString>

// Process-wide values of the administrator program. Start-up, sign-in and the settings loader fill
// them; the rest of the program reads them.

// Start-up
extern QString CurrentUserName;      // the user written into every LockedBy and compared with it
extern bool StartupFailed;           // a data module asks the start-up sequence to stop
extern QString DateDisplayFormat;    // the program's one date format

// Sign-in
extern int UserRights;
extern int CurrentEmpID;             // employee linked to the signed-in user, 0 for none
extern int CurrentDeptID;            // that employee's department, 0 for none
extern QString CurrentUserAccess;    // the signed-in user's group: "A", "M", "E", empty when refused

// Settings copied from the global preferences
extern QString HourDisplayFormat;
extern int EmpDisplayMode;           // 0 all, 1 current, 2 former employees
extern bool RecordInDays;
extern float DefaultAmount;
extern int EmpDaysPastCount;
extern bool ButtonBorders;
extern int UserYearMonth;
extern int UserYearDay;
extern int ToolBarStyle;             // 0 to 3
extern int AdminRights;
extern int ManagerRights;
extern int EmployeeRights;
extern QString OrganizationName;
extern QString PrinterName;
extern bool NoPrinter;

// The application title, also the caption of every message box.
inline const char *const ApplicationTitle = "Daysaway 2";

// The orientation of the reports' printer, from the "Printer" preference; left alone without a printer.
extern bool PrinterLandscape;

// --- Holders attached to list items, grid rows and import errors ---------------------------------

// Attached to a combo-box, list-box or string-list item so that a displayed name leads back to its row.
class TIDRecClass {
public:
    explicit TIDRecClass(int recordID = 0) : RecordID(recordID) {}
    int RecordID = 0;
};

// Attached to column 0 of a grid row or to a calendar cell: marks it as picked.
class TBlockPickClass {
public:
    bool Picked = false;
};

// One entry of the import error list.
class TErrorRecClass {
public:
    QString Message;
    QString SourceRecord;
};
