#pragma once

// The rights word: one bit per right; each access group has its own word in the preferences.
enum TUserRight : int {
    urViewOwnEntries = 1,
    urEditEntries = 2,
    urDeptEntries = 4,
    urAllEntries = 8,
    urEmployees = 16,
    urDepartments = 32,
    urDataItems = 64,
    urGlobalEntries = 128,
    urPolicies = 256,
    urReasons = 512,
    urAdministration = 1024, // program users, backup, restore and import
    urDeptEntriesView = 2048,
    urAllEntriesView = 4096,
    urEmpGroupDeptView = 8192,
    urEmpGroupAllView = 16384,
};

// The Administrator group's word when the preferences name none: every right from viewing one's own
// entries to administration.
inline constexpr int urAdministratorDefault = 2 * urAdministration - 1;
// The Manager and Employee groups' words when the preferences name none.
inline constexpr int urManagerDefault = urViewOwnEntries | urEditEntries | urDeptEntries | urEmployees;
inline constexpr int urEmployeeDefault = urViewOwnEntries | urEditEntries;

// Everybody's entries, or the own department's, whether to edit or only to view.
inline constexpr int urAllEntriesAny = urAllEntries | urAllEntriesView;
inline constexpr int urDeptEntriesAny = urDeptEntries | urDeptEntriesView;
// Every right that lists everybody, or the own department, in the employee boxes.
inline constexpr int urAllEmployeesView = urAllEntriesAny | urEmpGroupAllView;
inline constexpr int urDeptEmployeesView = urDeptEntriesAny | urEmpGroupDeptView;

// The word with one right put in place of another: a view-only right in place of the editing one.
inline constexpr int SwapRight(int word, TUserRight from, TUserRight to)
{
    return (word & ~from) | to;
}

// Rights that let a user see other people's entries, and those with one's own entries besides.
inline constexpr int urOthersEntries = urDeptEntriesAny | urAllEntriesAny;
inline constexpr int urAnyEntries = urViewOwnEntries | urEditEntries | urOthersEntries;
// Every right beyond viewing and editing one's own entries: those the quick start is written for.
inline constexpr int urManaging = urDeptEntries | urAllEntries | urEmployees | urDepartments | urDataItems
                                  | urGlobalEntries | urPolicies | urReasons | urAdministration;
// Every right that shows entries in the day view.
inline constexpr int urViewing = urAnyEntries | urEmpGroupDeptView | urEmpGroupAllView;
