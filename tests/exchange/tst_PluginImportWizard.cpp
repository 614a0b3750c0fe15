// The import wizard driven offscreen: the refusals of its pages, the mapping grid over a text file with
// sample stepping and the date check, the required targets, a mapping kept or rebuilt, a whole run with
// its error list, the error list's file, the dBase twin of a text file, and the main window's command
// under the exclusive-operation lock.
#include <QtTest>

#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "core/settings/TPrefer.h"
#include "exchange/ImportErrors.h"
#include "exchange/ImportWizard.h"
#include "support/FileSizeLimit.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TempDataFolder.h"
#include "widgets/SharedServices.h"
#include "widgets/controls/StringAlignGrid.h"

#include "ImportFixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QLayout>
#include <QRadioButton>

namespace {

const QString kTransferDir = QStringLiteral(DAYSAWAY_TRANSFER_DIR);
const QString kDelimited = QStringLiteral("Delimited Text");

// A Transfer folder with the field files, the delimited-text plug-in and the dBase format.
void MakeTransfer(TempDataFolder &folder)
{
    for (const QString &name : QDir(kTransferDir).entryList({QStringLiteral("*.tid"), QStringLiteral("EISplitRows.plg")}, QDir::Files))
        QFile::copy(QDir(kTransferDir).filePath(name), folder.FilePath(name));
    QFile::copy(QStringLiteral(PLUGIN_FIXTURE_DIR "/EIDBaseImport.plg"), folder.FilePath(QStringLiteral("EIDBaseImport.plg")));
}

struct TPageInput {
    int Kind = ikEntries;
    QString Format = kDelimited;
    QString File;
    bool Characters = false;
    QString Character;
};

// Next from page 0 until page 3 is reached or a message appears.
void DriveToMapping(TfrmImport &wizard, const TPageInput &input, const MessageRecorder &messages)
{
    for (int presses = 0; presses < 5 && wizard.CurrentPage < 3 && messages.Count() == 0; ++presses) {
        if (wizard.CurrentPage == 1) {
            wizard.cboInfoType->setCurrentIndex(input.Kind);
            wizard.cboInfoTypeClick();
        } else if (wizard.CurrentPage == 2) {
            wizard.cboFileType->setCurrentIndex(wizard.cboFileType->findText(input.Format));
            wizard.cboFileTypeClick();
            wizard.txtImportFile->setText(input.File);
            if (input.Characters) {
                wizard.btnChars->setChecked(true);
                wizard.txtChars->setText(input.Character);
            }
        }
        wizard.cmdNextClick();
    }
}

// Maps the grid's rows to the targets of the same number (row k to target k), as far as both go.
bool MapInOrder(TfrmImport &wizard, int rows)
{
    for (int row = 0; row < rows; ++row) {
        wizard.grdFieldMapClick(row);
        const int index = wizard.cboMapFields->findText(wizard.Targets.value(row).Caption);
        if (index < 0)
            return false;
        wizard.cboMapFields->setCurrentIndex(index);
        if (!wizard.cboMapFieldsChange())
            return false;
    }
    return true;
}

QStringList Column(TStringAlignGrid *grid, int col)
{
    QStringList cells;
    for (int row = 0; row < grid->RowCount(); ++row)
        cells << grid->Cell(col, row);
    return cells;
}

// A key as the user presses it: to the open list when one is open, otherwise to the widget with the focus.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (QWidget *popup = QApplication::activePopupWidget())
        target = popup->findChild<QAbstractItemView *>() ? popup->findChild<QAbstractItemView *>() : popup;
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// The mapping grid's cell as the user clicks it.
void ClickCell(TStringAlignGrid *grid, int row, int col)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QWidget *OpenList()
{
    return QApplication::activePopupWidget();
}

} // namespace

Q_DECLARE_METATYPE(TPageInput)

class TestPluginImportWizard : public QObject {
    Q_OBJECT

    RecordTestDatabase m_db;
    TempDataFolder m_transfer;
    TempDataFolder m_files;

    QString File(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.FilePath(name);
        WriteBytes(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(m_transfer.IsValid() && m_files.IsValid());
        MakeTransfer(m_transfer);
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        SetImportGlobals();
        SeedImportFixture(m_db.Data());
    }
    void cleanup() { SetExecModalScript({}); }

    // Opened with nothing remembered, the mapping page shows its three headings and the samples whole,
    // without scrolling sideways.
    void mappingPageShowsItsColumnsWhole()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        MessageRecorder messages;
        TPageInput input;
        input.File = File(QStringLiteral("wide.txt"), "Zimmermann-Schmidt\tBo\t\t06/03/2024\tSick\t4\n");
        DriveToMapping(wizard, input, messages);
        QCOMPARE(wizard.CurrentPage, 3);
        QApplication::processEvents();
        QHeaderView *header = wizard.grdFieldMap->horizontalHeader();
        for (int col = 0; col < 3; ++col)
            QVERIFY2(header->sectionSize(col) >= header->sectionSizeHint(col),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(col).arg(header->sectionSize(col)).arg(header->sectionSizeHint(col))));
        QVERIFY(header->length() <= wizard.grdFieldMap->viewport()->width());
        const QFontMetrics metrics(wizard.grdFieldMap->font());
        QVERIFY(metrics.horizontalAdvance(wizard.grdFieldMap->Cell(1, 0)) + 4 <= header->sectionSize(1));
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Employee First Name")) + 4 <= header->sectionSize(2));
    }

    // By mouse: a click opens the row's list, a pick maps the row and moves on to the next row with its
    // list closed, and the next click opens that list at once. Moving through the rows by keys opens
    // nothing.
    void aPickMovesOnWithTheListClosed()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        MessageRecorder messages;
        TPageInput input;
        input.File = File(QStringLiteral("clicks.txt"), "Baker\tBo\t\t06/03/2024\tSick\t4\n");
        DriveToMapping(wizard, input, messages);
        QCOMPARE(wizard.CurrentPage, 3);
        TStringAlignGrid *grid = wizard.grdFieldMap;

        ClickCell(grid, 0, 2);
        QTRY_VERIFY(OpenList());
        QAbstractItemView *list = wizard.cboMapFields->view();
        const QModelIndex lastName = list->model()->index(wizard.cboMapFields->findText(QStringLiteral("Employee Last Name")), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(lastName).center());
        QTRY_VERIFY(!OpenList());
        QCOMPARE(grid->Cell(2, 0), QStringLiteral("Employee Last Name"));
        QCOMPARE(grid->Row(), 1);
        QTest::qWait(20);
        QVERIFY(!OpenList());
        QVERIFY(wizard.cboMapFields->isHidden());

        ClickCell(grid, 1, 2);
        QTRY_VERIFY(OpenList());
        QCOMPARE(wizard.cboMapFields->geometry(), grid->CellRect(2, 1));
        QTest::keyClick(wizard.cboMapFields->view(), Qt::Key_Escape);
        QTRY_VERIFY(!OpenList());
        QTRY_VERIFY(wizard.cboMapFields->isHidden());
        QCOMPARE(grid->Cell(2, 1), QString());

        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->Row(), 3);
        QTest::qWait(20);
        QVERIFY(!OpenList());
        QCOMPARE(messages.Count(), 0);
    }

    // The existing data's choices show whole at the wizard's narrowest: each as wide as its text and
    // inside the window, whichever page set the wizard's width.
    void existingDataChoicesShowWhole()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        wizard.CurrentPage = 4;
        wizard.ShowPage();
        wizard.resize(wizard.minimumSize().width(), wizard.height());
        wizard.layout()->activate();
        for (QRadioButton *choice : {wizard.btnAdd, wizard.btnReplace}) {
            QVERIFY2(choice->width() >= choice->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(choice->width()).arg(choice->sizeHint().width())));
            QVERIFY(choice->mapTo(&wizard, QPoint(choice->width(), 0)).x() <= wizard.width());
        }
    }

    void importByKeysAlone_data()
    {
        QTest::addColumn<bool>("altKeys");
        QTest::newRow("Enter, Down and Tab") << false;
        QTest::newRow("Alt+N, Down and Up") << true;
    }
    // The whole import by keys alone: the first field of each page has the keys, the lists open by
    // Enter and pick by the arrows and Enter, Enter (or Tab to Next, or Alt+N from anywhere on the page)
    // goes on, the run starts by Enter or Alt+I, and the entry is imported.
    void importByKeysAlone()
    {
        QFETCH(bool, altKeys);
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        MessageRecorder messages;
        messages.Answer(mrNo);
        const QString file = File(QStringLiteral("keys.txt"), "Baker\tBo\t\t06/03/2024\tSick\t4\n");
        // Next as the row has it: Alt+N, or Enter in the page's field. A button's letter shows the button
        // pressed for a moment and clicks it when it comes up again.
        const auto next = [&wizard, altKeys](Qt::Key letter = Qt::Key_N) {
            if (!altKeys) {
                Press(Qt::Key_Return);
                return;
            }
            Press(letter, Qt::AltModifier);
            QVERIFY(wizard.cmdNext->isDown());
            QTRY_VERIFY(!wizard.cmdNext->isDown());
        };

        next(); // the welcome page
        QCOMPARE(wizard.CurrentPage, 1);
        QCOMPARE(wizard.focusWidget(), wizard.cboInfoType);
        Press(Qt::Key_Down);
        QCOMPARE(wizard.cboInfoType->currentText(), QStringLiteral("Daysaway Data"));
        next();
        QCOMPARE(wizard.CurrentPage, 2);
        QCOMPARE(wizard.focusWidget(), wizard.cboFileType);
        for (int presses = 0; presses < 5 && wizard.cboFileType->currentText() != kDelimited; ++presses)
            Press(Qt::Key_Down);
        QCOMPARE(wizard.cboFileType->currentText(), kDelimited);
        Press(Qt::Key_Tab);
        QCOMPARE(wizard.focusWidget(), wizard.txtImportFile);
        QTest::keyClicks(wizard.txtImportFile, file);
        next();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(wizard.focusWidget(), wizard.grdFieldMap);

        for (int row = 0; row < 6; ++row) {
            QCOMPARE(wizard.grdFieldMap->Row(), row);
            Press(Qt::Key_Return);
            QVERIFY2(OpenList(), qPrintable(QStringLiteral("row %1").arg(row)));
            const QString caption = wizard.Targets.value(row).Caption;
            QAbstractItemView *list = wizard.cboMapFields->view();
            for (int presses = 0; presses < 10 && list->currentIndex().data().toString() != caption; ++presses)
                Press(Qt::Key_Down);
            // One line too far, and back up to it.
            if (altKeys && list->currentIndex().row() + 1 < list->model()->rowCount()) {
                Press(Qt::Key_Down);
                QVERIFY(list->currentIndex().data().toString() != caption);
                Press(Qt::Key_Up);
            }
            Press(Qt::Key_Return);
            QTRY_VERIFY(!OpenList());
            QCOMPARE(wizard.grdFieldMap->Cell(2, row), caption);
        }
        // A window system gives the activation back to the wizard when a list closes; the offscreen
        // platform hands it to the closed list's window a moment later. Wait for that moment, and take
        // it back as a window system would.
        QTest::qWait(100);
        if (QApplication::activeWindow() != &wizard) {
            wizard.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &wizard);
        }
        QCOMPARE(QApplication::focusWidget(), wizard.grdFieldMap);
        if (altKeys) {
            next();
        } else {
            // Tab leaves the grid (it does not walk its cells) and reaches Next; the space bar presses it.
            for (int presses = 0; presses < 10 && QApplication::focusWidget() != wizard.cmdNext; ++presses)
                Press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), wizard.cmdNext);
            Press(Qt::Key_Space);
        }
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(wizard.CurrentPage, 4);
        QCOMPARE(wizard.focusWidget(), wizard.btnAdd);
        next();
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Import"));
        next(Qt::Key_I);
        QTRY_COMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Import Again ?"));
        QVERIFY(ImportSnapshot(m_db.Data()).contains(QStringLiteral("Entry|Baker|Sick|2024-06-03|4|E")));
    }

    void refusals_data()
    {
        QTest::addColumn<TPageInput>("input");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const QString selection = QStringLiteral("Required selection");
        const QString existing = File(QStringLiteral("plain.txt"), "a\tb\n");
        TPageInput in;
        in.Kind = -1;
        QTest::newRow("no kind") << in << 1 << selection << "Please select the type of data you wish to import." << "cboInfoType";
        in = {};
        in.Format.clear();
        in.File = existing;
        QTest::newRow("no format") << in << 2 << selection << "Please select your data file format." << "cboFileType";
        in = {};
        QTest::newRow("no file") << in << 2 << selection << "Please select your import data file." << "txtImportFile";
        in = {};
        in.File = existing;
        in.Characters = true;
        QTest::newRow("character without one") << in << 2 << selection
                                               << "Please enter the delimiter for fields in your import data file." << "txtChars";
        in = {};
        in.File = m_files.FilePath(QStringLiteral("gone.txt"));
        QTest::newRow("missing file") << in << 2 << "Missing file"
                                      << "The Data File you selected does not exist.  Please check your file selection and try again."
                                      << "txtImportFile";
        in = {};
        in.Format = QStringLiteral("dBase Table");
        in.File = existing;
        QTest::newRow("not a table") << in << 2 << "Invalid import file"
                                     << "The Data File you selected is not a DBF format file.  Please check your file selection and try again."
                                     << "txtImportFile";
        in.File = m_files.FilePath(QStringLiteral("damaged.dbf"));
        QFile::remove(in.File);
        WriteEntryTable(in.File, 3);
        DamageTable(in.File, 7);
        QTest::newRow("damaged table") << in << 2 << "Damaged import file"
                                       << "The file is damaged: its header says 7 records, it holds 3.  Nothing can be "
                                          "imported from it.  Please check your file selection and try again."
                                       << "txtImportFile";
    }
    void refusals()
    {
        QFETCH(TPageInput, input);
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        MessageRecorder messages;
        DriveToMapping(wizard, input, messages);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        QCOMPARE(messages.Last().content, text);
        QCOMPARE(messages.Last().type, mtInformation);
        QCOMPARE(wizard.CurrentPage, page);
        QVERIFY(wizard.focusWidget());
        QCOMPARE(wizard.focusWidget()->objectName(), focus);
    }

    // Three tabs on the first line give four columns; Next and Prev step through the lines read so far.
    void columnsAndSampleStepping()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.File = File(QStringLiteral("steps.txt"), "a\tb\tc\td\n1\t2\n\nx\t\"y\r\nz\"\n");
        DriveToMapping(wizard, input, messages);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(Column(wizard.grdFieldMap, 0), (QStringList{"Field 1", "Field 2", "Field 3", "Field 4"}));
        QCOMPARE(Column(wizard.grdFieldMap, 1), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(wizard.lblRecNumber->text(), QStringLiteral("Record 1"));
        QCOMPARE(wizard.lblEncoding->text(), QStringLiteral("The file is read as UTF-8 text."));
        QVERIFY(!wizard.spdPrevRec->isEnabled());
        QVERIFY(wizard.spdNextRec->isEnabled());

        wizard.spdRecClick(true);
        QCOMPARE(Column(wizard.grdFieldMap, 1), (QStringList{"1", "2", "", ""}));
        QCOMPARE(wizard.lblRecNumber->text(), QStringLiteral("Record 2"));
        QVERIFY(wizard.spdPrevRec->isEnabled());
        wizard.spdRecClick(true);
        // The empty line is no record; a line break inside quotes shows on one line.
        QCOMPARE(Column(wizard.grdFieldMap, 1), (QStringList{"x", "y  z", "", ""}));
        QCOMPARE(wizard.lblRecNumber->text(), QStringLiteral("Record 3"));
        QVERIFY(!wizard.spdNextRec->isEnabled());
        wizard.spdRecClick(false);
        QCOMPARE(wizard.lblRecNumber->text(), QStringLiteral("Record 2"));
        QVERIFY(wizard.spdPrevRec->isEnabled());
        QVERIFY(wizard.spdNextRec->isEnabled());
        wizard.spdRecClick(false);
        QVERIFY(!wizard.spdPrevRec->isEnabled());
        QCOMPARE(Column(wizard.grdFieldMap, 1), (QStringList{"a", "b", "c", "d"}));
    }

    // The box offers the targets not yet mapped; a " Date" target takes a date sample or an empty one.
    void mappingAndTheDateCheck()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.Characters = true;
        input.Character = QStringLiteral(";");
        input.File = File(QStringLiteral("map.txt"), "Baker;06/03/2024;not a date;\n");
        DriveToMapping(wizard, input, messages);
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(wizard.grdFieldMap->RowCount(), 4);

        const auto choose = [&](int row, const QString &caption) {
            wizard.grdFieldMapClick(row);
            wizard.cboMapFields->setCurrentIndex(wizard.cboMapFields->findText(caption));
            return wizard.cboMapFieldsChange();
        };
        wizard.grdFieldMapClick(0);
        QCOMPARE(wizard.cboMapFields->count(), 7);
        QCOMPARE(wizard.cboMapFields->itemText(0), QStringLiteral(" "));
        QVERIFY(choose(0, QStringLiteral("Employee Last Name")));
        QVERIFY(choose(1, QStringLiteral("Week Date")));
        QCOMPARE(messages.Count(), 0);

        // Mapped targets are not offered again; the row's own is, preselected.
        wizard.grdFieldMapClick(1);
        QCOMPARE(wizard.cboMapFields->findText(QStringLiteral("Employee Last Name")), -1);
        QCOMPARE(wizard.cboMapFields->currentText(), QStringLiteral("Week Date"));
        // No choice made: the row keeps its target.
        wizard.cboMapFields->setCurrentIndex(-1);
        QVERIFY(wizard.cboMapFieldsChange());
        QCOMPARE(wizard.grdFieldMap->Cell(2, 1), QStringLiteral("Week Date"));
        QVERIFY(wizard.Targets[ipEntryDate].Mapped);

        // Row 2's sample is no date: refused, nothing mapped there, and the target is still free.
        QVERIFY(choose(2, QStringLiteral("Hours")));
        wizard.grdFieldMapClick(1);
        wizard.cboMapFields->setCurrentIndex(0);
        QVERIFY(wizard.cboMapFieldsChange()); // row 1 let go of its date
        QVERIFY(!choose(2, QStringLiteral("Week Date")));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Invalid field type"));
        QCOMPARE(messages.Last().content,
                 QStringLiteral("The Sample Data for Week Date is not a valid date.  Please check your fields and try again."));
        QCOMPARE(wizard.grdFieldMap->Cell(2, 2), QString());
        QVERIFY(!wizard.Targets[ipEntryHours].Mapped);
        QVERIFY(!wizard.Targets[ipEntryDate].Mapped);
        // An empty sample can take it.
        QVERIFY(choose(3, QStringLiteral("Week Date")));
        // Leaving the box without a choice keeps the row's target, so no other row is offered it.
        wizard.grdFieldMapClick(3);
        QVERIFY(!wizard.Targets[ipEntryDate].Mapped);
        wizard.cboMapFieldsExit();
        QVERIFY(wizard.cboMapFields->isHidden());
        QVERIFY(wizard.Targets[ipEntryDate].Mapped);
        wizard.grdFieldMapClick(2);
        QCOMPARE(wizard.cboMapFields->findText(QStringLiteral("Week Date")), -1);
        wizard.cboMapFieldsExit();
        QCOMPARE(wizard.Settings().ColumnTargets, (QList<int>{0, -1, -1, 3}));
    }

    void requiredMappings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("mapped"); // target positions
        QTest::addColumn<QString>("text");      // empty: accepted
        const QString head = QStringLiteral("Please select the following fields:\r\r");
        const QString tail = QStringLiteral("\r\rfor the data you are importing.");
        QTest::newRow("nothing") << int(ikEntries) << QList<int>{} << "Please select the fields your import data will be stored in.";
        QTest::newRow("entries by name") << int(ikEntries) << QList<int>{0, 1, 3, 4, 5} << "";
        QTest::newRow("entries by code") << int(ikEntries) << QList<int>{2, 3, 4, 5} << "";
        QTest::newRow("entries, last name only")
            << int(ikEntries) << QList<int>{0, 4}
            << head + "  -  Employee First and Last Name or Employee ID\n  -  Week Date\n  -  Hours" + tail;
        QTest::newRow("employees, first name") << int(ikEmployees) << QList<int>{1, 3} << "";
        QTest::newRow("employees without names or start")
            << int(ikEmployees) << QList<int>{2} << head + "  -  Employee First Name or Last Name\n  -  Start Date" + tail;
    }
    void requiredMappings()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, mapped);
        QFETCH(QString, text);
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.Kind = kind;
        input.File = File(QStringLiteral("required.txt"), QByteArray(9, '\t') + "\n");
        DriveToMapping(wizard, input, messages);
        QCOMPARE(wizard.CurrentPage, 3);
        for (int i = 0; i < mapped.size(); ++i) {
            wizard.grdFieldMapClick(i);
            wizard.cboMapFields->setCurrentIndex(wizard.cboMapFields->findText(wizard.Targets[mapped[i]].Caption));
            QVERIFY(wizard.cboMapFieldsChange());
        }
        QCOMPARE(wizard.CheckRequiredMappings(), text.isEmpty());
        QCOMPARE(messages.Count(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty()) {
            QCOMPARE(messages.Last().instruction, QStringLiteral("Required selection"));
            QCOMPARE(messages.Last().content, text);
        }
    }

    // Back and Next with the same choices keep the mapping; another delimiter builds it anew.
    void mappingKeptOrRebuilt()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.File = File(QStringLiteral("keep.txt"), "Baker\tBo\t\t06/03/2024\tSick\t4\n");
        DriveToMapping(wizard, input, messages);
        QVERIFY(MapInOrder(wizard, 6));
        wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 4);
        wizard.cmdBackClick();
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(wizard.grdFieldMap->Cell(2, 5), QStringLiteral("Hours"));
        wizard.cmdBackClick();
        wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(wizard.grdFieldMap->Cell(2, 0), QStringLiteral("Employee Last Name"));

        wizard.cmdBackClick();
        wizard.btnChars->setChecked(true);
        wizard.txtChars->setText(QStringLiteral(","));
        emit wizard.txtChars->textEdited(QStringLiteral(","));
        wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(wizard.grdFieldMap->RowCount(), 1);
        QCOMPARE(wizard.grdFieldMap->Cell(2, 0), QString());
        for (const TImportFieldClass &target : std::as_const(wizard.Targets))
            QVERIFY(!target.Mapped);
        QCOMPARE(messages.Count(), 0);
    }

    // Back from the summary to the welcome page: Next takes its own caption back on leaving the summary,
    // the mapping page reads its file again, and Back goes off on the welcome page. A file gone meanwhile
    // keeps the wizard on the page before the summary, with its message.
    void backFromTheSummaryToTheWelcomePage()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.File = File(QStringLiteral("back.txt"), "Baker\tBo\t\t06/03/2024\tSick\t4\n");
        DriveToMapping(wizard, input, messages);
        QVERIFY(MapInOrder(wizard, 6));
        wizard.cmdNextClick();
        wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Import"));

        QList<int> pages;
        QList<bool> backEnabled;
        for (int press = 0; press < 5; ++press) {
            wizard.cmdBackClick();
            pages << wizard.CurrentPage;
            backEnabled << wizard.cmdBack->isEnabled();
            QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Next"));
            if (wizard.CurrentPage == 3) {
                QCOMPARE(Column(wizard.grdFieldMap, 1), (QStringList{"Baker", "Bo", "", "06/03/2024", "Sick", "4"}));
                QCOMPARE(wizard.grdFieldMap->Cell(2, 5), QStringLiteral("Hours"));
            }
        }
        QCOMPARE(pages, (QList<int>{4, 3, 2, 1, 0}));
        QCOMPARE(backEnabled, (QList<bool>{true, true, true, true, false}));
        wizard.cmdBackClick();
        QCOMPARE(wizard.CurrentPage, 0);
        QCOMPARE(messages.Count(), 0);

        for (int press = 0; press < 4; ++press)
            wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 4);
        QVERIFY(QFile::rename(input.File, input.File + QStringLiteral(".away")));
        wizard.cmdBackClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Missing file"));
        QCOMPARE(wizard.CurrentPage, 4);
        QVERIFY(wizard.cmdBack->isEnabled());
        QVERIFY(QFile::rename(input.File + QStringLiteral(".away"), input.File));
        wizard.cmdBackClick();
        QCOMPARE(wizard.CurrentPage, 3);
        QCOMPARE(messages.Count(), 1);
    }

    // A whole run through the pages: the error list with the failed record, then Import Again.
    void runShowsTheErrorsAndStartsAgain()
    {
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.File = File(QStringLiteral("run.txt"), "Baker\tBo\t\t06/03/2024\tSick\t4\nZed\tZo\t\t06/03/2024\tSick\t4\n");
        DriveToMapping(wizard, input, messages);
        QVERIFY(MapInOrder(wizard, 6));
        wizard.cmdNextClick();
        wizard.btnReplace->setChecked(true);
        wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 5);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Import"));
        QVERIFY2(wizard.lblSummary->text().startsWith(QStringLiteral("Import:\tDaysaway Data\n\nFrom:\n")), qPrintable(wizard.lblSummary->text()));
        QVERIFY(wizard.lblSummary->text().endsWith(QStringLiteral("\n\nFormat:\tDelimited Text\n\nReplace current Daysaway information")));

        QString listed;
        SetExecModalScript([&](QDialog *dialog) {
            if (auto *errors = qobject_cast<TfrmImportErrors *>(dialog))
                listed = errors->memErrors->toPlainText();
            return int(QDialog::Accepted);
        });
        messages.Answer(mrYes);
        wizard.cmdNextClick();
        QCOMPARE(listed, QStringLiteral("Zed\tZo\t\t06/03/2024\tSick\t4\n** Record 2 - No Employee record found."));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Import Again ?"));
        QCOMPARE(messages.Last().content, QStringLiteral("Import Complete.  Do you want to Import another file?"));
        QCOMPARE(wizard.CurrentPage, 1);
        QCOMPARE(wizard.cmdNext->text(), QStringLiteral("&Next"));
        QCOMPARE(wizard.ProgressBar->value(), 0);
        const QStringList after = ImportSnapshot(m_db.Data());
        QVERIFY(after.contains(QStringLiteral("Entry|Baker|Sick|2024-06-03|4|E")));
        QVERIFY(!after.contains(QStringLiteral("Entry|Ames|Vacation|2024-01-10|8|E")));

        // Straight through again with every choice kept; no failure, no list; No closes with OK.
        listed.clear();
        wizard.btnAdd->setChecked(true);
        input.File = File(QStringLiteral("run.txt"), "Cole\tCy\t\t06/04/2024\tSick\t2\n");
        for (int i = 0; i < 4 && wizard.CurrentPage < 5; ++i)
            wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 5);
        messages.Clear();
        messages.Answer(mrNo);
        wizard.cmdNextClick();
        QVERIFY(listed.isEmpty());
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(ImportSnapshot(m_db.Data()).contains(QStringLiteral("Entry|Cole|Sick|2024-06-04|2|E")));
    }

    // A disk that fills up during the run: both modes say what stopped the import and that nothing was
    // imported, and the data is as it was.
    void fullDiskSaysNothingWasImported_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("add") << false;
        QTest::newRow("replace") << true;
    }
    void fullDiskSaysNothingWasImported()
    {
        QFETCH(bool, replace);
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        // More entries than the pages the file holds can take.
        QByteArray lines;
        for (int day = 0; day < 3000; ++day)
            lines += "Baker\tBo\t\t" + FormatDate(EncodeDate(2010, 1, 1) + day, DateDisplayFormat).toLatin1()
                     + "\tSick\t4\n";
        TPageInput input;
        input.File = File(QStringLiteral("full.txt"), lines);
        DriveToMapping(wizard, input, messages);
        QVERIFY(MapInOrder(wizard, 6));
        wizard.cmdNextClick();
        (replace ? wizard.btnReplace : wizard.btnAdd)->setChecked(true);
        wizard.cmdNextClick();
        QCOMPARE(wizard.CurrentPage, 5);

        const QStringList before = ImportSnapshot(m_db.Data());
        db::Session &session = m_db.DataMod().DaysawaySession;
        const QString schema = m_db.Data().QuotedSchema();
        // The file may not grow past its size now (the engine keeps it at least that large).
        session.Exec(QStringLiteral("PRAGMA %1.max_page_count = 1").arg(schema));
        const auto unlimit = qScopeGuard(
            [&] { session.Exec(QStringLiteral("PRAGMA %1.max_page_count = 1073741823").arg(schema)); });
        SetExecModalScript([](QDialog *) { return int(QDialog::Accepted); });
        wizard.cmdNextClick();

        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Import error"));
        const QString content = messages.Last().content;
        QVERIFY2(content.startsWith(QStringLiteral("The following error occurred importing data:\r\r")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("database or disk is full")), qPrintable(content));
        QVERIFY2(content.endsWith(QStringLiteral("\r\rNothing was imported: your data is as it was before the import.")),
                 qPrintable(content));
        QCOMPARE(wizard.CurrentPage, 5);
        QVERIFY(!m_db.Data().InTransaction());
        QCOMPARE(ImportSnapshot(m_db.Data()), before);
    }

    // The list saved as text; the folder is remembered and the next save starts there. An older value
    // holding a file's path starts in that file's folder.
    void errorListSavedToFile()
    {
        TempDataFolder out;
        QVERIFY(QDir(out.Path()).mkpath(QStringLiteral("lists")));
        QList<FileDialogRequest> requests;
        QString answer = out.FilePath(QStringLiteral("lists/errors.txt"));
        const FileDialogHandler previous = SetFileDialogHandler([&](FileDialogRequest &request) {
            requests << request;
            request.fileName = answer;
            return true;
        });
        {
            TPreferenceRecClass preference;
            preference.SetPreferType(1);
            preference.SetKey(QStringLiteral("ImportError"));
            preference.SetPreferValue(out.FilePath(QStringLiteral("old.txt")));
            preference.Save(CurrentUserName);
        }
        TfrmImportErrors list;
        list.ShowErrors({{QStringLiteral("Record 1 - One."), QStringLiteral("a,b")},
                         {QStringLiteral("Record 3 - Two."), QStringLiteral("c")}});
        QCOMPARE(list.memErrors->toPlainText(), QStringLiteral("a,b\n** Record 1 - One.\n\nc\n** Record 3 - Two."));
        list.cmdSaveClick();
        answer = out.FilePath(QStringLiteral("second.txt"));
        list.cmdSaveClick();
        SetFileDialogHandler(previous);

        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].title, QStringLiteral("Save Daysaway Import Errors"));
        QCOMPARE(requests[0].defaultExt, QStringLiteral("txt"));
        QCOMPARE(requests[0].filter, QStringLiteral("Daysaway Import Errors (*.txt)|*.txt|All Files (*.*)|*.*"));
        QVERIFY(requests[0].overwritePrompt);
        QVERIFY(!requests[0].open);
        QCOMPARE(QDir(requests[0].initialDir), QDir(out.Path()));
        QCOMPARE(QDir(requests[1].initialDir), QDir(out.FilePath(QStringLiteral("lists"))));
        QFile saved(out.FilePath(QStringLiteral("lists/errors.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("a,b\r\n** Record 1 - One.\r\n\r\nc\r\n** Record 3 - Two."));
        QCOMPARE(QDir(ImportErrorFolder()), QDir(out.Path()));
    }

    // A list that does not fit on the disk is not said to be saved, and the earlier file stays as it was:
    // the write's failure must not be lost in the save file's buffer.
    void errorListOnAFullDiskIsNotSaid()
    {
        TempDataFolder out;
        const QString path = out.FilePath(QStringLiteral("errors.txt"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        TfrmImportErrors list;
        list.ShowErrors({{QStringLiteral("Record 1 - One."), QString(200, QLatin1Char('a'))}});
        MessageRecorder messages;
        bool saved = true;
        {
            FileSizeLimit limit(64);
            saved = list.SaveToFile(path);
        }
        QVERIFY(!saved);
        QVERIFY(messages.Contains(QStringLiteral("File busy error")));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier"));
    }

    // A dBase table written through shapelib imports the same rows, with the same errors, as the
    // comma-separated file it was made from.
    void dBaseTwinImportsLikeItsTextFile()
    {
        struct Row {
            QString Last, First, Date, Reason, Hours;
        };
        const QList<Row> rows{{"Baker", "Bo", "2024-06-03", "Sick", "4"},
                              {"Dahl", QStringLiteral("Zo\u00eb"), "2024-06-04", "Jury Duty", "7.5"},
                              {"Zed", "Zo", "2024-06-05", "Sick", "1"},
                              {"Cole", "Cy", "", "Sick", "2"}};
        QByteArray csv;
        QByteArray table = "LAST:C:30\tFIRST:C:20\tWHEN:D:8\tREASON:C:30\tHOURS:N:6:2\n";
        for (const Row &row : rows) {
            const QDate date = QDate::fromString(row.Date, Qt::ISODate);
            csv += QStringLiteral("%1,%2,%3,%4,%5\r\n")
                       .arg(row.Last, row.First, date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString(),
                            row.Reason, row.Hours)
                       .toUtf8();
            table += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                         .arg(row.Last, row.First, date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString(),
                              row.Reason, row.Hours)
                         .toUtf8();
        }
        const QString dbfPath = m_files.FilePath(QStringLiteral("twin.dbf"));
        QProcess writer;
        writer.start(QStringLiteral(TEST_HELPER_DIR "/dbfwriter"), {dbfPath, File(QStringLiteral("twin.tsv"), table)});
        QVERIFY(writer.waitForFinished(60000));
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardOutput().constData());

        TImportSettings settings;
        settings.Kind = ikEntries;
        settings.Fields = ImportTargets(ikEntries);
        settings.ColumnTargets = {0, 1, 3, 4, 5};
        settings.FileName = File(QStringLiteral("twin.csv"), csv);
        settings.Delimiter = QStringLiteral(",");
        QList<TErrorRecClass> textErrors, tableErrors;
        QVERIFY(RunImport(m_db.DataMod(), settings, textErrors));
        const QStringList fromText = ImportSnapshot(m_db.Data());

        SeedImportFixture(m_db.Data());
        settings.FileName = dbfPath;
        settings.DBase = true;
        settings.Delimiter.clear();
        QVERIFY(RunImport(m_db.DataMod(), settings, tableErrors));
        QCOMPARE(ImportSnapshot(m_db.Data()), fromText);
        QVERIFY(fromText.contains(QStringLiteral("Entry|Dahl|Jury Duty|2024-06-04|7.5|E")));
        QCOMPARE(textErrors.size(), 2);
        QCOMPARE(tableErrors.size(), 2);
        for (int i = 0; i < textErrors.size(); ++i)
            QCOMPARE(tableErrors[i].Message, textErrors[i].Message);
        QCOMPARE(tableErrors[0].Message, QStringLiteral("Record 3 - No Employee record found."));
        QCOMPARE(tableErrors[1].Message, QStringLiteral("Record 4 - Invalid WeekDate field"));

        // The wizard lists the table's fields by name and shows dates in the display format.
        TfrmImport wizard(m_db.DataMod(), nullptr, m_transfer.Path());
        MessageRecorder messages;
        TPageInput input;
        input.Format = QStringLiteral("dBase Table");
        input.File = dbfPath;
        DriveToMapping(wizard, input, messages);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Column(wizard.grdFieldMap, 0), (QStringList{"LAST", "FIRST", "WHEN", "REASON", "HOURS"}));
        QCOMPARE(wizard.grdFieldMap->Cell(1, 2), QStringLiteral("06/03/2024"));
        wizard.spdRecClick(true);
        QCOMPARE(wizard.grdFieldMap->Cell(1, 1), QStringLiteral("Zo\u00eb"));
        QCOMPARE(wizard.lblRecNumber->text(), QStringLiteral("Record 2"));
    }

    // The main window's command: refused while another copy is connected, otherwise the wizard runs
    // under the lock, which is free again afterwards.
    void commandRunsUnderTheExclusiveLock()
    {
        TDaysawayDataMod &dm = m_db.DataMod();
        const int own = AcquireUserSlot(dm);
        int shown = 0;
        SetExecModalScript([&](QDialog *dialog) {
            if (qobject_cast<TfrmImport *>(dialog)) {
                ++shown;
                // the lock is held while the wizard is open (a copy that looks, without being refused)
                auto other = m_db.OpenDataMod([](TDaysawayDataMod &m) { m.Options.RefuseDuringExclusiveOperation = false; });
                if (other && !ExclusiveOperationRunning(*other))
                    shown += 100;
            }
            return int(QDialog::Rejected);
        });
        {
            MessageRecorder messages;
            auto other = m_db.SecondCopy();
            QVERIFY(other);
            const int theirs = AcquireUserSlot(*other);
            QVERIFY(!RunImportCommand(dm, nullptr));
            QCOMPARE(shown, 0);
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, ExclusiveAccessError);
            QCOMPARE(messages.Last().content,
                     QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to import "
                                    "data.  Please try again later."));
            ReleaseUserSlot(*other, theirs);
        }
        MessageRecorder messages;
        QVERIFY(!RunImportCommand(dm, nullptr));
        QCOMPARE(shown, 1);
        QCOMPARE(messages.Count(), 0);
        QVERIFY(!ExclusiveOperationRunning(dm));
        ReleaseUserSlot(dm, own);
    }
};

QTEST_MAIN(TestPluginImportWizard)
#include "tst_PluginImportWizard.moc"
