// The report host and its windows: the printer choice (the system's default without a configured one),
// page ranges, printing after the setup window (and
// nothing when it is cancelled), the preview without a setup window and its navigation and saving, a
// machine without printers, keys without a layout, and a job that ends by an exception or a Cancel.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

#include "core/AppGlobals.h"
#include "core/SharedServices.h"
#include "core/help/HelpContexts.h"
#include "core/records/TSQLRec.h"
#include "reports/Preview.h"
#include "reports/QMFormPreview.h"
#include "reports/QMFormSetup.h"
#include "reports/QMFormStatus.h"
#include "support/MessageRecorder.h"
#include "support/OpenFileLimit.h"
#include "FakePrinters.h"
#include "TakenFixture.h"
#include "widgets/SharedServices.h"
#include "widgets/help/HelpContext.h"

using namespace taken;

namespace {

// Lines six times as high spread the same rows over more pages. The tests that press a button in
// the status window use it, because their timers must fire while the job is still running.
class TallMetrics : public rpt::FixedTextMetrics {
public:
    double LineHeight(const rpt::FontSpec &font) const override { return FixedTextMetrics::LineHeight(font) * 6; }
};

// Counts the pages of a PDF with the external pdfinfo tool. It returns -1 when the tool is not
// installed, so callers skip their page check. It returns 0 when the output names no page count,
// which then fails the comparison.
int PdfPages(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (tool.isEmpty())
        return -1;
    QProcess info;
    info.start(tool, {path});
    info.waitForFinished();
    // An output line such as "Pages:          3" yields 3; the spaces between label and number may
    // vary.
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Answers the modal windows of a job and keeps their class names.
struct ModalScript {
    // Installs the answer for as long as this object lives. The installed function holds a pointer
    // to this object, so the object must stay where it was built and outlive each dialog the test
    // opens.
    explicit ModalScript(std::function<int(QDialog *)> answer)
    {
        m_previous = SetExecModalScript([this, answer](QDialog *dialog) {
            // The name is recorded before the answer runs, so Shown lists dialogs in the order
            // they open, even when one is opened from inside another's answer.
            Shown << QString::fromLatin1(dialog->metaObject()->className());
            return answer(dialog);
        });
    }
    // Puts back the script that was active before. Scripts therefore nest by scope, and the last
    // one created has to go first.
    ~ModalScript() { SetExecModalScript(m_previous); }
    QStringList Shown;
    ExecModalScript m_previous;
};

} // namespace

// Qt runs the slots in the order they are declared, and a slot ending in _data fills the table of
// rows for the slot of the same name. The tests share one database, one item list, one temporary
// folder and the static hooks of TfrmDAReport, so a test that replaces a hook or the metrics puts
// it back before it ends.
class TestReportWindows : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;
    // Hosts receive this list by pointer, so it is a member and outlives each host a test creates.
    TIDStringList m_items = Items({{"Sales", Sales}, {"Support", Support}});
    // One folder serves all the tests and goes away with the object. Tests that check a file is
    // absent need a name no other test writes, hence the distinct file names.
    QTemporaryDir m_dir;

    // Fills in the job that most of the printing tests share. It has to run before Execute or
    // Generate, and with the fixed metrics it gives a report of three pages, the number the page
    // checks below count on.
    void TakenJob(TfrmDAReport &host)
    {
        host.Job.ReportKey = QStringLiteral("Daysaway");
        host.SetSelectedItems(&m_items);
        host.Job.Detail = true;
        host.Job.NewPage = true;
        host.Job.StartDate = D(2024, 1, 1);
        host.Job.EndDate = D(2024, 12, 31);
    }

    // The preview in a small window at twice the size, so its page scrolls.
    static void ShowZoomedIn(TQMPreviewForm &preview, const rpt::PageSnapshot &snapshot)
    {
        // A maximized window would not keep the small size set next, and the page might then fit
        // without scrolling.
        preview.setWindowState(Qt::WindowNoState);
        preview.resize(600, 400);
        preview.show();
        // The preview gets the address of the snapshot. Callers declare the snapshot before the
        // preview, so that it is destroyed after it.
        preview.InitPreview(&snapshot);
        preview.SetZoom(200);
        // Lets the pending resize and layout events run, so that the scroll bar has its final
        // range before the caller reads it.
        QApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
        // Fixed text widths and heights make the page counts the same on each machine, whatever
        // fonts are installed. The override is static and stays in force for all later tests.
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
    }
    // Runs before each test and before each single data row, so a printer name or a
    // missing-printer state left by one row does not reach the next.
    void init()
    {
        EnglishSettings();
        NoPrinter = false;
        PrinterName.clear();
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    void zoomBoxWritesTheUsersNumbers_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "100.0" << "150.5";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "100,0" << "150,5";
        // In German the point is the grouping mark, so a plain reading by the locale would not
        // take "150.5" as a fraction. The box has to accept it as 150.5 all the same.
        QTest::newRow("de_DE, typed with a point") << QLocale(QLocale::German, QLocale::Germany) << "100,0" << "150.5";
    }
    // The zoom box shows the percentage with the user's decimal mark and reads what the user types.
    void zoomBoxWritesTheUsersNumbers()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        // The default locale is changed before the form is built, so the form starts out under it.
        QLocale::setDefault(locale);
        TQMPreviewForm preview;
        preview.SetZoom(100);
        QCOMPARE(preview.ZoomEdit->text(), shown);
        preview.ZoomEdit->clear();
        QTest::keyClicks(preview.ZoomEdit, typed);
        // Shows that the box let each key through, the decimal mark included, before the value is
        // read.
        QCOMPARE(preview.ZoomEdit->text(), typed);
        // The form is not shown and its box has no focus to lose, so the signal that ends an edit
        // is sent by hand.
        emit preview.ZoomEdit->editingFinished();
        QCOMPARE(preview.Zoom(), 150.5);
        // The entry is rewritten in the user's own form: with the German locale both "150,5" and
        // "150.5" end as "150,5", and with the English one "150.5" stays as it is.
        QCOMPARE(preview.ZoomEdit->text(), QString(typed).replace(QLatin1Char('.'), locale.decimalPoint()));
    }

    void printerChoice_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("chosen");
        // The first name is contained in the second, so a search by substring alone would match
        // both. The exact name has to win in either order of the list.
        const QStringList copies{QStringLiteral("Laser"), QStringLiteral("Laser (Copy 2)")};
        QTest::newRow("exact name before a longer one") << copies << QStringLiteral("Laser") << QStringLiteral("Laser");
        QTest::newRow("exact name listed last") << QStringList{copies[1], copies[0]} << QStringLiteral("Laser") << QStringLiteral("Laser");
        // "Office" is part of both "Office A" and "Office B", and the later entry is taken.
        QTest::newRow("substring: last match wins")
            << QStringList{QStringLiteral("Office A"), QStringLiteral("Office B"), QStringLiteral("Plotter")}
            << QStringLiteral("Office") << QStringLiteral("Office B");
        QTest::newRow("no match keeps the default") << copies << QStringLiteral("Inkjet") << QStringLiteral("Laser");
        QTest::newRow("no name keeps the default") << copies << QString() << QStringLiteral("Laser");
    }
    void printerChoice()
    {
        QFETCH(QStringList, printers);
        QFETCH(QString, configured);
        QFETCH(QString, chosen);
        // The third argument is the fallback: "Inkjet" matches nothing in the list and so gives
        // "Laser", as does an empty name.
        QCOMPARE(ChoosePrinter(printers, configured, QStringLiteral("Laser")), chosen);
    }

    void printPages_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QList<int>>("pages");
        // The pages are worked out for a report of four pages. A last page of 9999 lies beyond its
        // end and so means up to the end.
        QTest::newRow("all") << 1 << 9999 << QString() << QList<int>{1, 2, 3, 4};
        // 0 is raised to 1 and 12 lowered to 4, which leaves the whole report.
        QTest::newRow("range clamped") << 0 << 12 << QString() << QList<int>{1, 2, 3, 4};
        QTest::newRow("range") << 2 << 3 << QString() << QList<int>{2, 3};
        // The parts are taken in the order written, not sorted: page 4 comes first, then 1 and 2.
        QTest::newRow("selection") << 1 << 9999 << QStringLiteral("4,1-2") << QList<int>{4, 1, 2};
        // A missing start counts from page 1 and a missing end runs to the last page, so "-2"
        // gives 1 and 2 and "3-" gives 3 and 4.
        QTest::newRow("open ranges") << 1 << 9999 << QStringLiteral("-2,3-") << QList<int>{1, 2, 3, 4};
        // Single pages outside 1 to 4 are dropped, here 7 and 0, while the range 3-9 is cut to 3
        // and 4.
        QTest::newRow("outside the report") << 1 << 9999 << QStringLiteral("7,0,3-9") << QList<int>{3, 4};
    }
    void printPages()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, selection);
        QFETCH(QList<int>, pages);
        TPrintOptions options;
        options.FirstPage = first;
        options.LastPage = last;
        options.Selection = selection;
        QCOMPARE(PrintPages(options, 4), pages);
    }

    void printGoesThroughTheSetupWindow()
    {
        const QString output = m_dir.filePath(QStringLiteral("printed.pdf"));
        FakePrinters printers({QStringLiteral("Laser"), QStringLiteral("Laser (Copy 2)")}, output);
        PrinterName = QStringLiteral("Laser");

        {
            // This script lives only in the inner block, so it has been removed before the next
            // one is installed.
            ModalScript cancel([](QDialog *) { return int(QDialog::Rejected); });
            TfrmDAReport host;
            TakenJob(host);
            QVERIFY(!host.Execute(TReportDestination::Printer));
            QCOMPARE(cancel.Shown, QStringList{QStringLiteral("TQMSetupForm")});
            QVERIFY(!QFileInfo::exists(output));
        }

        // Pages 2 to "99" of a three-page report, two copies on a printer that makes no copies itself.
        ModalScript pages([](QDialog *dialog) {
            auto *setup = qobject_cast<TQMSetupForm *>(dialog);
            // A failed QVERIFY or QCOMPARE leaves its function with a plain return, which does not
            // compile in a lambda that returns an int. The checks therefore sit in an inner lambda
            // without a result.
            [&] {
                QVERIFY(setup);
                QCOMPARE(setup->PrinterLabel->text(), QStringLiteral("Laser"));
                QCOMPARE(setup->ToEdit->text(), QStringLiteral("3"));
            }();
            setup->PagesRB->setChecked(true);
            setup->FromEdit->setText(QStringLiteral("2"));
            setup->ToEdit->setText(QStringLiteral("99"));
            setup->CopiesEdit->setText(QStringLiteral("2"));
            // A click on the button makes the window take over its fields and set its result. That
            // result is then handed back as the answer of the modal call.
            setup->OKBtn->click();
            return setup->result();
        });
        TfrmDAReport host;
        TakenJob(host);
        QVERIFY(host.Execute(TReportDestination::Printer));
        QCOMPARE(printers.Chosen, QStringLiteral("Laser"));
        // The snapshot keeps all three pages; the chosen range limits only what is printed.
        QCOMPARE(host.Snapshot().PageCount(), 3);
        QCOMPARE(host.PrintOptions.FirstPage, 2);
        // The 99 typed above is cut to the report's last page.
        QCOMPARE(host.PrintOptions.LastPage, 3);
        QVERIFY(QFileInfo(output).size() > 0);
        // Pages 2 and 3 in two copies make four pages in the file when the copies have to be
        // written out one by one, and two when the printer repeats them itself. Without the
        // counting tool the check is left out.
        const int printed = PdfPages(output);
        if (printed >= 0)
            QCOMPARE(printed, QPrinter().supportsMultipleCopies() ? 2 : 4);
    }

    void previewShowsNoSetupWindow()
    {
        const QString printed = m_dir.filePath(QStringLiteral("printed-from-preview.pdf"));
        FakePrinters printers({QStringLiteral("Laser")}, printed);
        const QString saved = m_dir.filePath(QStringLiteral("from-preview.rtf"));
        // Answers the save dialog in the user's place. Filter index 2 picks the second file type,
        // and returning true accepts the dialog.
        const FileDialogHandler previousDialog = SetFileDialogHandler([&](FileDialogRequest &request) {
            request.fileName = saved;
            request.filterIndex = 2;
            return true;
        });
        int pages = 0;
        ModalScript script([&](QDialog *dialog) {
            auto *preview = qobject_cast<TQMPreviewForm *>(dialog);
            [&] {
                QVERIFY(preview);
                pages = preview->PageCount();
                QCOMPARE(preview->PageLabel->text(), QStringLiteral("of 3"));
                // On the first page there is nothing to go back to, so only the forward button
                // works.
                QVERIFY(!preview->SBPrevPage->isEnabled() && preview->SBNextPage->isEnabled());
                QVERIFY(preview->SBPrint->isEnabled());
                // Go to page and the page edit keep to the report's pages.
                preview->GotoPage(99);
                // 99 lies past the end and is held to page 3.
                QCOMPARE(preview->CurrentPage(), 3);
                QVERIFY(!preview->SBNextPage->isEnabled() && preview->SBPrevPage->isEnabled());
                // Only the question for a page number gets an answer; another caption returns
                // nothing, as a cancelled input would. The answer "-4" lies below the first page
                // and has to lead to page 1.
                const auto previousInput = TQMPreviewForm::SetInputHandler(
                    [](const QString &caption, const QString &, const QString &) -> std::optional<QString> {
                        return caption == QLatin1String("Go to Page") ? std::optional<QString>(QStringLiteral("-4")) : std::nullopt;
                    });
                preview->GoToPageQuery();
                // The handler is put back before the next check, because a failing check leaves
                // the lambda at once and would leave the handler in place.
                TQMPreviewForm::SetInputHandler(previousInput);
                QCOMPARE(preview->CurrentPage(), 1);
                preview->PageEdit->setText(QStringLiteral("2"));
                // Setting the text from code does not end an edit, so the signal is sent by hand
                // to make the preview read the number.
                emit preview->PageEdit->editingFinished();
                QCOMPARE(preview->CurrentPage(), 2);
                // E goes to the last page, and B below goes back to the first.
                QTest::keyClick(preview, Qt::Key_E);
                QCOMPARE(preview->CurrentPage(), 3);
                QTest::keyClick(preview, Qt::Key_B);
                QCOMPARE(preview->CurrentPage(), 1);
                const double zoom = preview->Zoom();
                QTest::keyClick(preview, Qt::Key_Plus);
                QVERIFY(preview->Zoom() > zoom);
                // The box follows a zoom made by key, written with one decimal in the current
                // locale.
                QCOMPARE(preview->ZoomEdit->text(), QLocale().toString(preview->Zoom(), 'f', 1));
                // Saving with the second file type writes RTF and stays on the page shown.
                preview->GotoPage(2);
                preview->SaveAs();
                QCOMPARE(preview->CurrentPage(), 2);
                // Printing from the preview prints the whole report without a setup window.
                preview->PrintReport();
            }();
            return int(QDialog::Accepted);
        });
        TfrmDAReport host;
        TakenJob(host);
        QVERIFY(host.Execute(TReportDestination::Preview));
        // Put back before the checks that follow, since a failing one would leave the test with
        // the handler still holding references to local variables.
        SetFileDialogHandler(previousDialog);
        // The one entry proves that printing from the preview opened no further modal window.
        QCOMPARE(script.Shown, QStringList{QStringLiteral("TQMPreviewForm")});
        QCOMPARE(pages, 3);
        QVERIFY(QFileInfo(printed).size() > 0);
        // The preview stood on page 2 when it printed, so three pages in the file show that the
        // page on display does not limit the print.
        const int printedPages = PdfPages(printed);
        if (printedPages >= 0)
            QCOMPARE(printedPages, 3);
        QFile rtf(saved);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        // An RTF file begins with this mark, so the content is checked and not only the file name.
        QVERIFY(rtf.readAll().startsWith("{\\rtf1"));
    }

    void withoutPrintersPreviewAndFilesStillWork()
    {
        FakePrinters printers({}, m_dir.filePath(QStringLiteral("never.pdf")));
        MessageRecorder messages;
        {
            // The script would accept a window, so a setup window that did come up could not pass
            // unnoticed: its name would be in the list.
            ModalScript script([](QDialog *) { return int(QDialog::Accepted); });
            TfrmDAReport host;
            TakenJob(host);
            QVERIFY(!host.Execute(TReportDestination::Printer));
            QVERIFY(messages.Contains(QStringLiteral("No printers installed!")));
            QVERIFY(script.Shown.isEmpty());
            QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("never.pdf"))));
        }
        // Starts as true, so only the script's own look at the print button can make it false.
        bool printEnabled = true;
        ModalScript script([&](QDialog *dialog) {
            printEnabled = qobject_cast<TQMPreviewForm *>(dialog)->SBPrint->isEnabled();
            return int(QDialog::Accepted);
        });
        TfrmDAReport preview;
        TakenJob(preview);
        QVERIFY(preview.Execute(TReportDestination::Preview));
        QVERIFY(!printEnabled);
        // Writing a text file needs no printer and has to succeed on the same machine.
        TfrmDAReport file;
        TakenJob(file);
        QVERIFY(file.Execute(TReportDestination::File, QStringLiteral("TXT"), m_dir.filePath(QStringLiteral("np.txt"))));
    }

    // The host's printer: the configured one when it is installed, else the system's default (the first
    // printer only when the system names no installed default).
    void hostChoosesThePrinter_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no name: the default") << QString() << "Office" << "Office";
        QTest::newRow("no such printer: the default") << "Inkjet" << "Office" << "Office";
        QTest::newRow("configured and installed") << "Laser" << "Office" << "Laser";
        // "Plot" is no full name, but it is contained in "Plotter", and that match comes before
        // the system's default.
        QTest::newRow("part of a name") << "Plot" << "Office" << "Plotter";
        // "Gone" is not among the three installed printers, so the choice falls to the first of
        // them.
        QTest::newRow("default not installed: the first") << QString() << "Gone" << "Laser";
        QTest::newRow("no default: the first") << QString() << QString() << "Laser";
    }
    void hostChoosesThePrinter()
    {
        QFETCH(QString, configured);
        QFETCH(QString, systemDefault);
        QFETCH(QString, chosen);
        FakePrinters printers({QStringLiteral("Laser"), QStringLiteral("Office"), QStringLiteral("Plotter")},
                              m_dir.filePath(QStringLiteral("unused.pdf")), systemDefault);
        PrinterName = configured;
        TfrmDAReport host;
        // The choice can be made without running a job, so nothing is written to the file named
        // above.
        host.ChoosePrinter();
        QCOMPARE(host.PrinterChoice(), chosen);
    }

    // A file that cannot be saved says why: "File busy error" only where the file itself cannot be taken,
    // a write error with the system's reason otherwise (here: no file may be opened any more).
    void saveFailureIsNamedForWhatItIs_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("missing folder") << "folder" << "File busy error";
        QTest::newRow("too many open files") << "files" << "File write error";
    }
    void saveFailureIsNamedForWhatItIs()
    {
        QFETCH(QString, cause);
        QFETCH(QString, instruction);
        // The folder in the first path is not created, so the file cannot be opened there. The
        // second path is a good one, and only the limit makes it fail.
        const QString path = cause == u"folder" ? m_dir.filePath(QStringLiteral("missing/report.html"))
                                                : m_dir.filePath(QStringLiteral("limited.html"));
        // The limit falls once the pages are generated, as the please-wait window comes up.
        std::unique_ptr<OpenFileLimit> limit;
        // The hook sees each window the host creates. The title picks out the window shown while
        // the pages are saved, so the limit does not touch the work before it.
        TfrmDAReport::WindowCreatedHook = [&](QWidget *window) {
            if (cause == u"files" && window->windowTitle() == u"Save As HTML Pages")
                limit = std::make_unique<OpenFileLimit>(0);
        };
        MessageRecorder messages;
        TfrmDAReport host;
        TakenJob(host);
        const bool written = host.Execute(TReportDestination::File, QStringLiteral("HTML"), path);
        // The limit is lifted before the checks, because reading the folder below needs to open
        // it. The hook goes as well, since it refers to local variables.
        limit.reset();
        TfrmDAReport::WindowCreatedHook = nullptr;
        QVERIFY(!written);
        // One failure gives one message, not a second one from a caller further up.
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, instruction);
        QVERIFY(messages.Last().content.contains(path));
        if (cause == u"files") {
            // EMFILE is the system's error for too many open files, so the message must carry the
            // system's own text for it and must not blame another program.
            QVERIFY2(messages.Last().content.contains(qt_error_string(EMFILE)), qPrintable(messages.Last().content));
            QVERIFY(!messages.Last().content.contains(QStringLiteral("another program")));
        }
        // No partly written file may remain after the failure. The pattern also finds a temporary
        // file whose name begins like the target's.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({QStringLiteral("limited*")}, QDir::Files).size(), 0);
    }

    // F1 in the preview and the print setup window opens their help: the program's own topics when its
    // help is installed, the built-in ones otherwise.
    void windowsOpenTheirHelp_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("preview");
        QTest::addColumn<int>("setup");
        QTest::newRow("help installed") << true << 283000 << 284000;
        QTest::newRow("no help file") << false << 2310 << 2320;
    }
    void windowsOpenTheirHelp()
    {
        QFETCH(bool, installed);
        QFETCH(int, preview);
        QFETCH(int, setup);
        QTemporaryDir help;
        // An empty contents page is enough to count as installed help. The file object closes at
        // the end of this block, so the page is on disk before the folder is set.
        if (installed) {
            QFile contents(QDir(help.path()).filePath(QString::fromLatin1(HelpContentsPage)));
            QVERIFY(contents.open(QIODevice::WriteOnly));
        }
        SetHelpFolder(help.path());
        QList<int> opened;
        // Takes the place of the real help viewer and only notes which topic was asked for.
        const HelpContextHandler previous = SetHelpContextHandler([&](int context) { opened << context; });
        TQMPreviewForm previewForm;
        QTest::keyClick(&previewForm, Qt::Key_F1);
        TQMSetupForm setupForm;
        QTest::keyClick(&setupForm, Qt::Key_F1);
        SetHelpContextHandler(previous);
        // The temporary folder is deleted when the test ends, so the program must not go on
        // pointing to it.
        SetHelpFolder(QString());
        // The list also fixes the order and the number: one request from the preview, then one
        // from the setup window.
        QCOMPARE(opened, QList<int>({preview, setup}));
    }

    // Up and Down scroll the page by a step; at the top Up shows the previous page at its bottom, at the
    // bottom Down the next page at its top, as PgUp and PgDn do.
    void upAndDownCrossPages()
    {
        rpt::PageSnapshot snapshot;
        snapshot.Pages.resize(3);
        TQMPreviewForm preview;
        ShowZoomedIn(preview, snapshot);
        QScrollBar *bar = preview.ScrollBox->verticalScrollBar();
        // Without a scroll range top and bottom would be the same place, and the steps below would
        // prove nothing.
        QVERIFY(bar->maximum() > 0);
        preview.GotoPage(2);
        bar->setValue(bar->minimum());
        QTest::keyClick(&preview, Qt::Key_Down);
        QCOMPARE(preview.CurrentPage(), 2);
        QCOMPARE(bar->value(), bar->singleStep());
        // The first Up only takes back the step made by Down and reaches the top. The second one
        // starts at the top and so crosses to page 1.
        QTest::keyClick(&preview, Qt::Key_Up);
        QTest::keyClick(&preview, Qt::Key_Up);
        QCOMPARE(preview.CurrentPage(), 1);
        // Going backwards lands at the bottom, so reading upwards continues where the previous
        // page ends.
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(&preview, Qt::Key_Down);
        QCOMPARE(preview.CurrentPage(), 2);
        QCOMPARE(bar->value(), bar->minimum());
        preview.GotoPage(3);
        bar->setValue(bar->maximum());
        QTest::keyClick(&preview, Qt::Key_Down); // the last page's bottom: nowhere further
        QCOMPARE(preview.CurrentPage(), 3);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // One notch of the mouse wheel scrolls the page by one step, and crosses to the next page at the
    // bottom as Down does.
    void wheelNotchScrollsOneStep()
    {
        rpt::PageSnapshot snapshot;
        snapshot.Pages.resize(2);
        TQMPreviewForm preview;
        ShowZoomedIn(preview, snapshot);
        QScrollBar *bar = preview.ScrollBox->verticalScrollBar();
        // The test moves two steps down from the top. With a shorter range the bar would stop at
        // its end and the positions compared below would not be whole steps.
        QVERIFY(bar->maximum() > 3 * bar->singleStep());
        // Qt gives wheel turns in eighths of a degree, and a usual notch is 15 degrees, or 120.
        // Negative values turn towards the user and scroll down.
        const auto notch = [&](int eighths) {
            QWidget *viewport = preview.ScrollBox->viewport();
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // The event goes straight to the viewport, the widget that would get it from a real
            // mouse over the page.
            QApplication::sendEvent(viewport, &event);
        };
        bar->setValue(bar->minimum());
        notch(-120);
        QCOMPARE(bar->value(), bar->singleStep());
        notch(-60); // half a notch: nothing yet
        QCOMPARE(bar->value(), bar->singleStep());
        // The two halves add up to one full notch, so the part left over from the event before has
        // to be kept. The bar is then two steps from the top.
        notch(-60);
        QCOMPARE(bar->value(), 2 * bar->singleStep());
        notch(120);
        QCOMPARE(bar->value(), bar->singleStep());
        bar->setValue(bar->maximum());
        notch(-120);
        QCOMPARE(preview.CurrentPage(), 2);
        QCOMPARE(bar->value(), bar->minimum());
    }

    // A page number or zoom typed and entered stays selected, so the next key typed replaces it.
    void enteredValueStaysSelected_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("page") << "PageEdit" << "2" << "2";
        // The box shows one decimal, so "150" becomes "150.0", and that rewritten text has to be
        // selected, not only the characters typed.
        QTest::newRow("zoom") << "ZoomEdit" << "150" << "150.0";
    }
    void enteredValueStaysSelected()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        rpt::PageSnapshot snapshot;
        snapshot.Pages.resize(3);
        TQMPreviewForm preview;
        preview.show();
        preview.InitPreview(&snapshot);
        preview.activateWindow();
        // Focus works only in an active window, so the test waits for that before it types.
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QLineEdit *box = edit == u"PageEdit" ? preview.PageEdit : preview.ZoomEdit;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        // A number without a fraction is written without one here, so a zoom of 150.0 gives "150"
        // and can be compared with what was typed.
        QCOMPARE(edit == u"PageEdit" ? QString::number(preview.CurrentPage()) : QString::number(preview.Zoom()), typed);
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->selectedText(), shown);
        // With the whole text selected the key replaces it. If the selection were lost, the page
        // box would read "23" or "32" instead of "3".
        QTest::keyClick(box, Qt::Key_3);
        QCOMPARE(box->text(), QStringLiteral("3"));
    }

    void everyKeyHasItsLayout()
    {
        // A key added to the table or taken from it has to be matched here.
        QCOMPARE(ReportKeys().size(), 13);
        for (const TReportKeyInfo &key : ReportKeys())
            QVERIFY2(key.Available(), qPrintable(key.Key));

        // A key outside the table (keys are compared exactly) prints a page with nothing on it.
        TfrmDAReport other;
        // Differs from the real key only in its first letter, which shows that case counts.
        other.Job.ReportKey = QStringLiteral("daysaway");
        other.Generate();
        QCOMPARE(other.Snapshot().PageCount(), 1);
        QVERIFY(other.Snapshot().Pages.first().Texts.isEmpty());
        other.Job.ReportKey = QStringLiteral("Department");
        // The title comes from the job as it stands at the moment of asking, so a changed key or
        // option shows without generating again.
        QCOMPARE(other.ReportTitle(), QStringLiteral("Department List"));
        other.Job.IncludeEmployees = true;
        QCOMPARE(other.ReportTitle(), QStringLiteral("Department Information List"));
    }

    void failedLayoutEndsTheJob()
    {
        // These pointers turn null when their window is destroyed, so the test can ask about a
        // window that no longer exists.
        QList<QPointer<QWidget>> windows;
        TfrmDAReport::WindowCreatedHook = [&](QWidget *window) { windows << window; };
        // No employee has this number, so the layout fails while it looks the record up.
        const TIDStringList missing = Items({{"Nobody", 999}});
        {
            TfrmDAReport host;
            host.Job.ReportKey = QStringLiteral("Daysaway");
            host.Job.ByEmployee = true;
            host.SetSelectedItems(&missing);
            host.Job.StartDate = D(2024, 1, 1);
            host.Job.EndDate = D(2024, 12, 31);
            // The exception has to come through Execute to the caller, after the host has cleaned
            // up what it had opened.
            QVERIFY_THROWS_EXCEPTION(ERecNotFoundError,
                                     host.Execute(TReportDestination::File, QStringLiteral("PDF"), m_dir.filePath(QStringLiteral("x.pdf"))));
            QCOMPARE(windows.size(), 1);
            QVERIFY(windows.first().isNull()); // the status window is gone
            // A wait cursor left behind would stay over the whole program; the result is null once
            // no override is in force.
            QVERIFY(!QGuiApplication::overrideCursor());
        }

        // Cancel in the status window aborts the generation: no file.
        windows.clear();
        TfrmDAReport::WindowCreatedHook = [&](QWidget *window) {
            // The click is queued and runs when the job next handles events. Pressing the button
            // here would be too early, as the window has only just been created.
            if (auto *status = qobject_cast<TQMStatusForm *>(window))
                QTimer::singleShot(0, status->CancelButton, &QPushButton::click);
        };
        TfrmDAReport::MetricsOverride = std::make_shared<TallMetrics>();
        TfrmDAReport host;
        TakenJob(host);
        const QString path = m_dir.filePath(QStringLiteral("cancelled.pdf"));
        QVERIFY(!host.Execute(TReportDestination::File, QStringLiteral("PDF"), path));
        QVERIFY(!QFileInfo::exists(path));
        // Hook and metrics are static. Left as they are, they would cancel the jobs of later tests
        // and change their page counts.
        TfrmDAReport::WindowCreatedHook = nullptr;
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
    }

    void setupWindowKeepsToTheReport()
    {
        TQMSetupForm setup;
        TPrintOptions start;
        start.Copies = 3;
        setup.Setup(QStringLiteral("Laser"), 5, start);
        // The window offers the whole report as its starting selection.
        QCOMPARE(setup.SelectionEdit->text(), QStringLiteral("1-5"));
        QCOMPARE(setup.CopiesEdit->text(), QStringLiteral("3"));
        setup.PagesRB->setChecked(true);
        // Choosing a page range opens its two fields and closes the one for the selection, so only
        // the fields that count can be edited.
        QVERIFY(setup.FromEdit->isEnabled() && !setup.SelectionEdit->isEnabled());
        setup.FromEdit->setText(QStringLiteral("0"));
        setup.ToEdit->setText(QString());
        setup.CopiesEdit->setText(QStringLiteral("x"));
        // The window need not be open for this: the click alone makes it check its fields. The 0
        // is raised to page 1 and the empty end becomes page 5.
        setup.OKBtn->click();
        QCOMPARE(setup.Options().FirstPage, 1);
        QCOMPARE(setup.Options().LastPage, 5);
        QCOMPARE(setup.Options().Copies, 3); // an unreadable number is not taken over

        TQMSetupForm none;
        none.Setup(QString(), 2, TPrintOptions());
        QCOMPARE(none.PrinterLabel->text(), QStringLiteral("No printers installed!"));
        // An empty printer name stands for a machine without printers, and then copies, collating
        // and setup have nothing to act on.
        QVERIFY(!none.CopiesEdit->isEnabled() && !none.CollateCK->isEnabled() && !none.SetupBtn->isEnabled());
    }
    // "&Setup" opens the chosen printer's own dialog, started from what the window shows; what it chose
    // shows in the window and reaches the printer, and a cancelled dialog changes nothing.
    void setupButtonOpensThePrinterSetup()
    {
        const QString output = m_dir.filePath(QStringLiteral("setup.pdf"));
        FakePrinters printers({QStringLiteral("Laser")}, output);
        PrinterName = QStringLiteral("Laser");
        int copiesOffered = 0;
        // The script reads this by reference, so one script serves both passes: first the
        // cancelled dialog, then the accepted one.
        bool answer = false;
        bool duplexKept = false; // a printer that cannot print both sides keeps no duplex
        // The script is entered again from within itself. The click on the setup button opens the
        // print dialog, which asks this same script and is finished before the OK click on the
        // next line.
        ModalScript script([&](QDialog *dialog) {
            if (auto *setup = qobject_cast<TQMSetupForm *>(dialog)) {
                setup->CopiesEdit->setText(QStringLiteral("2"));
                setup->SetupBtn->click();
                setup->OKBtn->click();
                return setup->result();
            }
            auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
            if (!printDialog)
                return int(QDialog::Rejected);
            QPrinter *printer = printDialog->printer();
            // Read before anything is changed. A value of 2 proves that the dialog began with the
            // number typed in the window a moment earlier.
            copiesOffered = printer->copyCount();
            if (!answer) // the user changes the dialog, then cancels it
            {
                // These changes are made to the dialog's own printer and must not reach the job:
                // the first pass still ends with two copies and no colour choice.
                printer->setCopyCount(7);
                printer->setColorMode(QPrinter::GrayScale);
                return int(QDialog::Rejected);
            }
            printer->setCopyCount(3);
            printer->setCollateCopies(true);
            printer->setDuplex(QPrinter::DuplexLongSide);
            // A printer may refuse the duplex setting, so it is read back and the checks below
            // expect what was really kept.
            duplexKept = printer->duplex() != QPrinter::DuplexNone;
            printer->setColorMode(QPrinter::GrayScale);
            return int(QDialog::Accepted);
        });

        for (const bool accepted : {false, true}) {
            answer = accepted;
            TfrmDAReport host;
            TakenJob(host);
            QVERIFY(host.Execute(TReportDestination::Printer));
            QCOMPARE(copiesOffered, 2);
            QCOMPARE(host.PrintOptions.Copies, accepted ? 3 : 2);
            QCOMPARE(host.PrintOptions.Collate, accepted);
            QCOMPARE(host.PrintOptions.Duplex, accepted && duplexKept);
            // An unset value means that no colour choice was made, which differs from a choice of
            // colour. A cancelled dialog has to leave it unset.
            QCOMPARE(host.PrintOptions.Grayscale.has_value(), accepted);
            QCOMPARE(host.PrintOptions.Grayscale.value_or(false), accepted);
            QCOMPARE(printers.Chosen, QStringLiteral("Laser"));
            QCOMPARE(host.PrinterChoice(), QStringLiteral("Laser"));
        }
        // Two passes with two dialogs each. The setup window comes first in each pair because its
        // name is noted before its button opens the other.
        QCOMPARE(script.Shown, QStringList({QStringLiteral("TQMSetupForm"), QStringLiteral("QPrintDialog"),
                                             QStringLiteral("TQMSetupForm"), QStringLiteral("QPrintDialog")}));

        // The window shows the dialog's choice at once.
        TQMSetupForm setup;
        setup.Setup(QStringLiteral("Laser"), 3, TPrintOptions());
        // The script still accepts here, because the last pass of the loop left the answer at
        // true. The dialog therefore sets three copies, collated.
        setup.SetupClick();
        QCOMPARE(setup.CopiesEdit->text(), QStringLiteral("3"));
        QVERIFY(setup.CollateCK->isChecked());
        QCOMPARE(setup.DuplexCK->isChecked(), duplexKept);
        QCOMPARE(setup.PrinterLabel->text(), QStringLiteral("Laser"));

        // Without a printer there is nothing to set up, and the window says so.
        script.Shown.clear();
        MessageRecorder messages;
        TQMSetupForm none;
        none.Setup(QString(), 2, TPrintOptions());
        none.SetupClick();
        QVERIFY(messages.Contains(QStringLiteral("No printers installed!")));
        QVERIFY(script.Shown.isEmpty());
    }

    // The colour choice of the printer's setup reaches the printer; without one the printer keeps its own.
    void printerKeepsTheColourChoice_data()
    {
        // The column holds three cases in one number: -1 for no choice, 0 for colour and 1 for
        // grey.
        QTest::addColumn<int>("grayscale"); // -1: no choice made
        QTest::addColumn<int>("printerDefault");
        QTest::addColumn<int>("printed");
        // The first two rows differ only in the printer's own mode, and each has to come out
        // unchanged. The last two start from the opposite mode, so a choice that was ignored would
        // show.
        QTest::newRow("no choice, colour printer") << -1 << int(QPrinter::Color) << int(QPrinter::Color);
        QTest::newRow("no choice, grey printer") << -1 << int(QPrinter::GrayScale) << int(QPrinter::GrayScale);
        QTest::newRow("grey chosen") << 1 << int(QPrinter::Color) << int(QPrinter::GrayScale);
        QTest::newRow("colour chosen") << 0 << int(QPrinter::GrayScale) << int(QPrinter::Color);
    }
    void printerKeepsTheColourChoice()
    {
        QFETCH(int, grayscale);
        QFETCH(int, printerDefault);
        QFETCH(int, printed);
        TfrmDAReport host;
        TakenJob(host);
        // Builds the pages without printing them, so the same snapshot can be sent to a printer
        // set up by this test.
        host.Generate();
        QPrinter printer(QPrinter::HighResolution);
        // Output to a PDF file needs no real printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("colour.pdf")));
        // The mode is set before printing and stands for the printer's own default, which only an
        // explicit choice may replace.
        printer.setColorMode(QPrinter::ColorMode(printerDefault));
        TPrintOptions options;
        if (grayscale >= 0)
            options.Grayscale = grayscale == 1;
        QVERIFY(PrintSnapshot(printer, host.Snapshot(), options));
        QCOMPARE(int(printer.colorMode()), printed);
    }

    // While the job waits for an acknowledgement the button reads "Ok"; pressing it (or Esc) ends the
    // wait without aborting, and afterwards the button cancels again.
    void statusWindowWaitsForOk_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Ok pressed") << false;
        QTest::newRow("Esc") << true;
    }
    void statusWindowWaitsForOk()
    {
        QFETCH(bool, escape);
        TQMStatusForm status;
        int cancels = 0;
        status.OnCancel = [&] { ++cancels; };
        status.show();
        QString buttonWhileWaiting;
        bool waiting = false;
        // Queued before the wait begins, because the waiting call does not return until the button
        // is pressed. The timer fires inside that wait.
        QTimer::singleShot(0, &status, [&] {
            buttonWhileWaiting = status.CancelButton->text();
            waiting = status.Waiting();
            if (escape)
                QTest::keyClick(&status, Qt::Key_Escape);
            else
                status.CancelButton->click();
        });
        // Esc has to give Accepted as well, although it normally rejects a dialog: while waiting,
        // both keys mean that the message was read.
        QCOMPARE(status.WaitForOk(QStringLiteral("All pages written")), int(QDialog::Accepted));
        QCOMPARE(buttonWhileWaiting, QStringLiteral("Ok"));
        QVERIFY(waiting);
        QCOMPARE(status.StatusLabel->text(), QStringLiteral("All pages written"));
        QCOMPARE(status.result(), int(QDialog::Accepted));
        // The same button cancels at other times, so the count shows that the press during the
        // wait did not reach the cancel handler.
        QCOMPARE(cancels, 0);
        QVERIFY(!status.Waiting());
        QCOMPARE(status.CancelButton->text(), QStringLiteral("Cancel"));
        // Once the wait is over the button has its old meaning again, and one press raises the
        // count from 0 to 1.
        status.CancelButton->click();
        QCOMPARE(cancels, 1);
    }

    // A job that asks for an acknowledgement halts in the status window until "Ok" and then finishes.
    void jobWaitsInTheStatusWindow()
    {
        // The taller lines make the job longer, so the timer started with the status window has
        // time to fire before the pages are done.
        TfrmDAReport::MetricsOverride = std::make_shared<TallMetrics>();
        TfrmDAReport host;
        TakenJob(host);
        QPointer<TQMStatusForm> status;
        QString buttonWhileWaiting;
        bool visibleWhileWaiting = false;
        TfrmDAReport::WindowCreatedHook = [&](QWidget *window) {
            auto *created = qobject_cast<TQMStatusForm *>(window);
            // The host also reports windows of other kinds, and those are left alone.
            if (!created)
                return;
            status = created;
            // Runs while the pages are written: the job asks, the user answers.
            QTimer::singleShot(0, status, [&] {
                // The answer is queued first and the question asked after it. Asking halts this
                // function until the button is pressed, so an answer placed after it would never
                // run.
                QTimer::singleShot(0, status, [&] {
                    buttonWhileWaiting = status->CancelButton->text();
                    visibleWhileWaiting = status->isVisible();
                    status->CancelButton->click();
                });
                // The host fills in this function for the length of the job. Before that, and
                // again at the end, it is empty.
                QVERIFY(host.Job.WaitForAcknowledgement);
                host.Job.WaitForAcknowledgement(QStringLiteral("Check the pages"));
            });
        };
        const QString path = m_dir.filePath(QStringLiteral("acknowledged.pdf"));
        const bool written = host.Execute(TReportDestination::File, QStringLiteral("PDF"), path);
        // Both static settings are put back before the first check, because a failing check leaves
        // the test at once and the hook refers to variables that end with it.
        TfrmDAReport::WindowCreatedHook = nullptr;
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
        QVERIFY(written);
        QCOMPARE(buttonWhileWaiting, QStringLiteral("Ok"));
        QVERIFY(visibleWhileWaiting);
        // The pause must not count as a cancel: the file has to be there with content.
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!host.Job.WaitForAcknowledgement); // nobody to wait for after the job
    }
};

// Supplies the main function with an application object, which the windows need. The moc output is
// included below it because a class with Q_OBJECT defined in a source file needs that code in the
// same unit.
QTEST_MAIN(TestReportWindows)
#include "tst_ReportWindows.moc"
