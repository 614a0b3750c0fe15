// The report-options dialog driven offscreen on a small real database: each report's layout, the source
// lists by the user's rights, moving items, the date checks, the jobs it builds (the "Include All" reason
// box above all) and every report run from the dialog to the preview and to each file type.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/records/UserRights.h"
#include "reports/QMFormPreview.h"
#include "reports/Selection.h"
#include "support/ExternalTools.h"
#include "support/MessageRecorder.h"
#include "widgets/PickDate.h"
#include "widgets/SharedServices.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/QMCombo.h"
#include "TakenFixture.h"

using namespace taken;

namespace {

// Reads the texts in row order, so comparing the result with an expected list checks the order of
// the rows as well as their content. An empty list gives an empty result.
QStringList Lines(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Replaces the selection rather than adding to it, and matches by whole text. A name that is not
// in the list is passed over silently, so a misspelled one shows up later as a wrong count or a
// button that stays off. Picking two names needs a list that allows several selected rows.
void Pick(QListWidget *list, const QStringList &texts)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (texts.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
}

// The optional controls, by name, that a layout shows.
QStringList ShownOptions(const TfrmSelection &dialog)
{
    // The names come out in the order written here, and the comparison in layouts() goes position
    // by position, so the expected lists in layouts_data() must keep the same order. The casts
    // bring the different control types to the one pointer type a braced list needs.
    QStringList shown;
    // isHidden() is asked instead of isVisible() because layouts() never shows its dialog, and
    // nothing in an unshown window is visible. It reports a control's own hidden state, so a
    // control inside a hidden panel still counts as shown unless it was hidden itself.
    for (QWidget *w : {static_cast<QWidget *>(dialog.pnlSelectFrom), static_cast<QWidget *>(dialog.pnlReportType),
                       dialog.pnlDates, static_cast<QWidget *>(dialog.pnlAsOfDate), static_cast<QWidget *>(dialog.pnlEmpInfo),
                       static_cast<QWidget *>(dialog.pnlPolicy), static_cast<QWidget *>(dialog.cboReasons),
                       static_cast<QWidget *>(dialog.grpGlobals), static_cast<QWidget *>(dialog.grpWeekDays),
                       static_cast<QWidget *>(dialog.chkReasonColors), static_cast<QWidget *>(dialog.chkIncludeAll),
                       static_cast<QWidget *>(dialog.chkIncludeDeptName), static_cast<QWidget *>(dialog.chkTotals),
                       static_cast<QWidget *>(dialog.chkNewMonth), static_cast<QWidget *>(dialog.cboDeptEmps),
                       static_cast<QWidget *>(dialog.chkDeptEmp)})
        if (!w->isHidden())
            shown << w->objectName();
    return shown;
}

// The visible captions (labels, check boxes, radio buttons) that do not show whole: narrower than their
// text, reaching past their panel, or covered by a neighbour.
QStringList CutCaptions(const TfrmSelection &dialog)
{
    QStringList cut;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // isVisibleTo() answers as if the dialog were on screen and takes hidden parent panels
        // into account, so this works on a dialog that was never shown.
        if (!w->isVisibleTo(&dialog))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
            text = static_cast<QAbstractButton *>(w)->text();
        else
            continue;
        // There is always a parent here, as findChildren() returns descendants of the dialog.
        const QWidget *parent = w->parentWidget();
        bool covered = false;
        // Neighbours are the visible siblings in the same parent, whatever their type. The options
        // frame is left out because it surrounds the options and would count as covering each
        // caption inside it. The test compares rectangles, so an overlap counts even where nothing
        // would be painted over the text.
        for (const QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            covered = covered
                      || (other != w && other != dialog.bvlOptions && other->isVisibleTo(&dialog)
                          && other->geometry().intersects(w->geometry()));
        // QRect::right() is x + width - 1, which is why reaching the parent's width already means
        // cut: a caption at x 10 with width 90 has right 99, which fits a parent 100 wide but not
        // one 99 wide.
        if (w->width() < w->sizeHint().width() || w->geometry().right() >= parent->width() || covered)
            cut << text;
    }
    return cut;
}

// A user at the program's own Save dialog: picks the file type in the type box by keys, enters a name and
// presses Save, answering an overwrite question with Yes; without a name it cancels. Keeps the folder the
// dialog opened in and the questions asked.
class SaveDialogUser : public QObject {
public:
    // Create the object before the call that opens the Save dialog. That call does not return
    // until the dialog closes, and the timer fires in the event loop the dialog runs meanwhile.
    // The timer stops with the object, so its scope decides which dialogs it answers.
    SaveDialogUser(const QString &type, const QString &name) : m_type(type), m_name(name)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &SaveDialogUser::Act);
        m_timer.start();
    }
    // One entry is added for each Save dialog handled, so the size also tells how many were
    // opened. Questions likewise gets one entry for each message box answered.
    QStringList OpenedIn;
    QStringList Questions;

private:
    // Runs every 10 ms and acts on whichever modal window is on top. The message box is looked for
    // first, because an overwrite question opens while the Save dialog beneath it is still open.
    // With no modal window both casts give null and the tick does nothing.
    void Act()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Questions << box->text();
            // Whatever message box comes up is taken for the overwrite question, so it has to
            // offer a Yes button.
            box->button(QMessageBox::Yes)->click();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // The dialog stays open over several ticks, and without this check it would be recorded
        // and filled in again on each of them.
        if (!dialog || dialog == m_handled)
            return;
        m_handled = dialog;
        // The canonical path resolves symbolic links, so tests can compare it with the canonical
        // path of a temporary folder that is itself reached through a link.
        OpenedIn << QDir(dialog->directory()).canonicalPath();
        // The folder is noted before cancelling, so a user without a name can be used just to
        // learn where the dialog opens, with nothing written.
        if (m_name.isEmpty()) {
            dialog->reject();
            return;
        }
        // These are the object names inside Qt's own file dialog. A dialog without them is
        // rejected, so that the waiting call returns and the test fails on its checks instead of
        // hanging.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            dialog->reject();
            return;
        }
        // Keys are used because a combo box emits activated() for a user's choice and not for
        // setCurrentIndex(). Home starts from the first type and Down moves until the text begins
        // with the wanted type. The loop is bounded by the number of types, so an unknown type
        // ends the search at the bottom of the box.
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < types->count() && !types->currentText().startsWith(m_type); ++i)
            QTest::keyClick(types, Qt::Key_Down);
        // The name goes in after the type, so nothing the change of type does to the name box can
        // alter it.
        name->setText(m_name);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (!save) {
            dialog->reject();
            return;
        }
        // Pressed once this turn is over: an overwrite question then runs while this timer can answer it.
        QTimer::singleShot(0, save, [save] { save->click(); });
    }

    QString m_type, m_name;
    QTimer m_timer;
    // A QPointer turns null when the dialog is deleted, so a later dialog that happens to get the
    // same address is not mistaken for one already handled.
    QPointer<QFileDialog> m_handled;
};

// The type a report file holds, by its first bytes.
QString ContentType(const QString &path)
{
    // The results are spelled like the file extensions, so callers can compare them with an
    // extension directly. "txt" is what remains when no other mark is found, and an empty file
    // gives it too, so a caller that expects text must check the size as well. A file that cannot
    // be opened gives "missing".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    const QByteArray head = file.read(512);
    if (head.startsWith("%PDF"))
        return QStringLiteral("pdf");
    if (head.startsWith("{\\rtf"))
        return QStringLiteral("rtf");
    // The tag is searched for within the first 512 bytes instead of at the very start, since a
    // document type line may come before it, and in lower case because HTML tags may be written
    // either way.
    if (head.toLower().contains("<html"))
        return QStringLiteral("html");
    return QStringLiteral("txt");
}

} // namespace

// The test functions share one database, opened and filled once, and the program's global user
// settings, which init() puts back. Each function builds its own dialog, so option states and
// lists do not carry over from one to the next.
class TestSelection : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

private slots:
    // A check that fails here makes Qt Test leave out the test functions, so none of them runs on
    // a database that did not open.
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
    }
    // Qt Test calls this before each test function and again before each data row. The globals
    // outlive a test: movingItems() leaves NoPrinter on and sourcesByRights() leaves a restricted
    // user behind, and either would change what the next dialog offers.
    void init()
    {
        EnglishSettings();
        EmpDisplayMode = 1;
        UserRights = urAllEntries;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        NoPrinter = false;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    void layouts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("newPage");
        QTest::addColumn<QString>("source");
        // The distance, in unscaled pixels, of the button row from y 325. The "taken" row gives
        // 325 + 52 = 377 and "departments" gives 325 - 72 = 253, and ScaleByDPI() then turns the
        // sum into the least y allowed for the Print button.
        QTest::addColumn<int>("rowShift");
        QTest::newRow("taken") << "Daysaway"
                               << QStringList{"pnlSelectFrom", "pnlReportType", "pnlDates", "cboReasons", "chkReasonColors"}
                               << "New page for each Employee" << "Available Employees" << 52;
        QTest::newRow("calendar") << "Calendar"
                                  << QStringList{"pnlSelectFrom", "pnlDates", "grpGlobals", "grpWeekDays", "chkReasonColors",
                                                 "chkIncludeDeptName", "chkNewMonth"}
                                  << "New Calendar for each Department" << "Available Departments" << 93;
        QTest::newRow("balances") << "Balances"
                                  << QStringList{"pnlSelectFrom", "pnlAsOfDate", "cboReasons", "chkReasonColors", "chkIncludeAll",
                                                 "chkTotals"}
                                  << "New page for each Employee" << "Available Employees" << 24;
        QTest::newRow("departments") << "Department" << QStringList{"cboDeptEmps"} << "New Page for each Department"
                                     << "Available Departments" << -72;
        QTest::newRow("employees") << "EmpInfo" << QStringList{"pnlSelectFrom", "pnlEmpInfo"} << "New page for each Employee"
                                   << "Available Employees" << 0;
        QTest::newRow("policies") << "PolicyDetail" << QStringList{"pnlSelectFrom", "pnlPolicy"} << "New page for each Benefit"
                                  << "Available Benefits" << -16;
    }
    void layouts()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, shown);
        QFETCH(QString, newPage);
        QFETCH(QString, source);
        QFETCH(int, rowShift);
        TfrmSelection dialog;
        dialog.SetupForReport(key);
        QCOMPARE(ShownOptions(dialog), shown);
        QCOMPARE(dialog.chkNewPage->text(), newPage);
        QCOMPARE(dialog.lblSource->text(), source);
        QVERIFY(dialog.lstSource->count() > 0);
        QCOMPARE(dialog.lstDestination->count(), 0);
        // The button row moves by the layout's rows, and further down where the style's panels need more
        // room than drawn; it stays 12 below the options frame, and the dialog ends 33 below it.
        QVERIFY(dialog.cmdPrint->y() >= ScaleByDPI(325 + rowShift));
        // QRect::bottom() is y + height - 1, so the 1 added gives the first pixel row below the
        // frame, from which the gap of 12 is measured.
        QCOMPARE(dialog.cmdPrint->y(), dialog.bvlOptions->geometry().bottom() + 1 + ScaleByDPI(12));
        for (QPushButton *button : {dialog.cmdSaveAs, dialog.cmdPreview, dialog.cmdClose, dialog.cmdHelp})
            QCOMPARE(button->y(), dialog.cmdPrint->y());
        QCOMPARE(dialog.height(), dialog.cmdPrint->y() + ScaleByDPI(33));
        // Nothing has been moved to the destination list yet, so there is nothing to report on and
        // the three report buttons stay off. Close and Help do not depend on the lists.
        for (QPushButton *button : {dialog.cmdSaveAs, dialog.cmdPreview, dialog.cmdPrint})
            QVERIFY(!button->isEnabled());
        // This report uses the same two radio buttons for another choice: what is employees and
        // departments elsewhere is benefits and policies here.
        if (key == u"PolicyDetail") {
            QCOMPARE(dialog.btnEmps->text(), QStringLiteral("Benefits"));
            QCOMPARE(dialog.btnDepts->text(), QStringLiteral("Policies"));
            QCOMPARE(Lines(dialog.lstSource), QStringList({"Personal", "Vacation"})); // reasons with policies
        }
        if (key == u"Daysaway" || key == u"Balances") {
            QCOMPARE(dialog.cboReasons->currentText(),
                     key == u"Daysaway" ? QStringLiteral("<All Reasons>") : QStringLiteral("<Time Taken Reasons>"));
            QCOMPARE(dialog.cboReasons->count(), 4);
        }
        if (key == u"Balances")
            QCOMPARE(dialog.txtAsOfDate->Date(), Today());
        QString caption;
        int help = 0;
        // The caption and the help number come back through the arguments, and a key the function
        // does not know must make it return false. The help number may be 2110 or 2160 itself or
        // lie between them.
        QVERIFY(ReportSelectionLook(key, caption, help));
        QVERIFY(caption.endsWith(QStringLiteral("Selection")) && help >= 2110 && help <= 2160);
    }

    void captionsShowWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("departments"); // the second choice of "Select from"
        // Six reports with two choices each give twelve rows. The second row of a pair gets a
        // suffix, as in "Calendar by the second choice", so that a failure names the choice as
        // well as the report.
        for (const char *key : {"Daysaway", "Calendar", "Balances", "Department", "EmpInfo", "PolicyDetail"})
            for (const bool second : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(key), second ? " by the second choice" : "")))
                    << QString::fromLatin1(key) << second;
    }
    // Every caption a report's options show has the room of its text in the window's font, also after
    // the choice that renames "New page for each ...", and every option lies inside the options frame.
    void captionsShowWhole()
    {
        QFETCH(QString, key);
        QFETCH(bool, departments);
        TfrmSelection dialog;
        dialog.SetupForReport(key);
        // click() both checks the radio button and emits clicked(), as a user's press does, so the
        // renaming takes place before the captions are measured.
        if (departments)
            dialog.btnDepts->click();
        QCOMPARE(CutCaptions(dialog), QStringList());
        int right = 0;
        QStringList outside; // options drawn over the frame's edge or the button row
        for (const QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&dialog)) {
                // Collects the rightmost pixel of the dialog's direct children. It must stay below
                // the width, since the last pixel column of the dialog is width - 1.
                right = qMax(right, child->geometry().right());
                // Children that start above the frame's top, such as the lists, are not options
                // and are passed over. Push buttons are excluded because the button row lies below
                // the frame on purpose.
                if (child != dialog.bvlOptions && child->y() >= dialog.bvlOptions->y() && !qobject_cast<const QPushButton *>(child)
                    && !dialog.bvlOptions->geometry().contains(child->geometry()))
                    outside << child->objectName();
            }
        QVERIFY(right < dialog.width());
        // And every control of a panel inside the panel's room for them: below its title, clear of its
        // frame's line.
        for (const QGroupBox *panel : dialog.findChildren<QGroupBox *>())
            if (panel->isVisibleTo(&dialog))
                for (const QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (child->isVisibleTo(&dialog) && !panel->contentsRect().contains(child->geometry()))
                        outside << child->objectName();
        QCOMPARE(outside, QStringList());
        // The room the options take goes to the lists too: the second list ends where the widest option
        // does, and the two stay alike.
        QVERIFY(qAbs(dialog.lstDestination->geometry().right() + ScaleByDPI(8) - dialog.bvlOptions->geometry().right()) <= 1);
        QVERIFY(qAbs(dialog.lstSource->width() - dialog.lstDestination->width()) <= 1);
        // The gaps on the two sides of the button column must be equal. Both differences use
        // right(), which is one less than the true edge, so the offset cancels out and an exact
        // comparison is possible.
        QCOMPARE(dialog.IncludeBtn->x() - dialog.lstSource->geometry().right(), dialog.lstDestination->x() - dialog.IncludeBtn->geometry().right());
        if (dialog.pnlDates->isVisibleTo(&dialog)) {
            QCOMPARE(dialog.txtEndDate->x(), dialog.txtStartDate->x());
            QCOMPARE(dialog.spdEndDate->x(), dialog.spdStartDate->x());
        }
    }

    void sourcesByRights_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("rights");
        // An employee id of 0 stands for a user who is not linked to an employee, and
        // sourcesByRights() then sets the department to 0 too. Any other id puts the user in
        // Sales, whose employees in these rows are Ann and Bob but not Cid.
        QTest::addColumn<int>("empID");
        QTest::addColumn<bool>("departments");
        QTest::addColumn<QStringList>("lines");
        const int sales = Sales;
        QTest::newRow("all employees") << "Balances" << int(urAllEntriesView) << 0 << false
                                       << QStringList{"Able, Ann", "Baker, Bob", "Cole, Cid"};
        QTest::newRow("own department") << "Daysaway" << int(urDeptEntriesView) << int(Ann) << false
                                        << QStringList{"Able, Ann", "Baker, Bob"};
        QTest::newRow("no viewing right") << "Balances" << int(urViewOwnEntries) << int(Ann) << false << QStringList{};
        // The two employee report rows hold no rights at all, so the link to an employee alone
        // decides: a linked user gets the people of the own department, a user without a link gets
        // all three.
        QTest::newRow("employee report, linked user") << "EmpInfo" << 0 << int(Ann) << false
                                                      << QStringList{"Able, Ann", "Baker, Bob"};
        QTest::newRow("employee report, administrator") << "EmpInfo" << 0 << 0 << false
                                                        << QStringList{"Able, Ann", "Baker, Bob", "Cole, Cid"};
        QTest::newRow("all departments") << "Balances" << int(urEmpGroupAllView) << int(Ann) << true
                                         << QStringList{"Archive", "Sales", "Support"};
        QTest::newRow("own department only") << "Calendar" << int(urEmpGroupDeptView) << int(Ann) << true
                                             << QStringList{"Sales"};
        QTest::newRow("no departments") << "Daysaway" << int(urEditEntries) << int(Ann) << true << QStringList{};
        Q_UNUSED(sales);
    }
    void sourcesByRights()
    {
        QFETCH(QString, key);
        QFETCH(int, rights);
        QFETCH(int, empID);
        QFETCH(bool, departments);
        QFETCH(QStringList, lines);
        // The globals are set before the dialog is built, so that whatever it reads of them,
        // during setup or on the switch to departments, belongs to this row.
        UserRights = rights;
        CurrentEmpID = empID;
        CurrentDeptID = empID ? int(Sales) : 0;
        TfrmSelection dialog;
        dialog.SetupForReport(key);
        if (departments) {
            // setChecked() does not emit clicked(), so the handler that refills the list is called
            // by hand.
            dialog.btnDepts->setChecked(true);
            dialog.btnDeptsClick();
        }
        QCOMPARE(Lines(dialog.lstSource), lines);
        // Include is on exactly when the list has lines, so a user with no viewing right cannot
        // move anything.
        QCOMPARE(dialog.IncludeBtn->isEnabled(), !lines.isEmpty());
    }

    // Each button the Tab key reaches looks different with the keyboard's focus on it than as the
    // dialog's default button with the focus elsewhere: the movers between the lists and the report and
    // window buttons. (The style draws the focused and the default button alike, and in a dialog the
    // focused button is the default one.)
    void buttonsShowTheFocus()
    {
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Balances"));
        // Moving Ann across and picking her there leaves both lists filled, which turns on the
        // buttons of both directions as well as the report buttons. Tab passes over disabled
        // buttons, so one that was off could never be reached below.
        Pick(dialog.lstSource, {"Able, Ann"});
        dialog.IncludeBtnClick();
        Pick(dialog.lstDestination, {"Able, Ann"});
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus belongs to the active window. Without this wait the Tab presses might
        // find no focus widget to go to.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QList<QPushButton *> buttons{dialog.IncludeBtn, dialog.IncAllBtn, dialog.ExcludeBtn, dialog.ExAllBtn, dialog.cmdSaveAs,
                                           dialog.cmdPreview, dialog.cmdPrint, dialog.cmdClose, dialog.cmdHelp};
        for (QPushButton *button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        dialog.lstSource->setFocus(Qt::TabFocusReason);
        QStringList reached;
        QStringList unmarked;
        // The limit of 60 presses ends the loop when Tab goes round without reaching some button.
        // The count of reached buttons then fails instead of the test running forever.
        for (int press = 0; press < 60 && reached.size() < buttons.size(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
            // The cast gives null when the focus is on a list, box or other control. The list of
            // buttons holds no null, so such a stop is skipped before button is used.
            if (!buttons.contains(button) || reached.contains(button->objectName()))
                continue;
            reached << button->objectName();
            // The button is pictured twice: first with the focus, then as the default button with
            // the focus on the source list. Equal pictures mean a keyboard user could not tell the
            // two states apart.
            const QImage focused = button->grab().toImage();
            dialog.lstSource->setFocus(Qt::TabFocusReason);
            // Waits until the focus has really left, as otherwise the second picture could still
            // show the focused state and match the first.
            QTRY_VERIFY(!button->hasFocus());
            button->setDefault(true);
            if (button->grab().toImage() == focused)
                unmarked << button->objectName();
            // The focus goes back to this button so that the next Tab continues from here. Left on
            // the source list, each round would start over and reach the same first button again.
            button->setFocus(Qt::TabFocusReason);
        }
        QCOMPARE(reached.size(), buttons.size());
        QCOMPARE(unmarked.join(u','), QString());
    }

    void movingItems()
    {
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Balances"));
        Pick(dialog.lstSource, {"Able, Ann", "Cole, Cid"});
        dialog.IncludeBtnClick();
        QCOMPARE(Lines(dialog.lstDestination), QStringList({"Able, Ann", "Cole, Cid"}));
        QCOMPARE(Lines(dialog.lstSource), QStringList({"Baker, Bob"}));
        // The first picked place is picked again, clamped to the list.
        QCOMPARE(dialog.lstSource->selectedItems().size(), 1);
        QVERIFY(dialog.cmdPreview->isEnabled() && dialog.cmdSaveAs->isEnabled() && dialog.cmdPrint->isEnabled());
        // Drops act as the buttons: destination to source is Exclude.
        Pick(dialog.lstDestination, {"Cole, Cid"});
        // The list dropped on comes first and the list dragged from second.
        dialog.lstDragDrop(dialog.lstSource, dialog.lstDestination);
        QCOMPARE(Lines(dialog.lstDestination), QStringList({"Able, Ann"}));
        dialog.IncAllBtnClick();
        QCOMPARE(dialog.lstSource->count(), 0);
        QVERIFY(!dialog.IncludeBtn->isEnabled() && dialog.ExAllBtn->isEnabled());
        // The items keep their record ids.
        TReportJob job;
        // FillJob() gives back the texts and the ids as two lists that match by position. Cid was
        // included, excluded and included again by now, so his id must have travelled with the
        // item on each move.
        TIDStringList items;
        dialog.FillJob(job, items);
        QCOMPARE(items.Strings, QStringList({"Able, Ann", "Baker, Bob", "Cole, Cid"}));
        QCOMPARE(items.IDs, QList<int>({Ann, Bob, Cid}));
        // Switching to departments empties the destination list.
        dialog.btnDepts->setChecked(true);
        dialog.btnDeptsClick();
        QCOMPARE(dialog.lstDestination->count(), 0);
        QVERIFY(!dialog.cmdPreview->isEnabled());
        QVERIFY(!dialog.cboEmpType->isEnabled());

        // Without a printer only Print stays off.
        NoPrinter = true;
        // The list was empty after the switch, so this move is what turns the buttons on again,
        // and NoPrinter has to be set before it to be taken into account.
        dialog.IncAllBtnClick();
        QVERIFY(dialog.cmdPreview->isEnabled() && dialog.cmdSaveAs->isEnabled() && !dialog.cmdPrint->isEnabled());
    }

    // A drag carries the single-item cursor for one picked item and the several-items cursor for more.
    void dragCursorFollowsThePickedCount()
    {
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Balances"));
        dialog.lstSource->clearSelection();
        // With nothing picked there is no drag to start, and the function returns null, which its
        // callers have to check.
        QVERIFY(!MakeSelectionDrag(dialog.lstSource));
        const QImage single = SelectionDragCursor(1).toImage();
        const QImage several = SelectionDragCursor(3).toImage();
        // The cases below compare against these two pictures, and would prove nothing if both
        // counts gave the same cursor.
        QVERIFY(single != several);
        const QList<QPair<QStringList, QImage>> cases{{{"Baker, Bob"}, single},
                                                      {{"Able, Ann", "Cole, Cid"}, several}};
        for (const auto &[names, cursor] : cases) {
            Pick(dialog.lstSource, names);
            // The drag is never started, so Qt does not dispose of it. The unique_ptr deletes it
            // at the end of each round, before the list it came from goes.
            std::unique_ptr<QDrag> drag(MakeSelectionDrag(dialog.lstSource));
            QVERIFY(drag);
            QCOMPARE(drag->dragCursor(Qt::MoveAction).toImage(), cursor);
            QVERIFY(drag->mimeData() && !drag->mimeData()->formats().isEmpty());
        }
    }

    void includeAllLeavesAReason()
    {
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Balances"));
        // findText() gives -1 for a missing text, which would leave the box without a choice, and
        // the check on the reason id below would catch that.
        dialog.cboReasons->setCurrentIndex(dialog.cboReasons->findText(QStringLiteral("Sick")));
        TReportJob job;
        TIDStringList items;
        dialog.FillJob(job, items);
        QCOMPARE(job.ReasonID, int(Sick));

        dialog.chkIncludeAll->setChecked(true);
        dialog.chkIncludeAllClick();
        QVERIFY(!dialog.cboReasons->isEnabled());
        QCOMPARE(dialog.cboReasons->currentIndex(), -1);
        // The same job is filled again, so the 0 shows that FillJob() overwrites the earlier Sick
        // id instead of keeping it when the box has no current line.
        dialog.FillJob(job, items);
        QCOMPARE(job.ReasonID, 0);
        QVERIFY(job.IncludeAllReasons);

        // Unchecked again, the box offers its first line rather than no reason at all.
        dialog.chkIncludeAll->setChecked(false);
        dialog.chkIncludeAllClick();
        QVERIFY(dialog.cboReasons->isEnabled());
        QCOMPARE(dialog.cboReasons->currentText(), QStringLiteral("<Time Taken Reasons>"));
        dialog.FillJob(job, items);
        // The reason id is 0 both here and with "Include All" checked, so IncludeAllReasons is
        // what tells the two jobs apart. Since the job is reused, it must be written back to
        // false.
        QCOMPARE(job.ReasonID, 0);
        QVERIFY(!job.IncludeAllReasons);
    }

    void jobsFromTheOptions()
    {
        TfrmSelection taken;
        taken.SetupForReport(QStringLiteral("Daysaway"));
        taken.txtStartDate->SetDate(D(2024, 1, 1));
        taken.txtEndDate->SetDate(D(2024, 3, 31));
        taken.btnSummary->setChecked(true);
        taken.chkBalances->setChecked(true);
        taken.cboReasons->setCurrentIndex(taken.cboReasons->findText(QStringLiteral("Vacation")));
        TReportJob job;
        TIDStringList items;
        taken.FillJob(job, items);
        QCOMPARE(job.ReportKey, QStringLiteral("Daysaway"));
        // NewPage and ByEmployee were not touched above, so this also checks the defaults the
        // dialog starts with for this report.
        QVERIFY(!job.Detail && job.IncludeBalances && job.NewPage && job.ByEmployee);
        QCOMPARE(job.ReasonID, int(Vacation));
        QCOMPARE(job.EndDate, D(2024, 3, 31));

        TfrmSelection depts;
        depts.SetupForReport(QStringLiteral("Department"));
        // Choosing a kind of employee in this box does two things to the job: it asks for
        // employees to be listed under the departments, and it sets which ones, with "Former"
        // becoming filter 2.
        depts.cboDeptEmps->setCurrentIndex(depts.cboDeptEmps->findText(QStringLiteral("Former")));
        TReportJob deptJob;
        depts.FillJob(deptJob, items);
        QVERIFY(deptJob.IncludeEmployees && !deptJob.ByEmployee);
        QCOMPARE(deptJob.EmployeeFilter, 2);

        TfrmSelection policies;
        policies.SetupForReport(QStringLiteral("PolicyDetail"));
        // After the switch each line names the benefit and then its policy, and the job goes by
        // policy, so ByEmployee must be off although the first of the two radio buttons is no
        // longer about employees here.
        policies.btnDepts->setChecked(true);
        policies.btnDeptsClick();
        QCOMPARE(Lines(policies.lstSource), QStringList({"Personal - Policy 2", "Vacation - Policy 1"}));
        policies.chkAssignedEmps->setChecked(true);
        TReportJob policyJob;
        policies.FillJob(policyJob, items);
        QVERIFY(policyJob.ByPolicy && !policyJob.ByEmployee && policyJob.PrintAssignedEmployees && policyJob.PrintPolicyDetails);
        QCOMPARE(policies.chkNewPage->text(), QStringLiteral("New page for each Policy"));
    }

    void calendarButtonFillsTheBox()
    {
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Balances"));
        QString opened;
        int answer = QDialog::Accepted;
        // The script stands in for running a modal dialog: it is handed the dialog, and its return
        // value is taken as the dialog's result. It notes the date the picker opened with and then
        // puts in another one, whichever answer it is going to give.
        const ExecModalScript previous = SetExecModalScript([&](QDialog *shown) {
            auto *picker = qobject_cast<TfrmPickDate *>(shown);
            opened = picker ? picker->DateText : QString();
            if (picker)
                picker->DateText = QStringLiteral("02/29/2024");
            return answer;
        });
        dialog.txtAsOfDate->SetDate(D(2024, 1, 15));
        // The picker already holds 02/29/2024 when it is rejected, so the box keeping 01/15/2024
        // shows that the picker's date is taken over only on acceptance. The accepted round then
        // also covers a leap day.
        answer = QDialog::Rejected;
        dialog.spdDateClick(dialog.txtAsOfDate);
        QCOMPARE(opened, QStringLiteral("01/15/2024"));
        QCOMPARE(dialog.txtAsOfDate->Date(), D(2024, 1, 15));
        answer = QDialog::Accepted;
        dialog.spdDateClick(dialog.txtAsOfDate);
        SetExecModalScript(previous);
        QCOMPARE(dialog.txtAsOfDate->Date(), D(2024, 2, 29));
    }

    void dateChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no start") << "Daysaway" << "" << "01/31/2024" << "Required field" << "Please enter a Beginning On date."
                                  << "txtStartDate";
        QTest::newRow("no end") << "Calendar" << "01/01/2024" << "" << "Required field" << "Please enter an Ending On date."
                                << "txtEndDate";
        QTest::newRow("end before start") << "Daysaway" << "02/01/2024" << "01/31/2024" << "Invalid date range"
                                          << "The Ending On date cannot be before the Beginning on date." << "txtStartDate";
        QTest::newRow("no as-of date") << "Balances" << "" << "" << "Required field"
                                       << "Please enter the As Of date for calculating benefit balances." << "txtAsOfDate";
        // An empty text here means that the wording of the message is not checked, only its
        // heading and the box that gets the focus.
        QTest::newRow("unreadable end") << "Daysaway" << "01/01/2024" << "13/45/2024" << "Invalid date format" << ""
                                        << "txtEndDate";
    }
    void dateChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, instruction);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        TfrmSelection dialog;
        dialog.SetupForReport(key);
        dialog.show();
        // The texts go in raw, because SetDate() takes a date and could not express a value like
        // 13/45/2024.
        dialog.txtStartDate->setText(start);
        dialog.txtEndDate->setText(end);
        dialog.txtAsOfDate->clear();
        // With all items included, the dates are the one thing left that can stop the report.
        dialog.IncAllBtnClick();
        // Counts the modal dialogs run through the script. It has to stay 0, which shows that a
        // failed date check ends the click before any report window opens.
        int jobs = 0;
        const ExecModalScript previous = SetExecModalScript([&](QDialog *) {
            ++jobs;
            return int(QDialog::Accepted);
        });
        MessageRecorder messages;
        dialog.cmdReportClick(TReportDestination::Preview);
        // The script is put back before the first check, because a failing QCOMPARE returns from
        // the function at once, and the script holds a reference to the local counter.
        SetExecModalScript(previous);
        QCOMPARE(jobs, 0);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, instruction);
        if (!text.isEmpty())
            QCOMPARE(messages.Last().content, text);
        // A window's focusWidget() is the child that has or would get the focus, so this holds
        // even when the window is not the active one.
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
    }

    void everyReportFromTheDialog_data()
    {
        QTest::addColumn<QString>("key");
        // 0 stands for the preview, and 1 to 4 are the positions of pdf, rtf, html and txt in the
        // Save dialog's type list, counted from 1. With five reports this makes 25 rows.
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("expected");
        const struct {
            const char *key;
            const char *expected;
        } reports[] = {{"Daysaway", "Daysaway Taken"},
                       {"Balances", "Daysaway Reason Balances"},
                       {"Department", "Department Information List"},
                       {"EmpInfo", "Employee Information List"},
                       {"PolicyDetail", "Policy Detail List"}};
        for (const auto &report : reports)
            for (int filter = 0; filter <= 4; ++filter)
                QTest::addRow("%s %s", report.key, filter == 0 ? "preview" : std::array{"pdf", "rtf", "html", "txt"}[filter - 1])
                    << QString::fromLatin1(report.key) << filter << QString::fromLatin1(report.expected);
    }
    void everyReportFromTheDialog()
    {
        QFETCH(QString, key);
        QFETCH(int, filterIndex);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
        TfrmSelection dialog;
        dialog.SetupForReport(key);
        dialog.txtStartDate->SetDate(D(2024, 1, 1));
        dialog.txtEndDate->SetDate(D(2024, 12, 31));
        dialog.IncAllBtnClick();
        QStringList windows;
        // This hook, the script and the file handler below are global and refer to local variables
        // of this function, so they are taken down again before the first check that could leave
        // it early.
        TfrmDAReport::WindowCreatedHook = [&](QWidget *window) { windows << window->windowTitle(); };
        const ExecModalScript previous = SetExecModalScript([](QDialog *) { return int(QDialog::Accepted); });
        const QString path = dir.filePath(QStringLiteral("report"));
        const FileDialogHandler files = SetFileDialogHandler([&](FileDialogRequest &request) {
            // QCOMPARE and QVERIFY contain a plain return, which cannot stand in a function that
            // returns bool, so they sit in an inner lambda without a result. A failed check is
            // still recorded, and the handler goes on to give its answer.
            [&] {
                QCOMPARE(request.title, QStringLiteral("Save Report As"));
                QCOMPARE(request.defaultExt, QStringLiteral("pdf"));
                QVERIFY(!request.open && request.overwritePrompt);
            }();
            // The handler answers in place of the Save dialog, and the name it gives is used as it
            // stands: the file is later read from this very path, without an extension.
            request.filterIndex = filterIndex;
            request.fileName = path;
            return true;
        });
        MessageRecorder messages;
        dialog.cmdReportClick(filterIndex == 0 ? TReportDestination::Preview : TReportDestination::File);
        SetFileDialogHandler(files);
        SetExecModalScript(previous);
        TfrmDAReport::WindowCreatedHook = nullptr;
        TfrmDAReport::MetricsOverride.reset();
        QCOMPARE(messages.Count(), 0);
        if (filterIndex == 0) {
            QCOMPARE(windows, QStringList({"Report Status", "Report Preview"}));
            return;
        }
        QCOMPARE(windows.size(), 2); // the status and the please-wait window
        QVERIFY(QFileInfo(path).size() > 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // A PDF need not hold its text as plain bytes, so the title is looked for in the text that
        // pdftotext writes to its standard output, which "-" selects. Without that tool a PDF is
        // checked only for not being empty.
        if (filterIndex == 1 && !Tool("pdftotext").isEmpty()) {
            QProcess text;
            text.start(Tool("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
            QVERIFY(text.waitForFinished());
            const QString out = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(out.contains(expected), qPrintable(out));
            if (!Tool("pdfinfo").isEmpty()) {
                QProcess info;
                info.start(Tool("pdfinfo"), {path});
                QVERIFY(info.waitForFinished());
                // Requires a page count that starts with 1 to 9, so a PDF without pages fails.
                QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]"))));
            }
        } else if (filterIndex != 1) {
            // The other three types carry the title as readable bytes, so the file can be searched
            // directly. On failure the first 200 bytes are printed.
            QVERIFY2(data.contains(expected.toLatin1()), data.left(200).constData());
        }
    }

    // A name typed without an extension is saved under the extension of the type chosen, from the report
    // options' Save As and the preview's Save alike; a file of that name is asked about, never another.
    void savedFileTakesTheChosenType_data()
    {
        QTest::addColumn<bool>("fromPreview");
        // The beginning of the line in the type box, which SaveDialogUser matches with
        // startsWith(), so the rest of the line, such as the file pattern, does not matter here.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("existing");
        for (const bool preview : {false, true}) {
            const char *from = preview ? "preview" : "options";
            QTest::addRow("%s rtf", from) << preview << "Rich Text Format" << "rtf" << false;
            QTest::addRow("%s text", from) << preview << "Plain Text" << "txt" << false;
            QTest::addRow("%s html", from) << preview << "HTML Files" << "html" << false;
            QTest::addRow("%s pdf", from) << preview << "Adobe Acrobat" << "pdf" << false;
            QTest::addRow("%s rtf over an rtf beside a pdf", from) << preview << "Rich Text Format" << "rtf" << true;
        }
    }
    void savedFileTakesTheChosenType()
    {
        QFETCH(bool, fromPreview);
        QFETCH(QString, type);
        QFETCH(QString, extension);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("Year end"));
        const QString expected = base + QLatin1Char('.') + extension;
        // Two older files are laid out: the one to be overwritten and a PDF of the same base name.
        // As pdf is the default extension, asking about or writing the wrong file would show on
        // that PDF.
        if (existing)
            for (const QString &name : {base + QStringLiteral(".pdf"), expected}) {
                QFile old(name);
                QVERIFY(old.open(QIODevice::WriteOnly));
                old.write("older file");
            }
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Daysaway"));
        dialog.txtStartDate->SetDate(D(2024, 1, 1));
        dialog.txtEndDate->SetDate(D(2024, 12, 31));
        dialog.IncAllBtnClick();
        // No file dialog handler is set in this test, so the program's own dialog opens and this
        // user answers it. The script deals with the other modal windows, accepting each at once,
        // and on the preview first calls its Save.
        SaveDialogUser user(type, base);
        const ExecModalScript previous = SetExecModalScript([](QDialog *window) {
            if (auto *preview = qobject_cast<TQMPreviewForm *>(window))
                preview->SaveAs();
            return int(QDialog::Accepted);
        });
        MessageRecorder messages;
        dialog.cmdReportClick(fromPreview ? TReportDestination::Preview : TReportDestination::File);
        SetExecModalScript(previous);
        TfrmDAReport::MetricsOverride.reset();
        QCOMPARE(messages.Count(), 0);
        // One Save dialog is expected on either way. More than one would mean that the first
        // answer was not accepted.
        QCOMPARE(user.OpenedIn.size(), 1);
        QCOMPARE(ContentType(expected), extension);
        // The size limit rules out the 10 bytes of "older file" left in place, and also an empty
        // file, which ContentType() would report as txt.
        QVERIFY2(QFile(expected).size() > 100, qPrintable(expected));
        if (existing) {
            QCOMPARE(user.Questions.size(), 1);
            // The question has to name the file with the chosen extension, such as "Year end.rtf",
            // and not the bare name that was typed.
            QVERIFY2(user.Questions.first().contains(QFileInfo(expected).fileName()), qPrintable(user.Questions.first()));
            QFile pdf(base + QStringLiteral(".pdf"));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QCOMPARE(pdf.readAll(), QByteArray("older file"));
        } else {
            QCOMPARE(user.Questions, QStringList());
            if (extension != QLatin1String("pdf"))
                QVERIFY(!QFileInfo::exists(base + QStringLiteral(".pdf")));
        }
    }

    // The report options' Save As opens where the preview's does: the folder a report was last saved to,
    // else the user's documents; never the folder the program was started in.
    void saveAsOpensWhereTheLastReportWent()
    {
        // The program is moved to a start folder of its own, so that opening there by mistake can
        // be told from opening in the folder last saved to.
        QTemporaryDir startedIn, savedTo;
        const QString before = QDir::currentPath();
        QDir::setCurrent(startedIn.path());
        // The guards undo the changes even when a failing check returns early. They run in reverse
        // order, and this one runs before the temporary folders declared above it are deleted, so
        // the process is no longer in the start folder when it goes.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
        const auto reset = qScopeGuard([] { TfrmDAReport::MetricsOverride.reset(); });
        TfrmSelection dialog;
        dialog.SetupForReport(QStringLiteral("Daysaway"));
        dialog.txtStartDate->SetDate(D(2024, 1, 1));
        dialog.txtEndDate->SetDate(D(2024, 12, 31));
        dialog.IncAllBtnClick();
        const ExecModalScript previous = SetExecModalScript([](QDialog *window) {
            if (auto *preview = qobject_cast<TQMPreviewForm *>(window))
                preview->SaveAs();
            return int(QDialog::Accepted);
        });
        const auto restore = qScopeGuard([&] { SetExecModalScript(previous); });
        MessageRecorder messages;
        // Taken while the folder still exists, since canonicalPath() gives an empty text for a
        // missing one.
        const QString folder = QDir(savedTo.path()).canonicalPath();
        {
            // Saved from the preview into a folder of the user's choice: the next Save As opens there.
            SaveDialogUser user(QStringLiteral("Plain Text"), savedTo.filePath(QStringLiteral("first")));
            dialog.cmdReportClick(TReportDestination::Preview);
            QCOMPARE(user.OpenedIn.size(), 1);
            QVERIFY(QFileInfo::exists(savedTo.filePath(QStringLiteral("first.txt"))));
        }
        {
            // Each step has its own block so that the previous user and its timer are gone and a
            // single user answers the next dialog. The name has no folder here, so finding
            // second.txt in the saved folder confirms that the dialog really worked there.
            SaveDialogUser user(QStringLiteral("Plain Text"), QStringLiteral("second"));
            dialog.cmdReportClick(TReportDestination::File);
            QCOMPARE(user.OpenedIn, QStringList{folder});
            QVERIFY(QFileInfo::exists(savedTo.filePath(QStringLiteral("second.txt"))));
        }
        // That folder gone, the user's documents.
        QVERIFY(savedTo.remove());
        {
            // Without a name this user cancels, so the step learns the folder without writing a
            // file into the real documents folder.
            SaveDialogUser user(QStringLiteral("Plain Text"), QString());
            dialog.cmdReportClick(TReportDestination::File);
            QCOMPARE(user.OpenedIn, QStringList{QDir(GetSpecialFolder(SpecialFolderKind::Personal)).canonicalPath()});
            QVERIFY(user.OpenedIn.first() != QDir(startedIn.path()).canonicalPath());
        }
        // Neither the vanished folder nor the cancelled dialog may bring up a message.
        QCOMPARE(messages.Count(), 0);
    }
};

// Supplies main() with the QApplication that the widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSelection)
#include "tst_Selection.moc"
