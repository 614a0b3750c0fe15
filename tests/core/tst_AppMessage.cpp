#include <QtTest>
#include <QMessageBox>
#include <QPushButton>
#include <QLabel>

#include "core/AppMessage.h"
#include "core/Globals.h"
#include "support/MessageRecorder.h"

namespace {

// Runs `act` on the next message box once it is on screen.
void OnNextBox(std::function<void(QMessageBox *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            OnNextBox(act);   // not up yet
            return;
        }
        act(box);
    });
}

QAbstractButton *ButtonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text().remove(u'&') == text)
            return b;
    }
    return nullptr;
}

} // namespace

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
        AppMessageDlg(QStringLiteral("i"), QString(), mtWarning, buttons, helpContext);
        MessageDlg(QStringLiteral("t"), mtWarning, buttons, helpContext);
        QCOMPARE(recorder.Requests().at(0).buttons, expected);
        QCOMPARE(recorder.Requests().at(0).helpContext, helpContext);
        QCOMPARE(recorder.Requests().at(1).buttons, expected);
    }

    void recorderScriptsAnswers()
    {
        MessageRecorder recorder;
        recorder.Answer({mrNo, mrCancel});
        QCOMPARE(MessageDlg(QStringLiteral("Save Changes ?"), mtConfirmation, mbYes | mbNo | mbCancel), int(mrNo));
        QCOMPARE(MessageDlg(QStringLiteral("Save Changes ?"), mtConfirmation, mbYes | mbNo | mbCancel),
                 int(mrCancel));
        // Queue used up: the defaults.
        QCOMPARE(MessageDlg(QStringLiteral("Save Changes ?"), mtConfirmation, mbYes | mbNo | mbCancel), int(mrYes));
        QCOMPARE(AppMessageDlg(QStringLiteral("x"), QString(), mtError, mbOK | mbCancel), int(mrOk));
        QCOMPARE(AppMessageDlg(QStringLiteral("x"), QString(), mtError, mbNo | mbCancel), int(mrCancel));
        QCOMPARE(recorder.Count(), 5);
        QCOMPARE(recorder.PendingAnswers(), 0);
    }

    void recordersNestAndRestore()
    {
        MessageRecorder outer;
        {
            MessageRecorder inner;
            ShowMessage(QStringLiteral("inner"));
            QCOMPARE(inner.Count(), 1);
        }
        ShowMessage(QStringLiteral("outer"));
        QCOMPARE(outer.Count(), 1);
        QCOMPARE(outer.Last().instruction, QStringLiteral("outer"));
    }

    void cursorIsResetFirst()
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        bool cursorWasSet = true;
        MessageHandler previous = SetMessageHandler([&](const MessageRequest &) {
            cursorWasSet = QGuiApplication::overrideCursor() != nullptr;
            return int(mrOk);
        });
        AppMessageDlg(QStringLiteral("x"), QString(), mtInformation, mbOK);
        SetMessageHandler(previous);
        QVERIFY(!cursorWasSet);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The real box: title, texts and the result of each kind of button.
    void defaultBox_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << int(mbOK) << "OK" << int(mrOk);
        QTest::newRow("Yes") << int(mbYes | mbNo | mbCancel) << "Yes" << int(mrYes);
        QTest::newRow("No") << int(mbYes | mbNo | mbCancel) << "No" << int(mrNo);
        QTest::newRow("Cancel") << int(mbYes | mbNo | mbCancel) << "Cancel" << int(mrCancel);
        QTest::newRow("Retry") << int(mbAbort | mbRetry | mbIgnore) << "Retry" << int(mrRetry);
        QTest::newRow("Abort") << int(mbAbort | mbRetry | mbIgnore) << "Abort" << int(mrAbort);
        QTest::newRow("All") << int(mbYes | mbAll) << "All" << int(mrAll);
        QTest::newRow("No to All") << int(mbNo | mbNoToAll) << "No to All" << int(mrNoToAll);
    }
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
        QCOMPARE(shown, qPopulationCount(quint32(buttons)));
        QCOMPARE(got, result);
    }

    void helpButtonShowsHelpAndAsksAgain()
    {
        int helpShown = 0;
        MessageHelpHandler previous = SetMessageHelpHandler([&](int context) { helpShown = context; });
        OnNextBox([](QMessageBox *box) {
            ButtonWithText(box, QStringLiteral("Help"))->click();
            OnNextBox([](QMessageBox *again) { ButtonWithText(again, QStringLiteral("OK"))->click(); });
        });
        const int got = AppMessageDlg(QStringLiteral("Record locked"), QString(), mtWarning, mbOK, 7100);
        SetMessageHelpHandler(previous);
        QCOMPARE(helpShown, 7100);
        QCOMPARE(got, int(mrOk));
    }

    void escapeWithoutCancel()
    {
        OnNextBox([](QMessageBox *box) { box->reject(); });
        const int got = MessageDlg(QStringLiteral("Proceed?"), mtConfirmation, mbYes | mbNo | mbCancel);
        QCOMPARE(got, int(mrCancel));
    }

    void scaling_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("scaled");
        QTest::addColumn<int>("unscaled");
        QTest::newRow("96: unchanged") << 96 << 27 << 27 << 27;
        QTest::newRow("120: 16") << 120 << 16 << 20 << 12;
        QTest::newRow("120: 20") << 120 << 20 << 25 << 16;
        QTest::newRow("144: 27 truncates 40.5") << 144 << 27 << 40 << 18;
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
        const int gotScaled = ScaleByDPI(value);
        const int gotUnscaled = UnscaleByDPI(value);
        ScreenDPI = saved;
        QCOMPARE(gotScaled, scaled);
        QCOMPARE(gotUnscaled, unscaled);
    }

    void formFonts()
    {
        const QString system = SystemFontName();
        const QString fallback = FallbackFontName();
        QVERIFY(fallback == QStringLiteral("Tahoma") || fallback == QStringLiteral("Arial"));

        QWidget designed;   // a window laid out in the old small font
        designed.setFont(QFont(fallback, 8));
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
        modern.setFont(QFont(system.toUpper(), 10));
        ApplyFormFonts(&modern);
        QCOMPARE(modern.font().pointSize(), 10);
    }
};

QTEST_MAIN(TestAppMessage)
#include "tst_AppMessage.moc"
