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

// Rights that let a user see other people's entries, and those with one's own entries besides.
inline constexpr int urOthersEntries = urDeptEntries | urAllEntries | urDeptEntriesView | urAllEntriesView;
inline constexpr int urAnyEntries = urViewOwnEntries | urEditEntries | urOthersEntries;
// Every right beyond viewing and editing one's own entries: those the quick start is written for.
inline constexpr int urManaging = urDeptEntries | urAllEntries | urEmployees | urDepartments | urDataItems
                                  | urGlobalEntries | urPolicies | urReasons | urAdministration;
// Every right that shows entries in the day view.
inline constexpr int urViewing = urAnyEntries | urEmpGroupDeptView | urEmpGroupAllView;
