/*
 * Checks what AppMessageDlg and MessageDlg give back, what becomes of the hourglass around a
 * message, and which fonts ApplyFormFonts replaces. The cursor tests put a handler in place of the
 * box, so nothing is shown and the handler sees the state at the moment of the message. The other
 * message tests open a real QMessageBox: they queue an action with OnNextBox first, because the
 * message call blocks until that action closes the box. Message handlers and the environment
 * belong to the whole process, so a test that changes one puts the old value back.
 */
#include <QtTest>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "forms/ScreenMetrics.h"
#include "windows/UiServices.h"

namespace {

// Runs `act` on the next message box once it is on screen.
void OnNextBox(std::function<void(QMessageBox *)> act)
{
    // The timer fires from the event loop the box itself runs, so callers queue the action before
    // they open the message. `act` is captured by value because this function has returned by the
    // time the timer fires.
    QTimer::singleShot(0, [act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            OnNextBox(act);   // not up yet
            return;
        }
        act(box);
    });
}

// Compares captions without the '&' that marks a shortcut key. text() returns a copy, so remove()
// leaves the button's own caption alone. The result is null if no button matches.
QAbstractButton *ButtonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text().remove(u'&') == text)
            return b;
    }
    return nullptr;
}

} // namespace

// The message boxes and the hourglass as the windows show them.
class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallUiServices(); }

    void cursorIsResetFirst()
    {
        // Set twice because Qt keeps override cursors on a stack: taking back only one would leave
        // the other showing during the message.
        SetHourglass();
        SetHourglass();
        // Starts as true, so the test also fails if the handler is never called.
        bool cursorWasSet = true;
        MessageHandler previous = SetMessageHandler([&](const MessageRequest &) {
            cursorWasSet = QGuiApplication::overrideCursor() != nullptr;
            return int(mrOk);
        });
        AppMessageDlg(QStringLiteral("x"), QString(), mtInformation, mbOK);
        // Put back before the checks, because a failed QVERIFY returns at once and the handler
        // refers to a local variable.
        SetMessageHandler(previous);
        QVERIFY(!cursorWasSet);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A scoped hourglass takes back its own hourglass only.
    void waitCursorsNest()
    {
        {
            const TWaitCursor outer;
            {
                const TWaitCursor inner;
                QVERIFY(QGuiApplication::overrideCursor());
            }
            // The end of the inner scope must leave the outer hourglass in place.
            QVERIFY(QGuiApplication::overrideCursor());
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A message inside a scoped hourglass has taken it back: leaving the scope then takes back nothing,
    // not even an hourglass set after the message for other work; Resume() puts its own back once.
    void waitCursorAfterAMessage()
    {
        MessageHandler previous = SetMessageHandler([](const MessageRequest &) { return int(mrOk); });
        {
            const TWaitCursor action;
            AppMessageDlg(QStringLiteral("x"), QString(), mtInformation, mbOK);
            SetHourglass(); // another piece of work, ended by its own ResetCursor
        }
        // The hourglass still showing is the one from SetHourglass(); the end of `action` must not
        // have removed it.
        QVERIFY(QGuiApplication::overrideCursor());
        ResetCursor();

        {
            TWaitCursor action;
            AppMessageDlg(QStringLiteral("x"), QString(), mtInformation, mbOK);
            QVERIFY(!QGuiApplication::overrideCursor());
            action.Resume();
            // The second call must add nothing. If it pushed another hourglass, the scope's end
            // would take back one and the last check would find the other.
            action.Resume();
            QVERIFY(QGuiApplication::overrideCursor());
        }
        SetMessageHandler(previous);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The real box: title, texts and the result of each kind of button.
    void defaultBox_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // Each row holds the button set, the caption to press and the expected result.
        QTest::newRow("OK") << int(mbOK) << "OK" << int(mrOk);
        QTest::newRow("Yes") << int(mbYes | mbNo | mbCancel) << "Yes" << int(mrYes);
        QTest::newRow("No") << int(mbYes | mbNo | mbCancel) << "No" << int(mrNo);
        QTest::newRow("Cancel") << int(mbYes | mbNo | mbCancel) << "Cancel" << int(mrCancel);
        QTest::newRow("Retry") << int(mbAbort | mbRetry | mbIgnore) << "Retry" << int(mrRetry);
        QTest::newRow("Abort") << int(mbAbort | mbRetry | mbIgnore) << "Abort" << int(mrAbort);
        QTest::newRow("All") << int(mbYes | mbAll) << "All" << int(mrAll);
        QTest::newRow("No to All") << int(mbNo | mbNoToAll) << "No to All" << int(mrNoToAll);
    }
    // The action fills the local variables while AppMessageDlg is blocked, so they are ready to
    // compare once it returns.
    void defaultBox()
    {
        QFETCH(int, buttons);
        QFETCH(QString, press);
        QFETCH(int, result);
        QString title, text, informative;
        int shown = 0;
        OnNextBox([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            shown = int(box->buttons().size());
            // If the button is missing the box is rejected, so the call still returns and the test
            // fails on its result instead of hanging.
            if (QAbstractButton *b = ButtonWithText(box, press))
                b->click();
            else
                box->reject();
        });
        const int got = AppMessageDlg(QStringLiteral("Delete error"), QStringLiteral("Details here."), mtWarning,
                                      buttons);
        QCOMPARE(title, QStringLiteral("Daysaway 2"));
        QCOMPARE(text, QStringLiteral("Delete error"));
        QCOMPARE(informative, QStringLiteral("Details here."));
        // Each button is one bit of the set, so the bits give the number of buttons: mbYes | mbNo
        // | mbCancel has three bits and must show three.
        QCOMPARE(shown, qPopulationCount(quint32(buttons)));
        QCOMPARE(got, result);
    }

    // Help is not an answer: the press calls the help handler with the message's context number,
    // then the question comes up again and only the second box gives the result.
    void helpButtonShowsHelpAndAsksAgain()
    {
        int helpShown = 0;
        MessageHelpHandler previous = SetMessageHelpHandler([&](int context) { helpShown = context; });
        OnNextBox([](QMessageBox *box) {
            ButtonWithText(box, QStringLiteral("Help"))->click();
            // Queued after the click, when the first box has been dealt with, so that the action
            // meets the box that asks again.
            OnNextBox([](QMessageBox *again) { ButtonWithText(again, QStringLiteral("OK"))->click(); });
        });
        const int got = AppMessageDlg(QStringLiteral("Record locked"), QString(), mtWarning, mbOK, 7100);
        SetMessageHelpHandler(previous);
        QCOMPARE(helpShown, 7100);
        QCOMPARE(got, int(mrOk));
    }

    // A message naming a file of the default data folder shows its path on one line, also for a long
    // home folder, and the box still fits the screen.
    void pathOfDataFolderFitsOneLine()
    {
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/home/margaret.fitzgerald-obrien/.local/share");
        const QString path = QStringLiteral("/home/margaret.fitzgerald-obrien/.local/share/Daysaway 2/Data/Daysaway2.db");
        int labelWidth = 0, pathWidth = 0, boxWidth = 0;
        OnNextBox([&](QMessageBox *box) {
            // This is the object name Qt gives the label of the informative text inside a
            // QMessageBox. The sizes must be read here, while the box is still open.
            const QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            labelWidth = label->width();
            // Measured in the label's own font, so the two widths can be compared: a label at
            // least this wide has no need to wrap the path.
            pathWidth = label->fontMetrics().horizontalAdvance(path);
            boxWidth = box->frameGeometry().width();
            box->accept();
        });
        AppMessageDlg(QStringLiteral("Data file error"), QStringLiteral("The data file could not be opened:\n") + path,
                      mtWarning, mbOK);
        qputenv("XDG_DATA_HOME", previous);
        // qgetenv gives an empty array for a variable that is not set, so an empty old value means
        // removing the variable again.
        if (previous.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        QVERIFY2(labelWidth >= pathWidth, qPrintable(QStringLiteral("%1 < %2").arg(labelWidth).arg(pathWidth)));
        QVERIFY(boxWidth <= QGuiApplication::primaryScreen()->availableGeometry().width());
    }

    // reject() is what the Escape key calls on a dialog. A box closed that way, with no button
    // pressed, must report mrCancel.
    void escapeWithoutCancel()
    {
        OnNextBox([](QMessageBox *box) { box->reject(); });
        const int got = MessageDlg(QStringLiteral("Proceed?"), mtConfirmation, mbYes | mbNo | mbCancel);
        QCOMPARE(got, int(mrCancel));
    }

    // The rule checked here: the fallback family becomes the system family, and size 8 becomes 9
    // while 12 stays 12. A font of another family keeps both family and size.
    void formFonts()
    {
        const QString system = SystemFontName();
        const QString fallback = FallbackFontName();
        QVERIFY(fallback == QStringLiteral("Tahoma") || fallback == QStringLiteral("Arial"));

        QWidget designed;   // a window laid out in the old small font
        designed.setFont(QFont(fallback, 8));
        // Has no font of its own, so it must follow the window's new font.
        auto *inherits = new QLabel(QStringLiteral("a"), &designed);
        auto *small = new QLabel(QStringLiteral("b"), &designed);
        small->setFont(QFont(fallback, 8));
        auto *large = new QLabel(QStringLiteral("c"), &designed);
        large->setFont(QFont(fallback, 12));
        auto *chosen = new QLabel(QStringLiteral("d"), &designed);
        chosen->setFont(QFont(QStringLiteral("Courier"), 8));
        ApplyFormFonts(&designed);
        QCOMPARE(designed.font().family(), system);
        QCOMPARE(designed.font().pointSize(), 9);
        QCOMPARE(inherits->font().family(), system);
        QCOMPARE(small->font().family(), system);
        QCOMPARE(small->font().pointSize(), 9);
        QCOMPARE(large->font().family(), system);
        QCOMPARE(large->font().pointSize(), 12);
        QCOMPARE(chosen->font().family(), QStringLiteral("Courier"));
        QCOMPARE(chosen->font().pointSize(), 8);

        QWidget modern;   // already in the system font: keeps its size
        // The upper-case name checks that the family is recognised whatever its case.
        modern.setFont(QFont(system.toUpper(), 10));
        ApplyFormFonts(&modern);
        QCOMPARE(modern.font().pointSize(), 10);
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMessageBoxes)
#include "tst_MessageBoxes.moc"
