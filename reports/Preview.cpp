/*
 * Runs a report from its key to the printer, a preview or a file. Execute checks that the report
 * and a needed printer are available, RunGeneration lays out the pages under a status window, and
 * the chosen destination then works from m_snapshot alone. RunWriter looks the key up in the
 * ReportKeys table and connects the writer's events to that entry's routines, which share Job as
 * their state. Pages must therefore be generated before RunSetup, PrintPages, WriteFile or
 * ShowPreview is called.
 */
#include "reports/Preview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "platform/report/FileRenderers.h"
#include "platform/report/PageWriter.h"
#include "reports/DaysawayBalances.h"
#include "reports/DaysawayTaken.h"
#include "reports/DepartmentInfo.h"
#include "reports/EmployeeInfo.h"
#include "reports/GlanceReport.h"
#include "reports/ListReports.h"
#include "reports/MonthCalendar.h"
#include "reports/PolicyDetail.h"
#include "reports/QMFormPreview.h"
#include "reports/QMFormSetup.h"
#include "reports/QMFormStatus.h"
#include "reports/QMPleaseWait.h"
#include "core/WaitCursor.h"

// Called through Created with each of the report's own windows, before the window is shown.
std::function<void(QWidget *)> TfrmDAReport::WindowCreatedHook;
// Text metrics for writers that are given no others; null unless set.
std::shared_ptr<const rpt::TextMetrics> TfrmDAReport::MetricsOverride;

namespace {

TReportKeyInfo Key(const char *key, const char *title, bool landscape = false)
{
    TReportKeyInfo info;
    info.Key = QString::fromLatin1(key);
    info.Title = QString::fromLatin1(title);
    info.Landscape = landscape;
    return info;
}

using THeaderRoutine = void (*)(rpt::TPageWriter &, const TReportJob &);
using TBodyRoutine = void (*)(rpt::TPageWriter &, TReportJob &);

// A key with its layout routines; `beforePrint` may be empty.
TReportKeyInfo Key(const char *key, const char *title, void (*beforePrint)(TReportJob &), THeaderRoutine header,
                   TBodyRoutine body)
{
    TReportKeyInfo info = Key(key, title);
    if (beforePrint)
        info.BeforePrint = beforePrint;
    info.Header = header;
    info.Body = body;
    return info;
}

void Created(QWidget *window)
{
    if (TfrmDAReport::WindowCreatedHook)
        TfrmDAReport::WindowCreatedHook(window);
}

// Closes a job's window on every way out.
template <class T>
struct OwnedWindow {
    std::unique_ptr<T> window;
    ~OwnedWindow()
    {
        // Hidden here, then destroyed by the unique_ptr, also when an exception leaves the
        // function.
        if (window)
            window->hide();
    }
};

} // namespace

const QList<TReportKeyInfo> &ReportKeys()
{
    // Built on first use and unchanged afterwards, so FindReportKey can hand out pointers into it
    // that stay valid while the program runs; m_key holds one. Calendar and Glance are the
    // landscape reports.
    static const QList<TReportKeyInfo> keys = [] {
        TReportKeyInfo taken = Key("Daysaway", "Daysaway Taken");
        taken.BeforePrint = [](TReportJob &job) { TakenBeforePrint(job); };
        taken.Header = [](rpt::TPageWriter &w, TReportJob &job) { PrintTakenHeader(w, job); };
        taken.Body = [](rpt::TPageWriter &w, TReportJob &job) { PrintTakenReport(w, job); };
        TReportKeyInfo calendar = Key("Calendar", "Daysaway Calendar", true);
        calendar.BeforePrint = [](TReportJob &job) { CalendarBeforePrint(job); };
        calendar.Header = [](rpt::TPageWriter &w, TReportJob &job) { PrintCalendarHeader(w, job); };
        calendar.Body = [](rpt::TPageWriter &w, TReportJob &job) { PrintCalendarReport(w, job); };
        TReportKeyInfo glance = Key("Glance", "Month At A Glance", true);
        glance.Header = [](rpt::TPageWriter &w, TReportJob &job) { PrintGlanceHeader(w, job); };
        glance.Body = [](rpt::TPageWriter &w, TReportJob &job) { PrintGlanceReport(w, job); };
        return QList<TReportKeyInfo>{
            taken,
            Key("Balances", "Daysaway Reason Balances", BalancesBeforePrint, PrintBalancesHeader, PrintBalancesReport),
            calendar,
            glance,
            Key("Department", "Department List", nullptr, PrintDeptHeader, PrintDeptReport),
            Key("EmpInfo", "Employee Information List", EmpInfoBeforePrint, PrintEmpInfoHeader, PrintEmpInfoReport),
            Key("PolicyDetail", "Policy Detail List", PolicyBeforePrint, PrintPolicyHeader, PrintPolicyReport),
            Key("DaysawayList", " Daysaway List", EntryListBeforePrint, PrintEntryListHeader, PrintEntryList),
            Key("ReasonList", "Daysaway Reason List", nullptr, PrintReasonListHeader, PrintReasonList),
            Key("EmployeeList", "Employee List", nullptr, PrintEmployeeListHeader, PrintEmployeeList),
            Key("UserList", "Daysaway User List", nullptr, PrintUserListHeader, PrintUserList),
            Key("BenefitList", "Benefit Policy List", nullptr, PrintBenefitListHeader, PrintBenefitList),
            Key("UserFieldList", "Custom Employee Data Item List", nullptr, PrintFieldListHeader, PrintFieldList),
        };
    }();
    return keys;
}

// The match is exact, case included. An unknown key gives null, which the callers test.
const TReportKeyInfo *FindReportKey(const QString &key)
{
    for (const TReportKeyInfo &info : ReportKeys())
        if (info.Key == key)
            return &info;
    return nullptr;
}

TfrmDAReport::TfrmDAReport(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("frmDAReport"));
    FinishCreate();
}

TfrmDAReport::~TfrmDAReport()
{
    // A wait window left by WriteFile goes first, while the form is still whole; deleting null
    // does nothing.
    delete WaitWindow;
    RunFormDestroy();
}

QString TfrmDAReport::ReportTitle() const
{
    // This title depends on the job, so the table alone cannot give it.
    if (Job.ReportKey == QLatin1String("Department"))
        return Job.IncludeEmployees ? QStringLiteral("Department Information List") : QStringLiteral("Department List");
    const TReportKeyInfo *info = FindReportKey(Job.ReportKey);
    return info ? info->Title : QString();
}

void TfrmDAReport::ChoosePrinter()
{
    const QStringList printers = InstalledPrinters();
    if (printers.isEmpty()) {
        // An empty name is the sign for no printer: Execute refuses to print, and ShowPreview
        // leaves OnPrint unset.
        m_printer.clear();
        return;
    }
    // Without a configured printer that is installed, the system's default stays; only a system that
    // names no installed default falls back to the first printer.
    QString fallback = SystemDefaultPrinter();
    if (!printers.contains(fallback))
        fallback = printers.first();
    // The scope operator picks the free function; the plain name would find this method instead.
    m_printer = ::ChoosePrinter(printers, PrinterName, fallback);
}

void TfrmDAReport::ReportBeforePrint(rpt::TPageWriter &report)
{
    // Orientation and margins are settled before the report's own preparation. Portrait reports
    // keep the margins the writer starts with.
    report.SetLandscape(m_key && m_key->Landscape);
    if (m_key && m_key->Landscape)
        report.SetMargins(0.45, 0.5, 0.55, 0.5);
    if (m_key && m_key->BeforePrint)
        m_key->BeforePrint(Job);
}

void TfrmDAReport::ReportPrintHeader(rpt::TPageWriter &report)
{
    if (!m_key)
        return;
    PrintPageHeader(report, ReportTitle(), m_key->Landscape);
    if (m_key->Header)
        m_key->Header(report, Job);
}

void TfrmDAReport::ReportPrint(rpt::TPageWriter &report)
{
    if (m_key && m_key->Body) {
        const TWaitCursor wait;
        m_key->Body(report, Job);
    }
}

void TfrmDAReport::Generate(const std::shared_ptr<const rpt::TextMetrics> &metrics)
{
    // This path has no status window and no way to cancel, and exceptions pass to the caller. The
    // pages end up in m_snapshot, as with RunGeneration.
    rpt::TPageWriter writer(metrics ? metrics : MetricsOverride);
    RunWriter(writer);
}

void TfrmDAReport::RunWriter(rpt::TPageWriter &writer)
{
    m_key = FindReportKey(Job.ReportKey);
    Job.GlanceGrid = GlanceGrid;
    // Evaluated only when a report asks. For a file Execute has not chosen a printer, so the
    // choice is made here at that moment. More than 256 colors counts as a color printer.
    Job.PrinterShowsColors = [this] {
        if (m_printer.isEmpty())
            ChoosePrinter();
        return !NoPrinter && PrinterColorCount(m_printer) > 256;
    };
    writer.SetTitle(ReportTitle());
    writer.OnBeforePrint = [this](rpt::TPageWriter &w) { ReportBeforePrint(w); };
    writer.OnPrintHeader = [this](rpt::TPageWriter &w) { ReportPrintHeader(w); };
    writer.OnPrint = [this](rpt::TPageWriter &w) { ReportPrint(w); };
    // Emptied first, so that a run that fails leaves no pages of an earlier report behind.
    m_snapshot = {};
    // Resets the cursor also when Execute throws.
    struct CursorBack {
        ~CursorBack() { ResetCursor(); }
    } cursor;
    writer.Execute();
    m_snapshot = writer.TakeSnapshot();
}

bool TfrmDAReport::RunGeneration(bool spool)
{
    // Declared before the writer and so destroyed after it: the writer's OnStatus refers to this
    // window.
    OwnedWindow<TQMStatusForm> status;
    status.window = std::make_unique<TQMStatusForm>(this);
    status.window->setWindowTitle(QStringLiteral("Report Status"));
    Created(status.window.get());
    rpt::TPageWriter writer(MetricsOverride);
    writer.SetSpooling(spool);
    // A click gets here when OnStatus lets events through. The abort surfaces as EReportAborted,
    // which is turned into false below.
    status.window->OnCancel = [&writer] { writer.Abort(); };
    status.window->show();
    // The window shows every page number, but is brought up to date (and its Cancel heard) a few times a
    // second rather than at each of hundreds of pages.
    QElapsedTimer sinceEvents;
    writer.OnStatus = [&status, &sinceEvents](const QString &text) {
        status.window->SetStatus(text);
        // The timer is invalid before the first status text, so that one is handled at once;
        // afterwards at least 100 ms pass between two rounds of events.
        if (sinceEvents.isValid() && sinceEvents.elapsed() < 100)
            return;
        QCoreApplication::processEvents();
        sinceEvents.start();
    };
    Job.WaitForAcknowledgement = [&status](const QString &text) {
        ResetCursor(); // the user has to press the button
        status.window->WaitForOk(text);
    };
    // Job outlives this function, while the handler refers to the local window, so it is cleared
    // on every way out.
    struct WaitEnds {
        TReportJob &job;
        ~WaitEnds() { job.WaitForAcknowledgement = nullptr; }
    } waitEnds{Job};
    try {
        RunWriter(writer);
    } catch (const rpt::EReportAborted &) {
        m_snapshot = {};
        return false;
    }
    return true;
}

bool TfrmDAReport::RunSetup()
{
    auto setup = std::make_unique<TQMSetupForm>(this);
    Created(setup.get());
    // Needs the finished snapshot for the page count. If the user cancels, printer and options
    // stay as they were.
    setup->Setup(m_printer, m_snapshot.PageCount(), PrintOptions);
    if (ExecModal(setup.get()) != QDialog::Accepted)
        return false;
    PrintOptions = setup->Options();
    m_printer = setup->PrinterName();
    return true;
}

bool TfrmDAReport::PrintPages()
{
    std::unique_ptr<QPrinter> printer = MakePrinter(m_printer);
    // A null printer is caught first and gets the same message as a failed print.
    if (!printer || !PrintSnapshot(*printer, m_snapshot, PrintOptions)) {
        AppMessageDlg(QStringLiteral("Report print error"),
                      QStringLiteral("The report could not be sent to the printer ") + m_printer + QLatin1Char('.'),
                      mtError, mbOK);
        return false;
    }
    return true;
}

bool TfrmDAReport::WriteFile(const QString &fileType, const QString &fileName)
{
    struct Look {
        const char *message;
        const char *caption;
    };
    const rpt::TFileKind kind = rpt::FileKindOf(fileType);
    static const Look looks[] = {
        {"Your PDF file is being created.  Please wait...", "Save As PDF File"},
        {"Your RTF file is being created.  Please wait...", "Save As RTF File"},
        {"Your Text file is being created.  Please wait...", "Save As Text File"},
        {"Your HTML pages are being created.  Please wait...", "Save As HTML Pages"},
    };
    // The kind's value is the index, so the rows of the table must stand in the order of
    // TFileKind.
    const Look &look = looks[int(kind)];
    // There is one wait window at a time. After a successful write it is left showing, and it goes
    // with the next call or with this form.
    delete WaitWindow;
    WaitWindow = new TfrmWait(this);
    WaitWindow->setWindowTitle(QString::fromLatin1(look.caption));
    WaitWindow->lblWaitMsg->setText(QString::fromLatin1(look.message));
    Created(WaitWindow);
    WaitWindow->show();
    // The window has to be painted now, since RenderFile runs before control returns to the event
    // loop.
    WaitWindow->repaint();
    QCoreApplication::processEvents();
    QString error;
    bool written = false;
    {
        // The block ends the wait cursor before a failure message needs the user.
        const TWaitCursor wait;
        written = rpt::RenderFile(kind, m_snapshot, fileName, &error);
    }
    if (!written) {
        WaitWindow->hide();
        ShowSaveFailure(fileName, error);
    }
    return written;
}

void TfrmDAReport::ShowPreview()
{
    auto preview = std::make_unique<TQMPreviewForm>(this);
    preview->setWindowTitle(QStringLiteral("Report Preview"));
    Created(preview.get());
    preview->InitPreview(&m_snapshot);
    if (!m_printer.isEmpty())
        preview->OnPrint = [this] {
            // Previews start without the setup step: the whole report prints straight away.
            PrintOptions = TPrintOptions();
            PrintPages();
        };
    preview->OnSave = [this](int filterIndex, const QString &fileName, QString &error) {
        static const rpt::TFileKind kinds[] = {rpt::TFileKind::Pdf, rpt::TFileKind::Rtf, rpt::TFileKind::Text,
                                               rpt::TFileKind::Html};
        // The filter index counts from 1. Clamping sends 0 to Pdf and 7 to Html, so the lookup
        // stays inside the table.
        return rpt::RenderFile(kinds[std::clamp(filterIndex, 1, 4) - 1], m_snapshot, fileName, &error);
    };
    ExecModal(preview.get());
}

bool TfrmDAReport::Execute(TReportDestination destination, const QString &fileType, const QString &fileName)
{
    // Only a known report that says it is unavailable stops here. An unknown key goes on, and the
    // page handlers then find no routines to call.
    const TReportKeyInfo *key = FindReportKey(Job.ReportKey);
    if (key && !key->Available()) {
        AppMessageDlg(QStringLiteral("Report not available"),
                      QStringLiteral("The report \"") + ReportTitle() +
                          QStringLiteral("\" is not available in this version of the program."),
                      mtInformation, mbOK);
        return false;
    }
    // A file needs no printer, and asking the print system for its printers takes a while.
    if (destination != TReportDestination::File)
        ChoosePrinter();
    if (destination == TReportDestination::Printer && (m_printer.isEmpty() || NoPrinter)) {
        AppMessageDlg(QStringLiteral("No printers installed!"),
                      QStringLiteral("The report cannot be printed because no printer is installed. "
                                     "Preview the report or save it as a file instead."),
                      mtInformation, mbOK);
        return false;
    }
    // The pages come before the destination is served: setup needs their count, and preview and
    // file read the snapshot. False means the user cancelled.
    if (!RunGeneration(destination != TReportDestination::Preview))
        return false;
    switch (destination) {
    case TReportDestination::Printer:
        if (!RunSetup())
            return false;
        return PrintPages();
    case TReportDestination::Preview:
        // Counts as success whatever the user does in the preview.
        ShowPreview();
        return true;
    case TReportDestination::File:
        return WriteFile(fileType, fileName);
    }
    return false;
}
