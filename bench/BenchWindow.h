#pragma once

#include <QSize>
#include <memory>

#include "core/DateLib.h"

class TestDatabase;
class TfrmMain;

// The main window as a user meets it: shown on the fixture's folder, signed in as the folder's first
// user (who becomes its administrator), the deferred start run (reasons and employees filled, window
// enabled). Null when the sign-in or the deferred start closed the window.
std::unique_ptr<TfrmMain> OpenSignedInMainWindow(TestDatabase &fixture, QSize size);

// Chooses the employee in the employee box and the reason in the reason box (as a click would), and
// shows the four weeks around `shown`. False when either is not in its box.
bool ChooseEmployee(TfrmMain &window, int empID, int reasonID, TDate shown);

// Lets the window system work for `ms` milliseconds (layouts, paints) before a picture is taken.
void Settle(int ms);

// The calendar cell showing a date; false when the four weeks do not hold it.
struct BenchCell {
    int Column = -1;
    int Row = -1;
};
bool FindCell(TfrmMain &window, TDate day, BenchCell &cell);
