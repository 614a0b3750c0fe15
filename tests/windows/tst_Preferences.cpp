// The preferences dialog: pages by the user's rights, the rights words of the access groups, the
// default amount and its spinner, the benefit-year texts, typed values, and settings that are saved and
// come back the next time.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>

#include "core/AppGlobals.h"
#include "core/settings/AppSettings.h"
#include "core/settings/TPrefer.h"
#include "core/records/UserRights.h"
#include "platform/db/Query.h"
#include "platform/registry/AppRegistry.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "widgets/controls/FlatImage.h"
#include "widgets/controls/NumCtrl.h"
#include "windows/main/Main.h"
#include "windows/prefs/PreferenceValues.h"
#include "windows/prefs/Preferences.h"

namespace {

const QString User = QStringLiteral("PrefsUser");

// The program's defaults.
constexpr int Admin = urAdministratorDefault;
constexpr int Manager = 23;
constexpr int Employee = 3;

TPreferenceValues Defaults()
{
    TPreferenceValues values;
    values.HourFormat = QStringLiteral("#,##0.0");
    values.UserDay = 1;
    values.UserMonth = 1;
    values.ToolBar = 3;
    values.ShowButtonBorder = false;
    values.EmpDisplay = 0;
    values.RecordTime = false;
    values.DefaultHours = 8;
    values.AdminSecLevel = Admin;
    values.ManagerSecLevel = Manager;
    values.EmpSecLevel = Employee;
    values.EmpDaysPast = 0;
    return values;
}

QString Describe(const TPreferenceValues &v)
{
    return QStringLiteral("%1 day %2 month %3 toolbar %4 border %5 emp %6 days %7 amount %8 words %9/%10/%11 past %12")
        .arg(v.HourFormat)
        .arg(v.UserDay)
        .arg(v.UserMonth)
        .arg(v.ToolBar)
        .arg(v.ShowButtonBorder)
        .arg(v.EmpDisplay)
        .arg(v.RecordTime)
        .arg(double(v.DefaultHours))
        .arg(v.AdminSecLevel)
        .arg(v.ManagerSecLevel)
        .arg(v.EmpSecLevel)
        .arg(v.EmpDaysPast);
}

// A dialog on the given values, activated as showing it would.
std::unique_ptr<TfrmPreferences> OpenDialog(const TPreferenceValues &values)
{
    auto dialog = std::make_unique<TfrmPreferences>();
    PutPreferenceValues(*dialog, values);
    dialog->RunActivate();
    return dialog;
}

template <typename T>
T *Child(QObject *parent, const QString &name)
{
    T *child = parent->findChild<T *>(name);
    if (!child)
        qWarning("no control %s", qPrintable(name));
    return child;
}

QCheckBox *Box(TfrmPreferences &dialog, const QString &name)
{
    return Child<QCheckBox>(&dialog, name);
}

// Clicks a button of a page the way a user does: with its page in front.
void Click(TfrmPreferences &dialog, const QString &name)
{
    auto *button = Child<QAbstractButton>(&dialog, name);
    for (QWidget *w = button; w; w = w->parentWidget())
        if (w->objectName().startsWith(QLatin1String("Panel")))
            dialog.ShowPage(dialog.PageButton(w->objectName().mid(5).toInt()));
    button->click();
}

void Press(TfrmPreferences &dialog, const QString &button)
{
    Child<QPushButton>(&dialog, button)->click();
}

// Steps the amount spinner as a click on its arrows does.
void StepAmount(TfrmPreferences &dialog, int steps)
{
    Child<QSpinBox>(&dialog, QStringLiteral("spnHours"))->stepBy(steps);
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;
    DefaultPrinterLookup m_previousLookup;
    HelpContextHandler m_previousHelp;
    QList<int> m_helpContexts;

    QString Row(const QString &key)
    {
        db::Query query(m_db.DataMod().DaysawayDB);
        query.AddLine(QStringLiteral("SELECT PreferValue FROM Prefer WHERE PreferID = :K"));
        query.SetParam(QStringLiteral("K"), key);
        query.Open();
        return query.IsEmpty() ? QStringLiteral("<absent>") : query.AsString(QStringLiteral("PreferValue"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.Open());
        CurrentUserName = User;
        m_previousLookup = SetDefaultPrinterLookup([] { return std::optional<QString>(); });
        m_previousHelp = SetHelpContextHandler([this](int context) { m_helpContexts << context; });
    }
    void cleanupTestCase()
    {
        SetDefaultPrinterLookup(m_previousLookup);
        SetHelpContextHandler(m_previousHelp);
    }
    void init()
    {
        // Month names and amounts are spelt the English way; the locale case sets its own.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetRunPreferences(Defaults());
        UserRights = Admin;
        m_helpContexts.clear();
        ExecSql(m_db.DataMod().DaysawayDB, QStringLiteral("DELETE FROM Prefer"));
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        registry.DeleteKey(QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization"));
        GlobalPreferenceList().ClearItems();
    }
    void cleanup()
    {
        SetExecModalScript({});
        QLocale::setDefault(QLocale::system());
    }

    // The tool bar's page button shows one of the program's tool-bar pictures, not the style's window
    // menu picture (the toolkit's logo under some styles).
    void toolBarPageShowsTheProgramsPicture()
    {
        auto dialog = OpenDialog(Defaults());
        TFlatImage *button = dialog->PageButton(1);
        QVERIFY(button);
        const QImage shown = button->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, QPixmap(QStringLiteral(":/Glyphpack8/List24.png")).toImage().convertToFormat(QImage::Format_ARGB32));
    }

    // Every page by the keyboard alone: Alt and the caption's underlined letter, Ctrl+Tab and Ctrl+PgDn on,
    // Ctrl+Shift+Tab and Ctrl+PgUp back round the end, Up and Down on the page buttons (the column does
    // not scroll instead); a page opened by key has the focus in its first field, and Enter saves, also
    // on a page button.
    void everyPageByKeyboard()
    {
        auto dialog = OpenDialog(Defaults());
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        auto *pages = dialog->findChild<QStackedWidget *>();
        const auto shown = [&] {
            const QWidget *page = pages->currentWidget();
            return page->isVisible() ? page->objectName() : QString();
        };
        const auto focusOn = [&] {
            QWidget *focus = QApplication::focusWidget();
            for (QWidget *w = focus; w; w = w->parentWidget())
                if (w->objectName().startsWith(QLatin1String("Panel")) || w->objectName().startsWith(u'P'))
                    return w->objectName();
            return QString();
        };
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char *page;
        } steps[] = {
            {Qt::Key_H, Qt::AltModifier, "Panel2"},           {Qt::Key_Tab, Qt::ControlModifier, "Panel3"},
            {Qt::Key_PageDown, Qt::ControlModifier, "Panel4"}, {Qt::Key_A, Qt::AltModifier, "Panel6"},
            {Qt::Key_Tab, Qt::ControlModifier, "Panel1"},     {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Panel6"},
            {Qt::Key_PageUp, Qt::ControlModifier, "Panel5"},  {Qt::Key_E, Qt::AltModifier, "Panel4"},
            {Qt::Key_D, Qt::AltModifier, "Panel3"},           {Qt::Key_T, Qt::AltModifier, "Panel1"},
            {Qt::Key_U, Qt::AltModifier, "Panel5"},
        };
        for (const auto &step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
            QCOMPARE(shown(), QString::fromLatin1(step.page));
            QCOMPARE(focusOn(), QString::fromLatin1(step.page));
        }
        // the user year's month, reached by Tab from where the page put the focus and chosen by key
        for (int tabs = 0; tabs < 4 && !qobject_cast<QComboBox *>(QApplication::focusWidget()); ++tabs) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focusOn(), QStringLiteral("Panel5"));
        }
        auto *month = qobject_cast<QComboBox *>(QApplication::focusWidget());
        QVERIFY(month);
        QTest::keyClick(month, Qt::Key_Down);
        QCOMPARE(dialog->UserMonth(), 2);

        // the page buttons: Up and Down open the page above and below and keep the focus on the buttons
        auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("ScrollBox"));
        dialog->PageButton(5)->setFocus(Qt::TabFocusReason);
        for (const auto &[key, page] : {std::pair{Qt::Key_Down, 6}, {Qt::Key_Down, 6}, {Qt::Key_Up, 5}, {Qt::Key_Up, 4}}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(dialog->CurrentPage(), page);
            QCOMPARE(shown(), QStringLiteral("Panel%1").arg(page));
            QCOMPARE(QApplication::focusWidget(), dialog->PageButton(page));
        }
        QTest::keyClick(dialog.get(), Qt::Key_T, Qt::AltModifier);
        dialog->PageButton(1)->setFocus(Qt::TabFocusReason);
        const int scrolled = scroll->verticalScrollBar()->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
        QCOMPARE(dialog->CurrentPage(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(TakePreferenceValues(*dialog).UserMonth, 2);
    }

    // The page column by keys: the page opened by Alt hands the keys to its checked choice (Hour Display,
    // so Space keeps the precision) or its first field that takes typing (User Year, whose benefit-year
    // texts are read-only); the column marks the page shown; Tab never stops on the column's scroll
    // area; a focused page button's frame stands out from the column's colour.
    void pageColumnByKeys()
    {
        auto dialog = OpenDialog(Defaults()); // tenths
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
        QCOMPARE(focusName(), QStringLiteral("btnTenths"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(dialog->HourFormat(), QStringLiteral("#,##0.0"));
        for (int page = 1; page <= dialog->PageCount(); ++page)
            QCOMPARE(dialog->PageButton(page)->Current(), page == 2);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QCOMPARE(focusName(), QStringLiteral("cboMonth"));
        QVERIFY(dialog->PageButton(5)->Current());
        QVERIFY(!dialog->PageButton(2)->Current());

        auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("ScrollBox"));
        for (int tabs = 0; tabs < 30; ++tabs) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *stop = QApplication::focusWidget();
            QVERIFY(stop);
            QVERIFY2(stop != scroll && stop->isVisible(), qPrintable(stop->objectName()));
        }

        // The frame: dots along its top edge of the colour farthest from the column's.
        TFlatImage *button = dialog->PageButton(3);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const QImage shown = button->grab().toImage();
        const QColor column = button->parentWidget()->palette().color(QPalette::Highlight);
        int marked = 0;
        for (int x = 4; x < shown.width() - 4; ++x)
            marked += qAbs(QColor(shown.pixel(x, 3)).lightnessF() - column.lightnessF()) >= 0.45 ? 1 : 0;
        QVERIFY2(marked >= (shown.width() - 8) / 4, qPrintable(QString::number(marked)));
    }

    // How many pages a user is offered, by the rights word against the groups' words, and whether the
    // user may switch between hours and days.
    void pagesByRights_data()
    {
        QTest::addColumn<int>("userRights");
        QTest::addColumn<int>("adminRights");
        QTest::addColumn<int>("managerRights");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("unitChoice");
        QTest::newRow("administrator") << Admin << Admin << Manager << 6 << true;
        QTest::newRow("manager") << Manager << Admin << Manager << 4 << false;
        QTest::newRow("manager word equal to the administrators'") << Admin << Admin << Admin << 6 << true;
        QTest::newRow("employee who edits own entries") << Employee << Admin << Manager << 3 << false;
        QTest::newRow("employee who only views") << 1 << Admin << Manager << 2 << false;
        QTest::newRow("administrators' word changed since sign-in") << Admin << 4095 << Manager << 3 << false;
        QTest::newRow("word above the administrators' (signed)") << 4095 << Admin << Manager << 3 << true;
    }
    void pagesByRights()
    {
        QFETCH(int, userRights);
        QFETCH(int, adminRights);
        QFETCH(int, managerRights);
        QFETCH(int, pages);
        QFETCH(bool, unitChoice);
        UserRights = userRights;
        TPreferenceValues values = Defaults();
        values.AdminSecLevel = adminRights;
        values.ManagerSecLevel = managerRights;
        SetRunPreferences(values);
        auto dialog = OpenDialog(values);

        QCOMPARE(dialog->PageCount(), pages);
        for (int page = 1; page <= 6; ++page)
            QCOMPARE(dialog->PageButton(page) != nullptr, page <= pages);
        QCOMPARE(dialog->CurrentPage(), 1);
        QCOMPARE(dialog->TitleText(), QStringLiteral(" Tool Bar"));
        QCOMPARE(Child<QRadioButton>(dialog.get(), QStringLiteral("btnDays"))->isEnabledTo(Child<QWidget>(dialog.get(), QStringLiteral("Panel3"))), unitChoice);

        dialog->ShowPage(dialog->PageButton(pages));
        QCOMPARE(dialog->CurrentPage(), pages);
        QVERIFY(Child<QWidget>(dialog.get(), QStringLiteral("Panel%1").arg(pages))->isEnabled());
        QVERIFY(!Child<QWidget>(dialog.get(), QStringLiteral("Panel1"))->isEnabled());
        QCOMPARE(dialog->HelpContext(), pages == 6 ? 1240 : 1220);
    }

    // A word shown in the group's boxes, changed by the user's clicks, and built back. Clicks: "+n" / "-n"
    // ticks / unticks level n, "view" and "edit" choose View Only or Add, Edit and Delete, "dept" and
    // "all" the employees' view.
    void rightsWords_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<int>("built");
        QTest::addColumn<QStringList>("ticked"); // levels ticked after showing the word

        const QStringList adminAll{"2", "3", "4", "5", "6", "7", "8", "9", "10"};
        QTest::newRow("administrators' default") << "A" << Admin << "" << Admin << adminAll;
        QTest::newRow("administrators view only")
            << "A" << Admin << "view" << 1 + 2 + 2048 + 4096 + 1024 + 1008 << adminAll;
        QTest::newRow("administrators' view-only word")
            << "A" << 1 + 2 + 2048 + 4096 + 1024 + 16 << "" << 1 + 2 + 2048 + 4096 + 1024 + 16
            << QStringList{"2", "3", "4", "5"};
        QTest::newRow("administrators without everyone's entries")
            << "A" << Admin << "-4" << 1024 + 1008 << adminAll;
        QTest::newRow("administrators' word with users only") << "A" << 1024 << "" << 1024 << QStringList{};
        QTest::newRow("managers' default") << "M" << Manager << "" << Manager << QStringList{"2", "3", "5"};
        QTest::newRow("managers with everyone's entries, editing")
            << "M" << Manager << "+4 +6" << 1 + 2 + 4 + 8 + 16 + 32 << QStringList{"2", "3", "5"};
        QTest::newRow("managers with everyone's entries, view only")
            << "M" << Manager << "+4 view" << 1 + 2 + 2048 + 4096 + 16 << QStringList{"2", "3", "5"};
        QTest::newRow("managers' department view-only word")
            << "M" << 1 + 2 + 2048 + 64 << "" << 1 + 2 + 2048 + 64 << QStringList{"2", "3", "7"};
        QTest::newRow("managers' all view-only word back to editing")
            << "M" << 1 + 2 + 2048 + 4096 << "edit" << 1 + 2 + 4 + 8 << QStringList{"2", "3", "4"};
        QTest::newRow("employees' default") << "E" << Employee << "" << Employee << QStringList{"1", "2"};
        QTest::newRow("employees viewing everyone") << "E" << Employee << "+3" << 1 + 2 + 16384 << QStringList{"1", "2"};
        QTest::newRow("employees viewing their department")
            << "E" << Employee << "+3 dept" << 1 + 2 + 8192 << QStringList{"1", "2"};
        QTest::newRow("employees' department word") << "E" << 1 + 2 + 8192 << "" << 1 + 2 + 8192 << QStringList{"1", "2", "3"};
        QTest::newRow("employees' everyone word, view own only")
            << "E" << 1 + 16384 << "" << 1 + 16384 << QStringList{"1", "3"};
        QTest::newRow("employees stop viewing others") << "E" << 1 + 2 + 16384 << "-3" << 1 + 2 << QStringList{"1", "2", "3"};
        // Bits without a box for the group are dropped.
        QTest::newRow("employees' word with managing bits") << "E" << 3 + 16 + 512 << "" << 3 << QStringList{"1", "2"};
    }
    void rightsWords()
    {
        QFETCH(QString, group);
        QFETCH(int, word);
        QFETCH(QString, clicks);
        QFETCH(int, built);
        QFETCH(QStringList, ticked);
        auto dialog = OpenDialog(Defaults());
        const QChar g = group.at(0);
        dialog->ShowRights(g, word);

        QStringList shown;
        for (int level = 1; level <= 10; ++level)
            if (QCheckBox *box = dialog->findChild<QCheckBox *>(QStringLiteral("chk%1Level%2").arg(g).arg(level)))
                if (box->isChecked())
                    shown << QString::number(level);
        QCOMPARE(shown, ticked);

        for (const QString &click : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (click == QLatin1String("view") || click == QLatin1String("edit"))
                Click(*dialog, QStringLiteral("btn%1%2").arg(g).arg(click == QLatin1String("view") ? "ViewOnly" : "AddEdit"));
            else if (click == QLatin1String("dept") || click == QLatin1String("all"))
                Click(*dialog, click == QLatin1String("dept") ? QStringLiteral("btnEViewDept") : QStringLiteral("btnEViewAll"));
            else
                Box(*dialog, QStringLiteral("chk%1Level%2").arg(g).arg(click.mid(1)))->setChecked(click.startsWith(QLatin1Char('+')));
        }
        const int result = dialog->BuildRights(g) + (g == QLatin1Char('A') ? 1024 : 0);
        QCOMPARE(result, built);

        // What was built shows the same boxes again and builds the same word.
        dialog->ShowRights(g, result);
        QCOMPARE(dialog->BuildRights(g) + (g == QLatin1Char('A') ? 1024 : 0), built);
    }

    // Leaving a group's tab keeps its word; coming back shows the boxes as they were left, and closing
    // the dialog keeps the word of the tab in front.
    void groupTabsKeepTheirWords()
    {
        auto dialog = OpenDialog(Defaults());
        dialog->ShowPage(dialog->PageButton(6));
        auto *tabs = Child<QTabBar>(dialog.get(), QStringLiteral("TabEmpType"));
        tabs->setCurrentIndex(1);
        QCOMPARE(dialog->HelpContext(), 1242);
        QCOMPARE(Child<QLabel>(dialog.get(), QStringLiteral("lblSecurity"))->text(), QStringLiteral(" Managers can "));
        Box(*dialog, QStringLiteral("chkMLevel4"))->setChecked(true);
        Click(*dialog, QStringLiteral("btnMViewOnly"));
        tabs->setCurrentIndex(2);
        QCOMPARE(dialog->HelpContext(), 1244);
        QCOMPARE(dialog->ManagerSecLevel(), 1 + 2 + 2048 + 4096 + 16);
        Box(*dialog, QStringLiteral("chkELevel3"))->setChecked(true);
        tabs->setCurrentIndex(1);
        QVERIFY(Box(*dialog, QStringLiteral("chkMLevel4"))->isChecked());
        QVERIFY(Child<QRadioButton>(dialog.get(), QStringLiteral("btnMViewOnly"))->isChecked());
        QCOMPARE(dialog->EmpSecLevel(), 1 + 2 + 16384);

        Press(*dialog, QStringLiteral("cmdHelp"));
        QCOMPARE(m_helpContexts, QList<int>{1242});
        Box(*dialog, QStringLiteral("chkMLevel6"))->setChecked(true);
        Press(*dialog, QStringLiteral("cmdCancel"));
        QCOMPARE(dialog->ManagerSecLevel(), 1 + 2 + 2048 + 4096 + 16 + 32);
        QCOMPARE(dialog->AdminSecLevel(), Admin);
    }

    // Users without the access page change no group's word, whatever the administrators' word holds.
    void wordsUntouchedWithoutAccessPage()
    {
        UserRights = Manager;
        TPreferenceValues values = Defaults();
        values.AdminSecLevel = 2046; // no box gives this word back unchanged
        SetRunPreferences(values);
        auto dialog = OpenDialog(values);
        QCOMPARE(dialog->PageCount(), 4);
        Press(*dialog, QStringLiteral("cmdSave"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->AdminSecLevel(), 2046);
        QCOMPARE(dialog->ManagerSecLevel(), Manager);
        QCOMPARE(dialog->EmpSecLevel(), Employee);
    }

    // The spinner's position is the amount in hundredths, rounded: an amount that a single-precision
    // number holds a hair below its hundredths must not lose one at the first click.
    void amountSpinner_data()
    {
        QTest::addColumn<bool>("days");
        QTest::addColumn<float>("amount");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("afterUp");
        QTest::addColumn<QString>("afterDown"); // one step up, then two down
        QTest::newRow("8.3 hours") << false << 8.3f << 830 << "8.30" << "8.35" << "8.25";
        QTest::newRow("0.29 hours") << false << 0.29f << 29 << "0.29" << "0.34" << "0.24";
        QTest::newRow("7.45 hours") << false << 7.45f << 745 << "7.45" << "7.50" << "7.40";
        QTest::newRow("whole hours") << false << 8.0f << 800 << "8.00" << "8.05" << "7.95";
        QTest::newRow("0.7 days") << true << 0.7f << 70 << "0.70" << "0.75" << "0.65";
        QTest::newRow("a whole day is the most") << true << 1.0f << 100 << "1.00" << "1.00" << "0.90";
        QTest::newRow("24 hours is the most") << false << 24.0f << 2400 << "24.00" << "24.00" << "23.90";
        QTest::newRow("nothing") << false << 0.0f << 0 << "0.00" << "0.05" << "0.00";
    }
    void amountSpinner()
    {
        QFETCH(bool, days);
        QFETCH(float, amount);
        QFETCH(int, position);
        QFETCH(QString, shown);
        QFETCH(QString, afterUp);
        QFETCH(QString, afterDown);
        TPreferenceValues values = Defaults();
        values.RecordTime = days;
        values.DefaultHours = amount;
        auto dialog = OpenDialog(values);
        auto *box = Child<QLineEdit>(dialog.get(), QStringLiteral("txtDefaultHours"));
        QCOMPARE(Child<QSpinBox>(dialog.get(), QStringLiteral("spnHours"))->value(), position);
        QCOMPARE(box->text(), shown);
        QCOMPARE(dialog->DefaultHours(), amount);
        StepAmount(*dialog, 1);
        QCOMPARE(box->text(), afterUp);
        StepAmount(*dialog, -1);
        StepAmount(*dialog, -1);
        QCOMPARE(box->text(), afterDown);
    }

    // Each unit shows the amount last shown for it; nothing is converted between hours and days.
    void unitSwitchKeepsEachAmount()
    {
        TPreferenceValues values = Defaults();
        values.DefaultHours = 8.3f;
        auto dialog = OpenDialog(values);
        auto *box = Child<QLineEdit>(dialog.get(), QStringLiteral("txtDefaultHours"));
        Click(*dialog, QStringLiteral("btnDays"));
        QCOMPARE(box->text(), QStringLiteral("1.00"));
        QCOMPARE(Child<QLabel>(dialog.get(), QStringLiteral("lblDefault"))->text(), QStringLiteral("Default Days per daysaway entry:"));
        QCOMPARE(Child<QLabel>(dialog.get(), QStringLiteral("lblDisplay"))->text(), QStringLiteral("Display days in"));
        StepAmount(*dialog, -10);
        QCOMPARE(box->text(), QStringLiteral("0.50"));
        Click(*dialog, QStringLiteral("btnHours"));
        QCOMPARE(box->text(), QStringLiteral("8.30"));
        // The position follows the text shown: one click from 8.30 gives 8.35.
        QCOMPARE(Child<QSpinBox>(dialog.get(), QStringLiteral("spnHours"))->maximum(), 2400);
        StepAmount(*dialog, 1);
        QCOMPARE(box->text(), QStringLiteral("8.35"));
        Click(*dialog, QStringLiteral("btnDays"));
        QCOMPARE(box->text(), QStringLiteral("0.50"));
        QCOMPARE(Child<QSpinBox>(dialog.get(), QStringLiteral("spnHours"))->value(), 50);
        QVERIFY(dialog->RecordTime());
        QCOMPARE(dialog->DefaultHours(), 0.5f);
    }

    // The benefit year's first and last day as the month and day are picked.
    void userYear_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("pickedMonth"); // 0: none picked
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("dayAfter");
        QTest::newRow("March 1") << 3 << 1 << 0 << "March 1" << "February 28" << 1;
        QTest::newRow("April 15") << 4 << 15 << 0 << "April 15" << "April 14" << 15;
        QTest::newRow("January 1") << 1 << 1 << 0 << "January 1" << "December 31" << 1;
        QTest::newRow("May 1 ends on April 30") << 5 << 1 << 0 << "May 1" << "April 30" << 1;
        QTest::newRow("February lowers day 30") << 1 << 30 << 2 << "February 28" << "February 27" << 28;
        QTest::newRow("June lowers day 31") << 7 << 31 << 6 << "June 30" << "June 29" << 30;
        QTest::newRow("August keeps day 31") << 7 << 31 << 8 << "August 31" << "August 30" << 31;
    }
    void userYear()
    {
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, pickedMonth);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, dayAfter);
        TPreferenceValues values = Defaults();
        values.UserMonth = month;
        values.UserDay = day;
        auto dialog = OpenDialog(values);
        if (pickedMonth) {
            auto *months = Child<QComboBox>(dialog.get(), QStringLiteral("cboMonth"));
            months->setCurrentIndex(pickedMonth - 1);
            emit months->activated(pickedMonth - 1);
        }
        QCOMPARE(Child<QLineEdit>(dialog.get(), QStringLiteral("txtStartYear"))->text(), from);
        QCOMPARE(Child<QLineEdit>(dialog.get(), QStringLiteral("txtEndYear"))->text(), to);
        QCOMPARE(dialog->UserDay(), dayAfter);
        QCOMPARE(dialog->UserMonth(), pickedMonth ? pickedMonth : month);
    }

    // A days limit typed that cannot be taken is named, the dialog stays open with every other change
    // kept, and the corrected number is taken.
    void badDaysLimitKeepsTheDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "ten";
        QTest::newRow("above the limit") << "1001";
        QTest::newRow("negative") << "-1";
        QTest::newRow("fraction") << "2.5";
    }
    void badDaysLimitKeepsTheDialog()
    {
        QFETCH(QString, typed);
        MessageRecorder messages;
        auto dialog = OpenDialog(Defaults());
        Click(*dialog, QStringLiteral("btnWhole"));
        dialog->ShowPage(dialog->PageButton(6));
        Child<QTabBar>(dialog.get(), QStringLiteral("TabEmpType"))->setCurrentIndex(2);
        Box(*dialog, QStringLiteral("chkELevel3"))->setChecked(true);
        auto *days = Child<TNumEdit>(dialog.get(), QStringLiteral("txtPastDays"));
        QVERIFY(days->isEnabled());
        days->setText(typed);
        dialog->ShowPage(dialog->PageButton(1));

        // Saved from another page: the page with the number comes to the front.
        Press(*dialog, QStringLiteral("cmdSave"));
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(dialog->CurrentPage(), 6);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Invalid number of days"));
        QVERIFY(messages.Last().content.contains(typed));
        QCOMPARE(dialog->HourFormat(), QStringLiteral("#,##0"));
        QVERIFY(Box(*dialog, QStringLiteral("chkELevel3"))->isChecked());
        QCOMPARE(days->text(), typed);

        days->setText(QStringLiteral("12"));
        Press(*dialog, QStringLiteral("cmdSave"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->EmpDaysPast(), 12);
        QCOMPARE(dialog->EmpSecLevel(), 1 + 2 + 16384);
        QCOMPARE(messages.Count(), 1);
    }

    // Unticking the employees' own-entry editing sets their limit to 0 and locks the box.
    void daysLimitFollowsEditingRight()
    {
        TPreferenceValues values = Defaults();
        values.EmpDaysPast = 30;
        auto dialog = OpenDialog(values);
        dialog->ShowPage(dialog->PageButton(6));
        Child<QTabBar>(dialog.get(), QStringLiteral("TabEmpType"))->setCurrentIndex(2);
        QCOMPARE(dialog->EmpDaysPast(), 30);
        Child<QSpinBox>(dialog.get(), QStringLiteral("spnDaysPast"))->stepBy(2);
        QCOMPARE(dialog->EmpDaysPast(), 32);
        Box(*dialog, QStringLiteral("chkELevel2"))->setChecked(false);
        QCOMPARE(dialog->EmpDaysPast(), 0);
        QVERIFY(!Child<TNumEdit>(dialog.get(), QStringLiteral("txtPastDays"))->isEnabled());
        Press(*dialog, QStringLiteral("cmdSave"));
        QCOMPARE(dialog->EmpSecLevel(), 1);
    }

    // Every property the dialog is given comes back unchanged when nothing is touched.
    void propertiesComeBackUnchanged_data()
    {
        QTest::addColumn<int>("variant");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("values %1").arg(i))) << i;
    }
    void propertiesComeBackUnchanged()
    {
        QFETCH(int, variant);
        TPreferenceValues values = Defaults();
        const char *formats[] = {"#,##0", "#,##0.0", "#,##0.00", "#,##0.00"};
        values.HourFormat = QLatin1String(formats[variant]);
        values.ToolBar = variant;
        values.ShowButtonBorder = variant % 2;
        values.EmpDisplay = variant % 3;
        values.RecordTime = variant == 2;
        values.DefaultHours = variant == 2 ? 0.75f : 6.5f + variant;
        values.UserMonth = 3 + variant;
        values.UserDay = 10 + variant;
        values.EmpDaysPast = variant * 7;
        SetRunPreferences(values);
        auto dialog = OpenDialog(values);
        Press(*dialog, QStringLiteral("cmdSave"));
        QCOMPARE(Describe(TakePreferenceValues(*dialog)), Describe(values));
    }

    // Saved from the dialog under a German locale, read back as the next start reads them, and shown
    // again with decimal commas.
    void valuesSurviveReopen()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        LoadSettings();
        QCOMPARE(Describe(CurrentPreferenceValues()), Describe(Defaults()));

        SetExecModalScript([](QDialog *shown) {
            auto *dialog = qobject_cast<TfrmPreferences *>(shown);
            auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtDefaultHours"));
            if (box->text() != QStringLiteral("8,00"))
                return int(QDialog::Rejected);
            dialog->findChild<QSpinBox *>(QStringLiteral("spnHours"))->stepBy(-3);
            Click(*dialog, QStringLiteral("btnHundredths"));
            Click(*dialog, QStringLiteral("btnFormerEmployees"));
            auto *months = dialog->findChild<QComboBox *>(QStringLiteral("cboMonth"));
            months->setCurrentIndex(3);
            emit months->activated(3);
            dialog->findChild<QSpinBox *>(QStringLiteral("spnStartDay"))->setValue(15);
            auto *text = dialog->findChild<QComboBox *>(QStringLiteral("cboTextOption"));
            text->setCurrentIndex(1);
            emit text->activated(1);
            Click(*dialog, QStringLiteral("chkFlat"));
            dialog->ShowPage(dialog->PageButton(6));
            dialog->findChild<QTabBar *>(QStringLiteral("TabEmpType"))->setCurrentIndex(1);
            dialog->findChild<QCheckBox *>(QStringLiteral("chkMLevel10"))->setChecked(true);
            dialog->findChild<QTabBar *>(QStringLiteral("TabEmpType"))->setCurrentIndex(2);
            dialog->findChild<QSpinBox *>(QStringLiteral("spnDaysPast"))->stepBy(14);
            dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
            return dialog->result();
        });
        TForm owner;
        const TPreferencesOutcome outcome = EditPreferences(&owner);
        QVERIFY(outcome.Accepted);
        QVERIFY(outcome.Saved);
        TPreferenceValues expected = Defaults();
        expected.DefaultHours = 7.85f;
        expected.HourFormat = QStringLiteral("#,##0.00");
        expected.EmpDisplay = 2;
        expected.UserMonth = 4;
        expected.UserDay = 15;
        expected.ToolBar = 2;
        expected.ShowButtonBorder = true;
        expected.ManagerSecLevel = Manager + 512;
        expected.EmpDaysPast = 14;
        QCOMPARE(Describe(outcome.After), Describe(expected));
        QCOMPARE(Row(QStringLiteral("ManagerSecLevel")), QStringLiteral("535"));
        QCOMPARE(Row(QStringLiteral("EmpDaysPast")), QStringLiteral("14"));
        QCOMPARE(Row(QStringLiteral("UserMonth")), QStringLiteral("4"));
        QCOMPARE(Row(QStringLiteral("AdminSecLevel")), QStringLiteral("2047"));

        // The next start: nothing of the run is left but what was saved.
        SetRunPreferences(Defaults());
        GlobalPreferenceList().ClearItems();
        LoadSettings();
        QCOMPARE(Describe(CurrentPreferenceValues()), Describe(expected));
        auto dialog = OpenDialog(CurrentPreferenceValues());
        QCOMPARE(Child<QLineEdit>(dialog.get(), QStringLiteral("txtDefaultHours"))->text(), QStringLiteral("7,85"));
        QCOMPARE(Child<QLabel>(dialog.get(), QStringLiteral("lblDisplayValue"))->text(), QStringLiteral("8,69"));
        QCOMPARE(dialog->DefaultHours(), 7.85f);
    }

    // Another copy holding one of the shared preferences: nothing shared is written, the lock message
    // comes after the transaction has ended, and the run keeps the new values.
    void sharedPreferenceHeldElsewhere()
    {
        LoadSettings();
        QVERIFY(SaveSettings());
        ExecSql(m_db.DataMod().DaysawayDB,
                QStringLiteral("UPDATE Prefer SET LockedBy = 'OtherUser' WHERE PreferID = 'EmpSecLevel'"));
        MessageRecorder messages;
        messages.WatchTransaction(m_db.DataMod().DaysawayDB);
        TPreferenceValues values = Defaults();
        values.UserMonth = 7;
        values.ManagerSecLevel = Manager + 32;
        QVERIFY(!SavePreferenceValues(values));
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.ShownInTransaction().isEmpty());
        QCOMPARE(Row(QStringLiteral("UserMonth")), QStringLiteral("1"));
        QCOMPARE(Row(QStringLiteral("ManagerSecLevel")), QStringLiteral("23"));
        QCOMPARE(UserYearMonth, 7);
        db::Query held(m_db.DataMod().DaysawayDB);
        held.AddLine(QStringLiteral("SELECT COUNT(*) AS N FROM Prefer WHERE LockedBy = :U"));
        held.SetParam(QStringLiteral("U"), User);
        held.Open();
        QCOMPARE(held.AsInteger(QStringLiteral("N")), 0);
    }

    // Cancel leaves the run's settings and the stored ones alone.
    void cancelChangesNothing()
    {
        LoadSettings();
        QVERIFY(SaveSettings());
        SetExecModalScript([](QDialog *shown) {
            Click(*qobject_cast<TfrmPreferences *>(shown), QStringLiteral("btnWhole"));
            shown->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
            return shown->result();
        });
        TForm owner;
        const TPreferencesOutcome outcome = EditPreferences(&owner);
        QVERIFY(!outcome.Accepted);
        QCOMPARE(HourDisplayFormat, QStringLiteral("#,##0.0"));
        QCOMPARE(Describe(outcome.After), Describe(outcome.Before));
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_Preferences.moc"
