/*
 * Brings up the real main window for a benchmark and drives it as a user would. The window is
 * opened first, signed in through prepared settings and a fixed logon name; an employee, reason
 * and date are then chosen in it, after which calendar cells can be looked up by day. Failures
 * come back as a null pointer or false, so callers must check them.
 */
#include "bench/BenchWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/AppGlobals.h"
#include "core/StartUp.h"
#include "support/TestDatabase.h"
#include "windows/main/CalendarCells.h"
#include "windows/main/Main.h"
#include "widgets/controls/QMCombo.h"
#include "core/settings/AppSettings.h"

namespace {
const QString BenchUser = QStringLiteral("benchadmin");
const QString InitializationKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
} // namespace

std::unique_ptr<TfrmMain> OpenSignedInMainWindow(TestDatabase &fixture, QSize size)
{
    // A returning user with tips off and a printer: the deferred start then opens no window of its own.
    SetLogonNameProvider([]() { return BenchUser; });
    SetDefaultPrinterLookup([]() { return std::optional<QString>(QStringLiteral("Office")); });
    fixture.Settings().SetUserValue(InitializationKey, QStringLiteral("FirstTime"), QStringLiteral("N"));
    fixture.Settings().SetUserValue(InitializationKey, QStringLiteral("ShowTips"), QStringLiteral("1"));
    // The user and settings must be in place before the window is built and its start-up events
    // run.
    CurrentUserName = BenchUser;

    auto window = std::make_unique<TfrmMain>();
    window->resize(size);
    window->show();
    QCoreApplication::processEvents();
    if (!window->SignedIn())
        return nullptr;
    // The timer's first tick, without waiting the seconds for it.
    window->Timer1Timer();
    QCoreApplication::processEvents();
    if (!window->isVisible() || !window->isEnabled())
        return nullptr;
    return window;
}

bool ChooseEmployee(TfrmMain &window, int empID, int reasonID, TDate shown)
{
    auto *empBox = window.findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"));
    auto *reasonBox = window.findChild<TQMComboBox *>(QStringLiteral("cboReasonBox"));
    if (!empBox || !reasonBox)
        return false;
    // The boxes are searched by the ID held as item data, not by text. Both must be found before
    // either selection changes, so an unknown ID leaves the window as it was.
    int empIndex = -1;
    for (int i = 0; i < empBox->count() && empIndex < 0; ++i)
        if (empBox->GetItemData(i) == empID)
            empIndex = i;
    int reasonIndex = -1;
    for (int i = 0; i < reasonBox->count() && reasonIndex < 0; ++i)
        if (reasonBox->GetItemData(i) == reasonID)
            reasonIndex = i;
    if (empIndex < 0 || reasonIndex < 0)
        return false;
    reasonBox->setCurrentIndex(reasonIndex);
    empBox->setCurrentIndex(empIndex);
    window.SetCalendarStart(shown);
    // The handler is called directly, once reason, employee and calendar start are all set.
    window.cboEmpBoxClick();
    window.RefreshDayView();
    return window.EmployeeChosen();
}

bool FindCell(TfrmMain &window, TDate day, BenchCell &cell)
{
    return window.CalendarCells().Find(day, cell.Column, cell.Row);
}

void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Events are handled until the time is up, even when none are waiting; with 0 ms no pass is
    // made.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
