// The export wizard driven offscreen: the refusals of its pages, the record page skipped for employee
// and department data, a run that fails in the plug-in, a run that succeeds and starts again, and a
// first size that holds every page.
#include <QtTest>

#include "exchange/ExportWizard.h"
#include "support/SettingsSandbox.h"
#include "support/MessageRecorder.h"
#include "support/TempDataFolder.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/QMCombo.h"

#include "ExportFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>

namespace {

// The plug-in folder handed to the wizards here; failingPluginKeepsTheWizardOnItsPage uses a
// folder of its own instead. The macro must expand to a string literal, as QStringLiteral takes
// nothing else.
const QString kTransferDir = QStringLiteral(DAYSAWAY_TRANSFER_DIR);

// An unreadable file gives an empty array, the same as an empty file, so a missing output shows up
// as a failed comparison with the expected bytes.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives -1 when the combo has no such entry, and setting that as the current index leaves the
// combo without a selection. The "no format" row relies on this.
int PluginIndex(TfrmExport &wizard, const QString &description)
{
    return wizard.cboFileType->findText(description);
}

// What a page needs before Next; an empty text leaves the control as it is.
struct TWizardInput {
    // -1 stands for no choice at all, since setCurrentIndex(-1) clears the combo.
    int Type = etSummary;
    QList<int> Checks{0}; // the element rows to check
    QString Start = QStringLiteral("01/01/2024");
    QString End = QStringLiteral("12/31/2024");
    // Null by default, and then DriveToSummary leaves the box untouched. An empty text that is not
    // null clears the box, so the two must not be mixed up.
    QString AsOf;
    QString Format = QStringLiteral("CSV (Comma Delimited)");
    // DriveToSummary stops on reaching page 5 without pressing Next there, so driving alone does
    // not press Export for this path.
    QString File = QStringLiteral("/tmp/never-written.csv");
    // Picks the choice for own characters and leaves its text box empty.
    bool Characters = false;
};

// Presses Next from page 0 on, filling each page first, until a message appears or page 5 is reached;
// `afterNext` runs after each press.
void DriveToSummary(TfrmExport &wizard, const TWizardInput &input, const MessageRecorder &messages,
                    const std::function<void()> &afterNext = {})
{
    // The recorder must be empty on entry, or no press is made at all. Five presses take the
    // longest way from page 0 to page 5; the limit of 8 ends the loop when a page neither moves on
    // nor reports anything.
    for (int presses = 0; presses < 8 && wizard.CurrentPage < 5 && messages.Count() == 0; ++presses) {
        // Fills the page now showing, so a page the wizard passes over, such as page 3 for
        // employees, is left alone.
        switch (wizard.CurrentPage) {
        case 1:
            // setCurrentIndex does not emit activated() as a user's choice would, so the handler
            // is called by hand. The same goes for the file type on page 4.
            wizard.cboInfoType->setCurrentIndex(input.Type);
            wizard.cboInfoTypeClick();
            break;
        case 2:
            // Rows are added to what is checked already; nothing is unchecked here.
            for (int row : input.Checks)
                wizard.lstDataElements->SetChecked(row, true);
            break;
        case 3:
            // Both texts are written whatever the type and even when the boxes are disabled, so a
            // test of an open range has to clear Start and End in its input.
            wizard.txtStartDate->setText(input.Start);
            wizard.txtEndDate->setText(input.End);
            if (!input.AsOf.isNull())
                wizard.txtAsOfDate->setText(input.AsOf);
            break;
        case 4:
            // The format is chosen before the destination and the delimiter, so what the handler
            // does on a change of type comes before the texts set below.
            wizard.cboFileType->setCurrentIndex(PluginIndex(wizard, input.Format));
            wizard.cboFileTypeClick();
            wizard.txtExportFile->setText(input.File);
            if (input.Characters) {
                wizard.btnChars->setChecked(true);
                wizard.txtChars->clear();
            }
            break;
        default:
            break;
        }
        wizard.cmdNextClick();
        // Also runs after a press that was refused; CurrentPage is then still the page that
        // refused.
        if (afterNext)
            afterNext();
    }
}

} // namespace

// QTest::addColumn and QFETCH need the type known to Qt's meta-type system. The macro has to stand
// outside any namespace and ahead of the first use as a column.
Q_DECLARE_METATYPE(TWizardInput)

class TestPluginExportWizard : public QObject {
    Q_OBJECT

    TempDataFolder m_tempFolder;
    // Seeded once in initTestCase and shared by all tests, so a test that changed rows would
    // change what the later ones see.
    RecordTestDatabase m_db;

    // The files lying directly in the temporary folder, hidden ones included. Subfolders are not
    // listed, so a test's own folder made in there does not count as a leftover.
    QStringList LeftoverTransferFiles() const
    {
        return QDir(m_tempFolder.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tempFolder.IsValid());
        // QDir::tempPath() reads TMPDIR on Unix, so temporary files made there end up where
        // LeftoverTransferFiles looks. It is set before the store opens and before the first
        // wizard exists.
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder.Path()));
        QVERIFY(m_db.OpenWithStore());
        SeedExportFixture(m_db);
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Qt Test calls this before each test function and each data row, so a change to the globals
    // does not carry over to the next one.
    void init() { SetExportGlobals(); }

    // Each row starts from the default input, which passes all pages, and spoils what one page
    // checks; `page` is where the wizard must stay. The reset with `in = {}` keeps one row's fault
    // out of the next, where an earlier page would otherwise refuse first.
    void refusals_data()
    {
        QTest::addColumn<TWizardInput>("input");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const QString selection = QStringLiteral("Required selection"), field = QStringLiteral("Required field");
        TWizardInput in;
        in.Type = -1;
        QTest::newRow("no type") << in << 1 << selection << "Please select the type of data you wish to export."
                                 << "cboInfoType";
        in = {};
        // The default checks row 0, so the list has to be emptied for nothing to be selected.
        in.Checks.clear();
        QTest::newRow("no element") << in << 2 << selection << "Please select the items you wish to export."
                                    << "lstDataElements";
        in = {};
        in.Start.clear();
        QTest::newRow("no start") << in << 3 << field << "Please select your Starting on Date." << "txtStartDate";
        in = {};
        in.End.clear();
        QTest::newRow("no end") << in << 3 << field << "Please select your Ending on Date." << "txtEndDate";
        in = {};
        // One day before the default start of 01/01/2024, the smallest range that runs backwards.
        // The focus is expected on the start box, although the end was changed.
        in.End = QStringLiteral("12/31/2023");
        QTest::newRow("end before start")
            << in << 3 << "Date range error"
            << "The Ending on Date can not be before the Starting on Date.  Please select your date range again."
            << "txtStartDate";
        in = {};
        // Neither the month nor the day exists, and the message must quote the text just as it was
        // typed.
        in.Start = QStringLiteral("13/45/2024");
        QTest::newRow("unreadable start")
            << in << 3 << "Invalid date"
            << "The date you entered - 13/45/2024 - is not valid.\n\n Please make sure your date is in the \"mm/dd/yyyy\" format."
            << "txtStartDate";
        in = {};
        in.Type = etBenefits;
        // Empty but not null: with a null text DriveToSummary would skip the box and whatever it
        // held would stay.
        in.AsOf = QStringLiteral("");
        QTest::newRow("no as-of date") << in << 3 << field
                                       << "Please select the As Of date for calculating employee benefits." << "txtAsOfDate";
        in = {};
        in.Format.clear();
        QTest::newRow("no format") << in << 4 << selection << "Please select the export format for your data."
                                   << "cboFileType";
        in = {};
        in.File.clear();
        QTest::newRow("no destination") << in << 4 << selection << "Please select the destination file for your data."
                                        << "txtExportFile";
        in = {};
        in.Format = QStringLiteral("Delimited Text");
        in.Characters = true;
        // The texts are compared exactly, so the double spaces in the message matter.
        QTest::newRow("character without one") << in << 4 << selection
                                               << "Please enter the  Record Delimiter  for your data." << "txtChars";
    }
    void refusals()
    {
        QFETCH(TWizardInput, input);
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        TfrmExport wizard(nullptr, kTransferDir);
        // The wizard is shown because the focus is part of what is checked, and setting the focus
        // has no immediate effect on a hidden widget.
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        MessageRecorder messages;
        DriveToSummary(wizard, input, messages);
        // The drive ends at the first message, so a count above one would mean that a single press
        // reported twice.
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        QCOMPARE(messages.Last().content, text);
        QCOMPARE(messages.Last().type, mtInformation);
        QCOMPARE(wizard.CurrentPage, page);
        // The window's own focus child, which does not depend on the window being active as
        // QApplication::focusWidget() does. The check for null comes first because the next line
        // dereferences it.
        QVERIFY(wizard.focusWidget());
        QCOMPARE(wizard.focusWidget()->objectName(), focus);
    }

    // The field Next hands the keys to shows its focus mark, also when Next was clicked with the mouse
    // (the style marks a focused control only once the keys have moved the focus).
    void nextShowsTheFieldsFocusMark()
    {
        TfrmExport wizard(nullptr, kTransferDir);
        wizard.show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // test has to wait for activation and not just for exposure.
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        // A real click instead of a call to cmdNextClick, because the focus mark depends on
        // whether mouse or keys were used last.
        QTest::mouseClick(wizard.cmdNext, Qt::LeftButton);
        QCOMPARE(wizard.CurrentPage, 1);
        QWidget *field = QApplication::focusWidget();
        QCOMPARE(field, static_cast<QWidget *>(wizard.cboInfoType));
        QStyleOption option;
        // initFrom copies the widget's focus and the window's keyboard focus attribute into the
        // state flags, the same ones a style reads when it draws the mark.
        option.initFrom(field);
        QVERIFY(option.state & QStyle::State_HasFocus);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
    }

    // Next hands the keys to the new page's first field, not to the buttons: the kind of data, then the
    // format.
    void nextFocusesThePagesFirstField()
    {
        TfrmExport wizard(nullptr, kTransferDir);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        // Space presses the focused button, so the page changes through the keyboard from the
        // start.
        QTest::keyClick(wizard.cmdNext, Qt::Key_Space);
        QCOMPARE(wizard.CurrentPage, 1);
        QCOMPARE(QApplication::focusWidget(), wizard.cboInfoType);
        QTest::keyClick(wizard.cboInfoType, Qt::Key_Down);
        // Return inside the combo has to lead on by itself; no button is pressed in between.
        QTest::keyClick(wizard.cboInfoType, Qt::Key_Return);
        QVERIFY(wizard.CurrentPage > 1);
        // The panels count from 1 and the pages from 0: page 2 is pnlWizard3.
        const QWidget *page = wizard.findChild<QWidget *>(QStringLiteral("pnlWizard%1").arg(wizard.CurrentPage + 1));
        QVERIFY(page && page->isVisible());
        QVERIFY(page->isAncestorOf(QApplication::focusWidget()));
    }

    // An empty title marks a row that expects no message. The wording differs from the refusals on
    // Next, "Starting on date" here against "Starting on Date" there, so texts cannot be copied
    // between the two tables.
    void leavingADateBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::newRow("start missing") << "txtStartDate" << "" << "Required field" << "Please select your Starting on date.";
        QTest::newRow("end missing") << "txtEndDate" << "" << "Required field" << "Please select your Ending on date.";
        QTest::newRow("as-of missing") << "txtAsOfDate" << "" << "Required field"
                                       << "Please select the As Of date for calculating employee benefits.";
        // A day that is fine in other months: February 2024 ends on the 29th.
        QTest::newRow("end unreadable")
            << "txtEndDate" << "02/30/2024" << "Invalid date"
            << "The date you entered - 02/30/2024 - is not valid.\n\n Please make sure your date is in the \"mm/dd/yyyy\" format.";
        QTest::newRow("readable") << "txtAsOfDate" << "6/3/2024" << "" << "";
    }
    void leavingADateBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, content);
        TfrmExport wizard(nullptr, kTransferDir);
        auto *edit = wizard.findChild<TDateEdit *>(box);
        QVERIFY(edit);
        edit->SetValidateInput(true);
        edit->setText(text);
        MessageRecorder messages;
        // The exit handler is called directly, so the wizard need not be shown nor the focus
        // moved.
        wizard.txtDateExit(edit);
        QCOMPARE(messages.Count(), title.isEmpty() ? 0 : 1);
        // Without a message there is nothing to compare with Last(). Instead the text must be
        // rewritten in the display format, 6/3/2024 becoming 06/03/2024.
        if (title.isEmpty()) {
            QCOMPARE(edit->text(), QStringLiteral("06/03/2024"));
            return;
        }
        QCOMPARE(messages.Last().instruction, title);
        QCOMPARE(messages.Last().content, content);
    }

    void recordPageOnlyForEntriesAndBenefits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("forward"); // the pages Next visits from page 2
        QTest::newRow("summary") << int(etSummary) << QList<int>{3, 4};
        QTest::newRow("benefits") << int(etBenefits) << QList<int>{3, 4};
        QTest::newRow("employees") << int(etEmployees) << QList<int>{4};
        QTest::newRow("departments") << int(etDepartments) << QList<int>{4};
    }
    // Steps by hand instead of through DriveToSummary, because the page reached by each single
    // press is what counts.
    void recordPageOnlyForEntriesAndBenefits()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, forward);
        TfrmExport wizard(nullptr, kTransferDir);
        MessageRecorder messages;
        TWizardInput input;
        input.Type = type;
        input.AsOf = QStringLiteral("06/30/2024");
        wizard.cmdNextClick();
        wizard.cboInfoType->setCurrentIndex(type);
        wizard.cboInfoTypeClick();
        wizard.cmdNextClick();
        wizard.lstDataElements->SetChecked(0, true);
        QList<int> visited;
        for (int i = 0; i < forward.size(); ++i) {
            if (wizard.CurrentPage == 3) {
                wizard.txtStartDate->setText(input.Start);
                wizard.txtEndDate->setText(input.End);
                wizard.txtAsOfDate->setText(input.AsOf);
            }
            wizard.cmdNextClick();
            visited << wizard.CurrentPage;
        }
        QCOMPARE(visited, forward);
        QList<int> back;
        while (wizard.CurrentPage > 2) {
            wizard.cmdBackClick();
            back << wizard.CurrentPage;
        }
        // Turns the way forward into the expected way back: {3, 4} is reversed to {4, 3}, loses
        // the 4 it starts from and gains the 2, giving {3, 2}. For employees {4} becomes {2}.
        std::reverse(visited.begin(), visited.end());
        visited.removeFirst();
        visited << 2;
        QCOMPARE(back, visited);
        QCOMPARE(messages.Count(), 0);
        // The panel of page 3 is the type's own.
        if (type == etSummary || type == etBenefits) {
            // isHidden() and not isVisible(), since this wizard is never shown and isVisible()
            // would be false for both panels.
            QCOMPARE(!wizard.pnlDaysaway->isHidden(), type == etSummary);
            QCOMPARE(!wizard.pnlBenefits->isHidden(), type == etBenefits);
        }
    }

    // From the summary back to the welcome page, passing over the record page where the type has none:
    // Next is named back on leaving the summary, and Back goes off on the welcome page only.
    void backFromTheSummaryToTheWelcomePage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("back"); // the pages after each Back
        QTest::newRow("summary") << int(etSummary) << QList<int>{4, 3, 2, 1, 0};
        QTest::newRow("benefits") << int(etBenefits) << QList<int>{4, 3, 2, 1, 0};
        QTest::newRow("employees") << int(etEmployees) << QList<int>{4, 2, 1, 0};
        QTest::newRow("departments") << int(etDepartments) << QList<int>{4, 2, 1, 0};
    }
    void backFromTheSummaryToTheWelcomePage()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, back);
        TfrmExport wizard(nullptr, kTransferDir);
        MessageRecorder messages;
        TWizardInput input;
        input.Type = type;
        input.AsOf = QStringLiteral("06/30/2024");
        DriveToSummary(wizard, input, messages);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Export"));
        QList<int> pages;
        QList<bool> backEnabled;
        // The longest way back has five steps; the limit of six ends the loop if Back stops
        // moving.
        while (wizard.CurrentPage > 0 && pages.size() < 6) {
            wizard.cmdBackClick();
            pages << wizard.CurrentPage;
            backEnabled << wizard.cmdBack->isEnabled();
            QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Next"));
        }
        QCOMPARE(pages, back);
        // True for each step but the last: for {4, 2, 1, 0} that is true, true, true, false.
        QList<bool> expected(back.size(), true);
        expected.last() = false;
        QCOMPARE(backEnabled, expected);
        // Forward again with every choice kept, and the summary names the run once more.
        for (int press = 0; press < 6 && wizard.CurrentPage < 5; ++press)
            wizard.cmdNextClick();
        // No field was filled again, so arriving here without a message shows that the pages still
        // held valid choices.
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Export"));
        QCOMPARE(messages.Count(), 0);
    }

    void changingTheTypeDropsTheChecks()
    {
        TfrmExport wizard(nullptr, kTransferDir);
        wizard.cmdNextClick();
        wizard.cboInfoType->setCurrentIndex(etEmployees);
        wizard.cboInfoTypeClick();
        // Nine elements of the file and the active custom data item.
        QCOMPARE(wizard.lstDataElements->count(), 10);
        // The custom item comes after the nine from the file, with its ampersand shown as it is.
        QCOMPARE(wizard.lstDataElements->item(9)->text(), QStringLiteral("Shirt & Size"));
        wizard.lstDataElements->SetChecked(0, true);
        // A double click on an unchecked row must check it.
        wizard.lstDataElementsDblClick(1);
        QVERIFY(wizard.lstDataElements->Checked(1));
        wizard.cboInfoType->setCurrentIndex(etDepartments);
        wizard.cboInfoTypeClick();
        QCOMPARE(wizard.lstDataElements->count(), 6);
        // Rows 0 and 1 were checked under the former type, so checks kept by row number would show
        // here.
        for (int row = 0; row < wizard.lstDataElements->count(); ++row)
            QVERIFY(!wizard.lstDataElements->Checked(row));
    }

    void allEntriesEmptiesTheRange()
    {
        TfrmExport wizard(nullptr, kTransferDir);
        MessageRecorder messages;
        // A text to begin with, so that its removal can be seen.
        wizard.txtStartDate->setText(QStringLiteral("01/01/2024"));
        wizard.btnAll->setChecked(true);
        wizard.btnRangeClick();
        QVERIFY(wizard.txtStartDate->text().isEmpty());
        QVERIFY(!wizard.txtStartDate->isEnabled());
        QVERIFY(!wizard.txtEndDate->isEnabled());
        TWizardInput input;
        // The default dates would otherwise be written into the disabled boxes on page 3.
        input.Start.clear();
        input.End.clear();
        input.File = QStringLiteral("/tmp/out.csv");
        DriveToSummary(wizard, input, messages);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Export"));
        // All entries are held as a very wide range, from 1900 to the end of 2999, and not as
        // missing dates.
        QCOMPARE(wizard.StartDate, EncodeDate(1900, 1, 1));
        QCOMPARE(wizard.EndDate, EncodeDate(2999, 12, 31));
        const QString summary = wizard.lblSummary->text();
        QVERIFY2(summary.startsWith(QStringLiteral("Export:\tDaysaway Summary Data\n\nAll Daysaway Entries\n\nFormat:\tCSV (Comma Delimited)\n\nDestination:\n")),
                 qPrintable(summary));
        wizard.cmdBackClick();
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Next"));
    }

    void failingPluginKeepsTheWizardOnItsPage()
    {
        TempDataFolder transfer;
        for (const QString &name : QDir(kTransferDir).entryList({QStringLiteral("*.ted")}, QDir::Files))
            QVERIFY(QFile::copy(QDir(kTransferDir).filePath(name), transfer.FilePath(name)));
        // The throwing plug-in joins a private copy of the .ted files, so the shared folder and
        // the other tests' wizards never see it.
        QVERIFY(QFile::copy(QStringLiteral(PLUGIN_FIXTURE_DIR "/EIThrowing.plg"), transfer.FilePath(QStringLiteral("EIThrowing.plg"))));
        TempDataFolder out;
        const QString output = out.FilePath(QStringLiteral("old.csv"));
        {
            // The block closes the file, which puts its bytes on disk before the export runs.
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        TfrmExport wizard(nullptr, transfer.Path());
        MessageRecorder messages;
        TWizardInput input;
        input.Type = etEmployees;
        input.Format = QStringLiteral("Throwing");
        input.File = output;
        DriveToSummary(wizard, input, messages);
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(messages.Count(), 0);
        // The press on page 5 starts the export, so the single message below comes from the run
        // and not from the way there.
        wizard.cmdNextClick();
        QCOMPARE(messages.Count(), 1);
        QVERIFY2(messages.Last().instruction.contains(QStringLiteral("out of paper in")), qPrintable(messages.Last().instruction));
        QCOMPARE(messages.Last().type, mtError);
        QCOMPARE(wizard.CurrentPage, 5);
        // 0 is the result of a dialog that was not accepted; the wizard stays usable, with both
        // buttons enabled again.
        QCOMPARE(wizard.result(), 0);
        QVERIFY(wizard.cmdNext->isEnabled());
        QVERIFY(wizard.cmdCancel->isEnabled());
        QVERIFY(LeftoverTransferFiles().isEmpty());
        // A failed run must leave an existing destination as it was.
        QCOMPARE(ReadAll(output), QByteArray("kept"));
    }

    void exportAgainKeepsTheChoices()
    {
        TempDataFolder out;
        const QString output = out.FilePath(QStringLiteral("employees.csv"));
        TfrmExport wizard(nullptr, kTransferDir);
        MessageRecorder messages;
        TWizardInput input;
        input.Type = etEmployees;
        input.Checks = {0, 1};
        input.File = output;
        DriveToSummary(wizard, input, messages);
        QCOMPARE(wizard.CurrentPage, 5);
        // The answers are queued before the press, since the messages come up inside that call: OK
        // goes to the note on replaced characters, Yes to the question after it.
        messages.Answer({mrOk, mrYes});
        wizard.cmdNextClick();
        // Nowak's first name is outside Windows-1252: told once, before the question.
        QCOMPARE(messages.Count(), 2);
        QCOMPARE(messages.Requests().at(0).instruction, QStringLiteral("Characters replaced"));
        QCOMPARE(messages.Requests().at(0).content,
                 QStringLiteral("1 value held characters that the export file cannot store; they were written as \"?\"."));
        QCOMPARE(messages.Requests().at(1).instruction, QStringLiteral("Export Again ?"));
        QCOMPARE(messages.Requests().at(1).content, QStringLiteral("Export complete.  Do you want to Export another file?"));
        QCOMPARE(messages.Requests().at(1).type, mtConfirmation);
        // A value with a comma is put in quotes, and quotes inside a value are doubled: Al "Ace"
        // is written as "Al ""Ace""".
        QVERIFY(ReadAll(output).startsWith("LASTNAME,FIRSTNAME\r\n\"Ames, Jr.\",\"Al \"\"Ace\"\"\"\r\n"));
        // Starting again leads to the choice of type and not to the welcome page.
        QCOMPARE(wizard.CurrentPage, 1);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Next"));
        QCOMPARE(wizard.ProgressBar->value(), 0);
        QCOMPARE(wizard.cboInfoType->currentIndex(), int(etEmployees));
        QVERIFY(wizard.lstDataElements->Checked(0));

        // Straight through again with every choice as it was; No closes the wizard with OK.
        QFile::remove(output);
        // Clearing lets the count below cover the second run alone.
        messages.Clear();
        messages.Answer({mrOk, mrNo});
        // From page 1 employee data needs three presses, through 2 and 4 to 5, as page 3 is passed
        // over.
        for (int i = 0; i < 4 && wizard.CurrentPage < 5; ++i)
            wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 5);
        wizard.cmdNextClick();
        QCOMPARE(messages.Count(), 2);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        // The file was removed before this run, so finding it proves that the second export wrote
        // it.
        QVERIFY(QFile::exists(output));
        QVERIFY(LeftoverTransferFiles().isEmpty());
    }

    // The blocks destroy each wizard before the next is built, so the choice has to outlive the
    // object that took it.
    void skipPageIsRemembered()
    {
        {
            TfrmExport wizard(nullptr, kTransferDir);
            QCOMPARE(wizard.CurrentPage, 0);
            wizard.chkSkip->setChecked(true);
        }
        {
            TfrmExport wizard(nullptr, kTransferDir);
            QCOMPARE(wizard.CurrentPage, 1);
            QVERIFY(wizard.chkSkip->isChecked());
            // Back must still lead to the welcome page when the wizard opened past it.
            QVERIFY(wizard.cmdBack->isEnabled());
            // Also restores the start on page 0, which the other tests count on when they press
            // Next.
            wizard.chkSkip->setChecked(false);
        }
        TfrmExport wizard(nullptr, kTransferDir);
        QCOMPARE(wizard.CurrentPage, 0);
    }

    // The wizard opens on its short welcome page with the room of its largest page, on a 1366 x 768
    // screen too: stepping through the pages never makes the window grow.
    void firstSizeHoldsEveryPage()
    {
        // Declared before the wizard and so destroyed after it, which keeps the sandbox in place
        // for the wizard's whole life.
        SettingsSandbox settings;
        MessageRecorder messages;
        TfrmExport wizard(nullptr, kTransferDir);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        const QSize first = wizard.size();
        QVERIFY(first.width() <= 1366 && first.height() <= 768);
        QStringList grown;
        DriveToSummary(wizard, TWizardInput(), messages, [&] {
            // Layout changes are posted as events; delivering them first lets the window take its
            // new size before it is compared.
            QCoreApplication::sendPostedEvents();
            // The second test catches a page that needs more height than the first size offers
            // even if the window itself has not grown. Page numbers are collected, so a failure
            // names the pages at fault.
            if (wizard.size() != first || wizard.minimumSizeHint().height() > first.height())
                grown << QString::number(wizard.CurrentPage);
        });
        // Without this an early stop would leave the list empty and the test would pass without
        // having seen all pages.
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(grown, QStringList());
        wizard.hide();
    }
};

// Supplies main() with an application object. The .moc file must be included after the class,
// because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestPluginExportWizard)
#include "tst_PluginExportWizard.moc"
