/*
 * Checks how the number edit turns a value into text and text back into a value. Cases about
 * formatting alone use a bare edit that never has focus, while those about typing, refusal and
 * events use Form, a real window with a second edit to move the focus to. Entering switches the
 * text to a plain editable form, and leaving reads it, checks it and formats it again, so most
 * steps go through Enter, a change of text and Leave. The default locale is shared by all cases:
 * it is set to US English at the start, and a case that needs another one puts it back.
 */
#include <QtTest>

#include "support/MessageRecorder.h"
#include "widgets/controls/NumCtrl.h"

class TestNumEdit : public QObject {
    Q_OBJECT
private:
    // A shown window with the edit under test and a plain line edit beside it. Value and text are
    // brought into step when the focus moves, so the cases need real focus changes and not direct
    // calls.
    struct Form {
        QWidget window;
        TNumEdit *edit;
        QLineEdit *other;
        Form()
        {
            auto *layout = new QVBoxLayout(&window);
            edit = new TNumEdit(&window);
            other = new QLineEdit(&window);
            layout->addWidget(edit);
            layout->addWidget(other);
            edit->SetNumericType(ntGeneral);
            edit->Masks()->SetPositiveMask("#,##0.00");
            // The focus starts on the other edit, so the edit under test is in its display form
            // until Enter is called.
            other->setFocus();
            window.show();
            QApplication::setActiveWindow(&window);
            // Widgets get the focus only in an active window. A failure here just warns, and the
            // case then fails in Enter.
            if (!QTest::qWaitForWindowActive(&window))
                qWarning("the window did not become active");
        }
        void Enter()
        {
            edit->setFocus();
            // On failure QTRY_VERIFY returns from Enter alone: the failure is recorded, but the
            // calling case goes on.
            QTRY_VERIFY(edit->hasFocus());
        }
        void Leave()
        {
            // Does not check that the focus really left, because an edit that refuses its text
            // takes the focus back. The callers test for that themselves.
            other->setFocus();
            QCoreApplication::processEvents();
        }
    };

    // Restores the default locale when a case ends, failed or not.
    struct LocaleScope {
        // Initialised before the constructor body runs, so it still picks up the old default
        // locale.
        QLocale saved;
        explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
        ~LocaleScope() { QLocale::setDefault(saved); }
    };

private slots:
    // The cases below spell numbers the English way; the locale cases set their own.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void display_data()
    {
        QTest::addColumn<QString>("positive");
        QTest::addColumn<QString>("negative");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<bool>("rounding");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // 0.125 and 0.375 are exact in binary and so are true halves at two decimals. The even
        // last digit wins: 0.12 rather than 0.13, and 0.38 rather than 0.37.
        QTest::newRow("0.125 halves to even") << "#,##0.00" << "" << "" << true << 0.125 << "0.12";
        QTest::newRow("0.375 halves to even") << "#,##0.00" << "" << "" << true << 0.375 << "0.38";
        QTest::newRow("0.375 truncated") << "#,##0.00" << "" << "" << false << 0.375 << "0.37";
        // 0.29 * 100 gives 28.999999999999996 in a double, so plain truncation would show 0.28.
        QTest::newRow("0.29 truncated stays") << "#,##0.00" << "" << "" << false << 0.29 << "0.29";
        QTest::newRow("grouped") << "#,##0.00" << "" << "" << true << 12345.5 << "12,345.50";
        // Without a negative mask the positive one is used with a minus sign in front.
        QTest::newRow("negative with positive mask") << "#,##0.00" << "" << "" << true << -12.5 << "-12.50";
        QTest::newRow("negative mask") << "#,##0.00" << "(#,##0.00)" << "" << true << -12.5 << "(12.50)";
        QTest::newRow("zero mask") << "#,##0.00" << "" << "\"-\"" << true << 0.0 << "-";
        // The mask is chosen by the rounded number: 0.004 is 0.00 at two decimals and so counts as
        // zero.
        QTest::newRow("rounded to zero uses zero mask") << "#,##0.00" << "" << "\"none\"" << true << 0.004 << "none";
    }
    void display()
    {
        QFETCH(QString, positive);
        QFETCH(QString, negative);
        QFETCH(QString, zero);
        QFETCH(bool, rounding);
        QFETCH(double, value);
        TNumEdit edit;
        edit.SetNumericType(ntGeneral);
        edit.SetUseRounding(rounding);
        edit.Masks()->SetPositiveMask(positive);
        edit.Masks()->SetNegativeMask(negative);
        edit.Masks()->SetZeroMask(zero);
        edit.SetValue(value);
        // QTEST compares with the column of that name in the current row.
        QTEST(edit.text(), "shown");
    }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        QTest::newRow("negative decimal") << "-12.5" << -12.5;
        // The second minus and the second point are dropped while the digits around them stay, so
        // the keys leave -12.55.
        QTest::newRow("second minus and point dropped") << "-1-2.5.5" << -12.55;
        QTest::newRow("letters dropped") << "1a2b" << 12.0;
        // A minus typed after the digits still makes the number negative.
        QTest::newRow("trailing minus") << "7-" << -7.0;
        QTest::newRow("lone minus is zero") << "-" << 0.0;
        QTest::newRow("thousands separator passes") << "1,234" << 1234.0;
    }
    void typing()
    {
        QFETCH(QString, keys);
        Form form;
        // 99 is not the result of any row, so an edit that ignored the keys would fail.
        form.edit->SetValue(99);
        form.Enter();
        form.edit->selectAll();
        // Clears the selected text first, so that the keys arrive in an empty edit.
        QTest::keyClick(form.edit, Qt::Key_Backspace);
        QTest::keyClicks(form.edit, keys);
        form.Leave();
        QTEST(form.edit->Value(), "value");
        QVERIFY(!form.edit->hasFocus());
    }

    // Follows one value through both forms: -1234.5 is shown as (1,234.50) on the right, edited as
    // -1234.50 on the left without grouping, and shown in brackets again after leaving. The value
    // must not change on the way.
    void enteringStripsAndLeavingFormats()
    {
        Form form;
        form.edit->Masks()->SetNegativeMask("(#,##0.00)");
        form.edit->SetValue(-1234.5);
        QCOMPARE(form.edit->text(), QString("(1,234.50)"));
        QVERIFY(form.edit->alignment() & Qt::AlignRight);
        form.Enter();
        QCOMPARE(form.edit->text(), QString("-1234.50"));   // the sign survives a mask without "-"
        QVERIFY(form.edit->alignment() & Qt::AlignLeft);
        form.Leave();
        QCOMPARE(form.edit->Value(), -1234.5);
        QCOMPARE(form.edit->text(), QString("(1,234.50)"));
        QVERIFY(form.edit->alignment() & Qt::AlignRight);
    }

    void malformedTextIsRefused()
    {
        MessageRecorder messages;
        Form form;
        form.edit->SetValue(3);
        form.Enter();
        // setText goes past the key filter, which would have dropped the second point. This is how
        // malformed text can reach the check on leaving.
        form.edit->setText("1.2.3"); // pasted
        form.Leave();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QString("'1.2.3' is not a valid floating point value"));
        // Waits, because the focus may return only after further events. Value must still be the
        // old 3, and the corrected 4.5 must then pass without a second message.
        QTRY_VERIFY(form.edit->hasFocus());
        QCOMPARE(form.edit->Value(), 3.0);
        form.edit->setText("4.5");
        form.Leave();
        QCOMPARE(form.edit->Value(), 4.5);
        QCOMPARE(messages.Count(), 1);
    }

    void rangeCheck()
    {
        MessageRecorder messages;
        Form form;
        form.edit->SetMax(40);
        form.edit->SetMin(1);
        QCOMPARE(form.edit->Value(), 1.0);       // raised to the new minimum
        QCOMPARE(form.edit->text(), QString("1.00"));
        form.edit->SetValidate(true);
        form.Enter();
        form.edit->setText("41");
        form.Leave();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QString("Value must be between 1 and 40."));
        QCOMPARE(messages.Last().type, mtInformation);
        QTRY_VERIFY(form.edit->hasFocus());
        QCOMPARE(form.edit->Value(), 1.0);
        // The limits belong to the range: 41 was refused and left Value at 1, while 40 is
        // accepted.
        form.edit->setText("40");
        form.Leave();
        QCOMPARE(form.edit->Value(), 40.0);

        // a value set by the program outside the range is ignored
        form.edit->SetValue(50);
        QCOMPARE(form.edit->Value(), 40.0);
    }

    // Whatever the locale and type, the text the edit shows reads back as the number it stands for,
    // and entering and leaving the edit keeps the value.
    void readsBackWhatItShows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("negativeMask");
        QTest::addColumn<double>("value");
        QTest::newRow("en_US general") << "en_US" << int(ntGeneral) << "" << 1234.5;
        QTest::newRow("de_DE general") << "de_DE" << int(ntGeneral) << "" << 1234.5;
        // German swaps the roles of point and comma, and this row adds brackets in place of the
        // minus sign, so reading has to undo both.
        QTest::newRow("de_DE negative mask") << "de_DE" << int(ntGeneral) << "(#,##0.00)" << -8.25;
        QTest::newRow("fr_FR general") << "fr_FR" << int(ntGeneral) << "" << 1234567.75;
        QTest::newRow("en_US currency") << "en_US" << int(ntCurrency) << "" << 1234.5;
        QTest::newRow("en_US negative currency") << "en_US" << int(ntCurrency) << "" << -8.25;
        QTest::newRow("de_DE currency") << "de_DE" << int(ntCurrency) << "" << 1234.5;
        // The text stands for a percentage, but reading must give the fraction 0.125 and not 12.5.
        QTest::newRow("de_DE percentage") << "de_DE" << int(ntPercentage) << "" << 0.125;
    }
    void readsBackWhatItShows()
    {
        QFETCH(QString, locale);
        QFETCH(int, type);
        QFETCH(QString, negativeMask);
        QFETCH(double, value);
        // Declared before the form, so the form is destroyed while the locale of the row is still
        // set.
        LocaleScope scope{QLocale(locale)};
        Form form;
        form.edit->SetNumericType(TNumericType(type));
        form.edit->Masks()->SetNegativeMask(negativeMask);
        form.edit->SetValue(value);
        const QString shown = form.edit->text();
        double read = 0;
        QVERIFY2(form.edit->ReadText(read), qPrintable(shown));
        QCOMPARE(read, value);
        // Entering rewrites the text in its editable form, which must read as the same number.
        // Leaving without a change must bring back exactly the text shown before.
        form.Enter();
        QVERIFY2(form.edit->ReadText(read), qPrintable(form.edit->text()));
        QCOMPARE(read, value);
        form.Leave();
        QCOMPARE(form.edit->Value(), value);
        QCOMPARE(form.edit->text(), shown);
    }

    // Leaving raises the exit event before the text is read and once more when Value and the text
    // hold the new number; a refused number raises it only the first time.
    void exitEventOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("seen");
        // With 3 as the old value, the first event sees "3 12.5", the old Value beside the typed
        // text, and the second "12.5 12.50", both updated.
        QTest::newRow("accepted") << "12.5" << QStringList{"3 12.5", "12.5 12.50"};
        // An emptied edit counts as zero and is not refused.
        QTest::newRow("emptied") << "" << QStringList{"3 ", "0 0.00"};
        QTest::newRow("refused") << "1.2.3" << QStringList{"3 1.2.3"};
    }
    void exitEventOrder()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, seen);
        MessageRecorder messages;
        Form form;
        form.edit->SetValue(3);
        QStringList exits;
        // Records Value and text together at each event, so the order of the updates can be read
        // from the list.
        form.edit->OnExit = [&](TCustomNumEdit *edit) {
            exits << QString::number(edit->Value()) + ' ' + edit->text();
        };
        form.Enter();
        form.edit->setText(typed);
        form.Leave();
        QCOMPARE(exits, seen);
    }

    // Both views follow the rounding setting, with halves going to the even number: 2.5 gives 2
    // and 3.5 gives 4. A value outside the range of a view gives 0 and is not cut to the nearest
    // limit.
    void integerViews_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("rounding");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("integer");
        QTest::newRow("rounds") << 2.5 << true << 2 << 2;
        QTest::newRow("rounds up") << 3.5 << true << 4 << 4;
        QTest::newRow("truncates") << 3.9 << false << 3 << 3;
        // 32767 would fit into 16 bits, yet the small view already treats it as outside and gives
        // 0.
        QTest::newRow("16-bit edge is outside") << 32767.0 << true << 0 << 32767;
        // 3e9 lies above 2147483647, the largest 32-bit integer, so both views give 0.
        QTest::newRow("32-bit overflow") << 3e9 << true << 0 << 0;
    }
    void integerViews()
    {
        QFETCH(double, value);
        QFETCH(bool, rounding);
        TNumEdit edit;
        edit.SetUseRounding(rounding);
        edit.SetValue(value);
        QTEST(int(edit.AsSmallInt()), "small");
        QTEST(int(edit.AsInteger()), "integer");
    }
};

QTEST_MAIN(TestNumEdit)
#include "tst_NumEdit.moc"
