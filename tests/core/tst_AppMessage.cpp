/*
 * Sends messages through the dialog functions and checks what reaches the handler or the boxes,
 * which answer comes back, and what a box would show. Recorders and lambdas take the place of
 * windows, so the tests need no GUI. The handler, the boxes, the busy cursor display and ScreenDPI
 * are shared by the whole process; a test that replaces one keeps the previous value and puts it
 * back. The last test covers the scaling of sizes by screen resolution.
 */
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/WaitCursor.h"
#include "support/MessageRecorder.h"


class TestAppMessage : public QObject {
    Q_OBJECT
private slots:
    void requestsCarryTheTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::newRow("task") << int(MessageRequest::Task) << "Record save error"
                              << "The following error occurred saving the preference: x" << int(mtWarning)
                              << int(mbOK);
        // ShowMessage takes nothing but the text, so the empty content, mtCustom and mbOK of this
        // row are the defaults it has to fill in itself.
        QTest::newRow("plain") << int(MessageRequest::Plain) << "Failed to Delete State Key" << ""
                               << int(mtCustom) << int(mbOK);
        QTest::newRow("dialog") << int(MessageRequest::Dialog) << "Save Changes ?" << "" << int(mtConfirmation)
                                << int(mbYes | mbNo | mbCancel);
    }
    void requestsCarryTheTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, instruction);
        QFETCH(QString, content);
        QFETCH(int, type);
        QFETCH(int, buttons);
        MessageRecorder recorder;
        switch (kind) {
        case MessageRequest::Task: AppMessageDlg(instruction, content, TMsgDlgType(type), buttons); break;
        case MessageRequest::Plain: ShowMessage(instruction); break;
        default: MessageDlg(instruction, TMsgDlgType(type), buttons); break;
        }
        // Counting first makes a message that was never sent fail here, before Last() is asked for
        // a request that does not exist.
        QCOMPARE(recorder.Count(), 1);
        const MessageRequest r = recorder.Last();
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.instruction, instruction);
        QCOMPARE(r.content, content);
        QCOMPARE(int(r.type), type);
        QCOMPARE(r.buttons, buttons);
        QVERIFY(recorder.Contains(instruction));
    }

    void helpContextAddsHelp_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("helpContext");
        QTest::addColumn<int>("expected");
        // A context above zero adds Help to the button set: 7100 turns OK into OK and Help, while
        // 0 and -1 leave the buttons as they were.
        QTest::newRow("lock conflict") << int(mbOK) << 7100 << int(mbOK | mbHelp);
        QTest::newRow("no context") << int(mbOK) << 0 << int(mbOK);
        QTest::newRow("negative context") << int(mbYes | mbNo) << -1 << int(mbYes | mbNo);
        QTest::newRow("help already there") << int(mbOK | mbHelp) << 12 << int(mbOK | mbHelp);
    }
    void helpContextAddsHelp()
    {
        QFETCH(int, buttons);
        QFETCH(int, helpContext);
        QFETCH(int, expected);
        MessageRecorder recorder;
        // Both entry points get the same input because the rule must hold for each; requests 0 and
        // 1 below follow the order of these calls.
        AppMessageDlg(QStringLiteral("i"), QString(), mtWarning, buttons, helpContext);
        MessageDlg(QStringLiteral("t"), mtWarning, buttons, helpContext);
        QCOMPARE(recorder.Requests().at(0).buttons, expected);
        QCOMPARE(recorder.Requests().at(0).helpContext, helpContext);
        QCOMPARE(recorder.Requests().at(1).buttons, expected);
    }

    // A message goes to the installed handler when there is one, else to the installed boxes; the
    // pressed button comes back to the caller unchanged, and restoring a handler restores that order.
    void handlerBeforeBoxesAndAnswerPassedBack()
    {
        QStringList boxes, handled;
        // The boxes answer mrNo and the handler mrRetry, so the returned value alone shows which
        // of the two was asked.
        const MessageHandler previousBoxes = SetMessageBoxes([&](const MessageRequest &r) {
            boxes << r.instruction;
            return int(mrNo);
        });
        // An empty handler means none is installed, so the first message has to fall through to
        // the boxes.
        const MessageHandler previousHandler = SetMessageHandler({});

        QCOMPARE(MessageDlg(QStringLiteral("to the boxes"), mtConfirmation, mbYes | mbNo), int(mrNo));
        MessageHandler empty = SetMessageHandler([&](const MessageRequest &r) {
            handled << r.instruction;
            return int(mrRetry);
        });
        QVERIFY(!empty);
        QCOMPARE(AppMessageDlg(QStringLiteral("to the handler"), QString(), mtError, mbAbort | mbRetry),
                 int(mrRetry));
        ShowMessage(QStringLiteral("plain to the handler"));
        // Setting a handler returns the one it replaces: empty the first time, our own lambda
        // here.
        const MessageHandler ours = SetMessageHandler({});
        QVERIFY(ours);
        QCOMPARE(MessageDlg(QStringLiteral("boxes again"), mtWarning, mbOK | mbCancel), int(mrNo));

        // The lambdas hold the local lists by reference, so both have to be uninstalled before
        // this function returns.
        SetMessageHandler(previousHandler);
        SetMessageBoxes(previousBoxes);
        // Comparing whole lists also shows that no message went to both places.
        QCOMPARE(boxes, QStringList({"to the boxes", "boxes again"}));
        QCOMPARE(handled, QStringList({"to the handler", "plain to the handler"}));
    }

    // What a box shows: its caption and its buttons in layout order.
    void boxesShowCaptionAndButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("shown");
        const QString title = QString::fromLatin1(ApplicationTitle);
        // Task and plain messages have the program title as caption whatever their type. A dialog
        // is named after its type, such as "Error" or "Confirm", and mtCustom falls back to the
        // title.
        QTest::newRow("task keeps its buttons") << int(MessageRequest::Task) << int(mtWarning)
                                                << int(mbYes | mbNo | mbHelp) << title << int(mbYes | mbNo | mbHelp);
        QTest::newRow("plain shows OK only") << int(MessageRequest::Plain) << int(mtCustom)
                                             << int(mbYes | mbNo) << title << int(mbOK);
        // A box without buttons could not be answered, so an empty set is shown with OK.
        QTest::newRow("no button gets OK") << int(MessageRequest::Dialog) << int(mtError) << 0
                                           << "Error" << int(mbOK);
        QTest::newRow("confirmation") << int(MessageRequest::Dialog) << int(mtConfirmation)
                                      << int(mbYes | mbNo | mbCancel) << "Confirm" << int(mbYes | mbNo | mbCancel);
        QTest::newRow("custom dialog has the title") << int(MessageRequest::Dialog) << int(mtCustom)
                                                     << int(mbOK) << title << int(mbOK);
    }
    void boxesShowCaptionAndButtons()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(int, buttons);
        QFETCH(QString, caption);
        QFETCH(int, shown);
        MessageRequest request;
        request.kind = MessageRequest::Kind(kind);
        request.type = TMsgDlgType(type);
        request.buttons = buttons;
        // Both functions work on the request alone, so the rules can be checked without opening a
        // box.
        QCOMPARE(CaptionOf(request), caption);
        QCOMPARE(ShownButtons(request), shown);
    }

    // Without windows a message goes to the error stream and takes its box's first button.
    void withoutWindowsTheFirstButtonAnswers_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << int(mbOK) << int(mrOk);
        // First means first in layout order, not in the order the flags are written: Yes stands
        // before No and Cancel, so the answer is mrYes.
        QTest::newRow("Yes No Cancel") << int(mbYes | mbNo | mbCancel) << int(mrYes);
        QTest::newRow("Abort Retry Ignore") << int(mbAbort | mbRetry | mbIgnore) << int(mrAbort);
        QTest::newRow("no button gets OK") << 0 << int(mrOk);
        // Help does not count as an answer, so a set holding nothing else is treated like an empty
        // one and gives mrOk.
        QTest::newRow("help alone gets OK") << int(mbHelp) << int(mrOk);
    }
    void withoutWindowsTheFirstButtonAnswers()
    {
        QFETCH(int, buttons);
        QFETCH(int, result);
        // No recorder is created here, because an installed handler would answer in place of the
        // fallback under test.
        QCOMPARE(AppMessageDlg(QStringLiteral("Delete error"), QStringLiteral("Details here."), mtWarning, buttons),
                 result);
    }

    // The hourglass goes before any message, however many were set.
    void cursorIsResetFirst()
    {
        int shown = 0;
        // The display is replaced by a counter: push adds one, pop takes one off and clear sets it
        // to zero.
        BusyCursorDisplay counting;
        counting.push = [&] { ++shown; };
        counting.pop = [&] { --shown; };
        counting.clear = [&] { shown = 0; };
        const BusyCursorDisplay previous = SetBusyCursorDisplay(counting);
        // Starting at -1 keeps a handler that was never called from passing as a cursor count of
        // 0.
        int shownAtMessage = -1;
        MessageHandler previousHandler = SetMessageHandler([&](const MessageRequest &) {
            shownAtMessage = shown;
            return int(mrOk);
        });
        {
            // Both cursors are still alive when the message is sent, so taking off one level would
            // leave 1; the handler must see 0. It notes the count itself, since the destructors
            // change the display later.
            const TWaitCursor outer;
            const TWaitCursor inner;
            QCOMPARE(shown, 2);
            AppMessageDlg(QStringLiteral("x"), QString(), mtInformation, mbOK);
        }
        SetMessageHandler(previousHandler);
        SetBusyCursorDisplay(previous);
        QCOMPARE(shownAtMessage, 0);
    }

    void scaling_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("scaled");
        QTest::addColumn<int>("unscaled");
        QTest::newRow("96: unchanged") << 96 << 27 << 27 << 27;
        // Scaling multiplies by dpi / 96 and unscaling divides by it, both cutting the fraction:
        // 16 * 120 / 96 is 20, and 16 * 96 / 120 is 12.8, giving 12.
        QTest::newRow("120: 16") << 120 << 16 << 20 << 12;
        QTest::newRow("120: 20") << 120 << 20 << 25 << 16;
        QTest::newRow("144: 27 truncates 40.5") << 144 << 27 << 40 << 18;
        // 61.5 becomes 61 and 27.33 becomes 27. The two are therefore not exact inverses: 41
        // scales to 61, which unscales to 40.
        QTest::newRow("144: 41") << 144 << 41 << 61 << 27;
        QTest::newRow("144: 0") << 144 << 0 << 0 << 0;
    }
    void scaling()
    {
        QFETCH(int, dpi);
        QFETCH(int, value);
        QFETCH(int, scaled);
        QFETCH(int, unscaled);
        const int saved = ScreenDPI;
        ScreenDPI = dpi;
        // Both results are taken before ScreenDPI is restored and compared afterwards, so a
        // failing comparison cannot leave a changed resolution to the next row.
        const int gotScaled = ScaleByDPI(value);
        const int gotUnscaled = UnscaleByDPI(value);
        ScreenDPI = saved;
        QCOMPARE(gotScaled, scaled);
        QCOMPARE(gotUnscaled, unscaled);
    }

};

QTEST_GUILESS_MAIN(TestAppMessage)
#include "tst_AppMessage.moc"
