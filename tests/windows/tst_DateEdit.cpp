/*
 * Checks the date field by typing into it and reading back its text, its date and the errors it
 * raises. Text and date are held apart: typed text leaves the old date in place until a check
 * reads it, and a check that passes rewrites the text in the field's format. Calling ValidateDate
 * directly reports bad input by exception, whereas leaving the field by focus reports it as a
 * message and brings the focus back. Tests that depend on the current year pin today's date first.
 */
#include <QtTest>

#include "core/DateLib.h"
#include "support/MessageRecorder.h"
#include "widgets/controls/DateEdit.h"

class TestDateEdit : public QObject {
    Q_OBJECT
private slots:
    void separators_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("sep1");
        QTest::addColumn<QString>("sep2");
        QTest::newRow("us") << "mm/dd/yyyy" << "/" << "/";
        QTest::newRow("iso") << "yyyy-mm-dd" << "-" << "-";
        QTest::newRow("german") << "dd.mm.yyyy" << "." << ".";
        // Capital letters are accepted in a format, and a separator is everything between two
        // parts, here a dot and a space.
        QTest::newRow("two-char") << "DD. MM. YYYY" << ". " << ". ";
    }
    void separators()
    {
        QFETCH(QString, format);
        TDateEdit edit;
        edit.SetDateFormat(format);
        QTEST(edit.FirstSeparator(), "sep1");
        QTEST(edit.SecondSeparator(), "sep2");
    }

    void validate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("outcome");   // "ok", "invalid" or "required"
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        // Short years are read around the pinned today, 18 December 2026: 80 years back to 19 ahead.
        QTest::newRow("49 -> 1949") << "mm/dd/yyyy" << "12/5/49" << false << "ok" << QDate(1949, 12, 5)
                                    << "12/05/1949";
        QTest::newRow("45 -> 2045") << "mm/dd/yyyy" << "12/5/45" << false << "ok" << QDate(2045, 12, 5)
                                    << "12/05/2045";
        // 46 is where the century turns: 2046 would lie 20 years ahead, one more than allowed, so
        // it is read as 1946, while 45 still gives 2045.
        QTest::newRow("46 -> 1946") << "mm/dd/yyyy" << "1/2/46" << false << "ok" << QDate(1946, 1, 2)
                                    << "01/02/1946";
        QTest::newRow("30 -> 2030") << "mm/dd/yyyy" << "1/2/30" << false << "ok" << QDate(2030, 1, 2)
                                    << "01/02/2030";
        // A single digit counts as a short year too, so 7 goes through the same window and gives
        // 2007.
        QTest::newRow("one digit -> 2007") << "dd.mm.yyyy" << "1.2.7" << false << "ok" << QDate(2007, 2, 1)
                                           << "01.02.2007";
        QTest::newRow("short parts rewritten") << "mm/dd/yyyy" << "1/2/05" << false << "ok" << QDate(2005, 1, 2)
                                               << "01/02/2005";
        // 31 is no month in either position, so the entry is refused; refused text stays exactly
        // as typed, for the user to correct.
        QTest::newRow("month 31 refused") << "mm/dd/yyyy" << "31/31/2005" << false << "invalid" << QDate()
                                          << "31/31/2005";
        // Each part is in range by itself, but even in a leap year February ends on the 29th.
        QTest::newRow("30 February refused") << "mm/dd/yyyy" << "2/30/2004" << false << "invalid" << QDate()
                                             << "2/30/2004";
        QTest::newRow("no separator") << "mm/dd/yyyy" << "12052005" << false << "invalid" << QDate() << "12052005";
        QTest::newRow("year too long") << "mm/dd/yyyy" << "12/05/20051" << false << "invalid" << QDate()
                                       << "12/05/20051";
        // An empty field is a valid answer unless the field is required; then it raises an error
        // of its own type, apart from the one for unreadable dates.
        QTest::newRow("empty optional") << "mm/dd/yyyy" << "" << false << "ok" << QDate() << "";
        QTest::newRow("empty required") << "mm/dd/yyyy" << "" << true << "required" << QDate() << "";
        QTest::newRow("iso year first") << "yyyy-mm-dd" << "2004-2-29" << false << "ok" << QDate(2004, 2, 29)
                                        << "2004-02-29";
        QTest::newRow("day first") << "dd.mm.yyyy" << "5.12.49" << false << "ok" << QDate(1949, 12, 5)
                                   << "05.12.1949";
    }
    void validate()
    {
        PinToday(EncodeDate(2026, 12, 18));
        // QCOMPARE and QTEST return from the function when they fail, so a guard lifts the pin;
        // otherwise one failed row would leave the wrong day set for later tests.
        const auto unpin = qScopeGuard([] { PinToday(0); });
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(bool, required);
        QFETCH(QString, outcome);
        QFETCH(QDate, date);
        TDateEdit edit;
        edit.SetDateFormat(format);
        edit.SetRequiredField(required);
        edit.SetDate(EncodeDate(2001, 1, 1)); // a stale date must not survive
        edit.setText(typed);
        // Stays "ok" unless one of the two exceptions below replaces it, so a row that expects an
        // error also fails when nothing is thrown.
        QString result = "ok";
        QString message;
        try {
            edit.ValidateDate();
        } catch (const EInvalidDateError &e) {
            result = "invalid";
            message = e.Message();
        } catch (const ERequiredDateError &e) {
            result = "required";
            message = e.Message();
        }
        QCOMPARE(result, outcome);
        QCOMPARE(edit.Date(), FromQDate(date));
        QTEST(edit.text(), "shown");
        if (result == "required")
            QCOMPARE(message, QString("A date is required here."));
        // The message quotes the text as typed and the format in small letters. Passing both to
        // one arg call fills them in together, so a percent sign in the first cannot be taken for
        // a placeholder.
        if (result == "invalid")
            QCOMPARE(message, QString("The date you entered - %1 - is not valid.\n\n Please make sure your date is "
                                      "in the \"%2\" format.")
                                  .arg(typed, format.toLower()));
    }

    // With checking switched off, ValidateDate reports success for text that is no date and does
    // not rewrite it.
    void validateInputOff()
    {
        TDateEdit edit;
        edit.SetValidateInput(false);
        edit.setText("rubbish");
        QVERIFY(edit.ValidateDate());
        QCOMPARE(edit.text(), QString("rubbish"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters dropped") << "mm/dd/yyyy" << "1a2/b3" << "12/3";
        // The steps start from 29 February 2004, so one day forward crosses into March, and two
        // back give the 27th.
        QTest::newRow("plus steps a day") << "mm/dd/yyyy" << "+" << "03/01/2004";
        QTest::newRow("minus steps back") << "mm/dd/yyyy" << "--" << "02/27/2004";
        // In this format the minus belongs to the date, so it is typed as a character instead of
        // stepping back, and the plus after it leaves the text unchanged.
        QTest::newRow("iso minus is a separator") << "yyyy-mm-dd" << "-+" << "2004-02-29-";
    }
    void keys()
    {
        QFETCH(QString, format);
        QFETCH(QString, keys);
        TDateEdit edit;
        edit.SetDateFormat(format);
        edit.SetDate(EncodeDate(2004, 2, 29));
        // Rows that type digits begin with an empty field; rows that step need the date set above.
        if (keys.at(0).isDigit())
            edit.clear();
        // With the cursor at the end and nothing selected, a typed character is appended and does
        // not replace the date.
        edit.setCursorPosition(edit.text().size());
        edit.deselect();
        QTest::keyClicks(&edit, keys);
        QTEST(edit.text(), "shown");
    }

    // A step needs a starting day. Text that was set but not yet checked is read first, so 4 March
    // 2010 becomes the 5th; an empty field counts from today.
    void stepFromNothingStartsAtTypedDateOrToday()
    {
        TDateEdit edit;
        edit.setText("03/04/2010");
        QTest::keyClick(&edit, '+');
        QCOMPARE(edit.Date(), EncodeDate(2010, 3, 5));
        TDateEdit empty;
        QTest::keyClick(&empty, '-');
        QCOMPARE(empty.Date(), Today() - 1);
    }

    // Leaving raises the exit event before the check and once more after it passed, when Date and the
    // text hold the date read; leaving for Cancel or Help skips the check and passes.
    void leavingChecksUnlessCancelOrHelp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QStringList>("seen");   // Date and text at each exit event
        // Only one exit event is expected, since a failed check stops the leaving before the
        // second.
        QTest::newRow("bad date to another field") << "31/31/2005" << "txtOther" << true
                                                   << QStringList{"2005-01-02 31/31/2005"};
        QTest::newRow("good date to another field") << "3/4/05" << "txtOther" << false
                                                    << QStringList{"2005-01-02 3/4/05", "2005-03-04 03/04/2005"};
        // Both events show the same date and text, because nothing was read or rewritten in
        // between.
        QTest::newRow("bad date to Cancel") << "31/31/2005" << "cmdCancel" << false
                                            << QStringList{"2005-01-02 31/31/2005", "2005-01-02 31/31/2005"};
        QTest::newRow("bad date to Help") << "31/31/2005" << "cmdHelp" << false
                                          << QStringList{"2005-01-02 31/31/2005", "2005-01-02 31/31/2005"};
    }
    void leavingChecksUnlessCancelOrHelp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, target);
        QFETCH(bool, reported);
        QFETCH(QStringList, seen);
        MessageRecorder messages;
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new TDateEdit(&form);
        auto *other = new QLineEdit(&form);
        // The object names match the target column, through which the row's widget is looked up
        // below.
        other->setObjectName("txtOther");
        auto *cancel = new QPushButton("Cancel", &form);
        cancel->setObjectName("cmdCancel");
        auto *help = new QPushButton("Help", &form);
        help->setObjectName("cmdHelp");
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(cancel);
        layout->addWidget(help);
        form.show();
        // Keyboard focus needs an active window; one that is merely exposed would let the focus
        // checks below fail at random.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        edit->SetDate(EncodeDate(2005, 1, 2));
        QStringList exits;
        edit->OnExit = [&](TDateEdit *e) {
            exits << ToQDate(e->Date()).toString(Qt::ISODate) + ' ' + e->text();
        };
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->setText(typed);
        form.findChild<QWidget *>(target)->setFocus();
        // Gives events queued by the change of focus a chance to run before exits and messages are
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(exits, seen);
        QCOMPARE(messages.Count(), reported ? 1 : 0);
        if (reported) {
            QVERIFY(messages.Last().instruction.startsWith("The date you entered - 31/31/2005 - is not valid."));
            QTRY_VERIFY(edit->hasFocus());
            // The failed check clears the earlier 2 January 2005, so the field cannot pass on a
            // date that no longer matches its text.
            QCOMPARE(edit->Date(), 0);
        }
    }
};

QTEST_MAIN(TestDateEdit)
#include "tst_DateEdit.moc"
