#pragma once

#include <functional>
#include <memory>

#include "platform/report/PageSnapshot.h"
#include "platform/report/TextMetrics.h"
#include "reports/PrinterRender.h"
#include "reports/ReportJob.h"
#include "forms/FormBase.h"

class QTableWidget;
class TQMPreviewForm;
class TQMSetupForm;
class TQMStatusForm;
class TfrmWait;

namespace rpt {
class TPageWriter;
}

// One report key: its title, page orientation and layout routines. A key whose routines are empty has
// no layout in this version; asking for it says so.
struct TReportKeyInfo {
    QString Key;
    QString Title;
    bool Landscape = false;
    std::function<void(TReportJob &)> BeforePrint;
    std::function<void(rpt::TPageWriter &, TReportJob &)> Header;
    std::function<void(rpt::TPageWriter &, TReportJob &)> Body;
    bool Available() const { return bool(Body); }
};
// The thirteen keys; compared exactly.
const QList<TReportKeyInfo> &ReportKeys();
const TReportKeyInfo *FindReportKey(const QString &key);

enum class TReportDestination { Printer, Preview, File };

// The report host: one short-lived, never-shown object per print job. The caller fills the job, hands it
// the items, and executes it to the printer, the preview or a file; the host writes the pages through
// the page writer and shows the print setup, status, please-wait and preview windows on the way.
class TfrmDAReport : public TForm {
    Q_OBJECT
public:
    explicit TfrmDAReport(QWidget *owner = nullptr);
    ~TfrmDAReport() override;

    TReportJob Job;
    QTableWidget *GlanceGrid = nullptr;
    // The please-wait window while a file is written; lives until the host goes.
    TfrmWait *WaitWindow = nullptr;

    // Borrows the caller's list; the caller frees it after the job.
    void SetSelectedItems(const TIDStringList *items) { Job.SelectedItems = items; }

    // The installed printer the job prints on (PrinterName rule); empty when none is installed.
    QString PrinterChoice() const { return m_printer; }
    void ChoosePrinter();

    // Runs the job; true when it produced its output (pages printed, the preview shown, the file
    // written). A cancelled setup or status window, a key without a layout, a missing printer or a file
    // that cannot be written give false (after their message). Exceptions of a layout pass to the caller
    // after the windows of the job are closed.
    bool Execute(TReportDestination destination, const QString &fileType = {}, const QString &fileName = {});

    // The pages of the last job.
    const rpt::PageSnapshot &Snapshot() const { return m_snapshot; }
    QString ReportTitle() const;

    // Writes the pages without any window; what Execute runs between the setup and the output.
    void Generate(const std::shared_ptr<const rpt::TextMetrics> &metrics = {});

    // Printer settings the setup window chose.
    TPrintOptions PrintOptions;

    // Tests watch the windows of a job: called with each when it is created.
    static std::function<void(QWidget *)> WindowCreatedHook;
    // Tests use fixed metrics; empty uses the installed fonts.
    static std::shared_ptr<const rpt::TextMetrics> MetricsOverride;

private:
    void ReportBeforePrint(rpt::TPageWriter &report);
    void ReportPrintHeader(rpt::TPageWriter &report);
    void ReportPrint(rpt::TPageWriter &report);
    void RunWriter(rpt::TPageWriter &writer);
    bool RunSetup();
    // `spool`: the pages go to a temporary file as they are finished (a file or the printer reads them
    // back one at a time); else all stay in memory, as the preview shows them.
    bool RunGeneration(bool spool);
    bool PrintPages();
    bool WriteFile(const QString &fileType, const QString &fileName);
    void ShowPreview();

    const TReportKeyInfo *m_key = nullptr;
    QString m_printer;
    rpt::PageSnapshot m_snapshot;
};
