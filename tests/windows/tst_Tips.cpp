// Tip of the day: the reader's place between runs, the window's buttons and switches, and the
// start-up choice between the quick-start help and the tips.
#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "core/AppGlobals.h"
#include "platform/registry/AppRegistry.h"
#include "support/SettingsSandbox.h"
#include "windows/dialogs/DayTip.h"
#include "windows/dialogs/TDayTips.h"

namespace {

// The values under test, NextTip, ShowTips and FirstTime, are written and read back under this one
// key.
const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
// Works both ways: in a data row it means that the value is not written at all, and from UserValue
// it means that none was found. This keeps "absent" apart from an empty string.
const QString Missing = QStringLiteral("<missing>");

// Opens the registry anew on every call, so it sees what is stored at that moment. The read-only
// open keeps the check from creating the key it looks for.
QString UserValue(const QString &name)
{
    AppRegistry registry;
    registry.SetRoot(AppRegistry::CurrentUser);
    if (!registry.OpenKeyReadOnly(InitKey) || !registry.ValueExists(name))
        return Missing;
    return registry.ReadString(name);
}

// The number in the text is one above the index: index 0 holds "Tip 1". Tips(0) gives an empty
// list, which WriteTips turns into an existing file without content.
QStringList Tips(int count)
{
    QStringList tips;
    for (int i = 1; i <= count; ++i)
        tips << QStringLiteral("Tip %1").arg(i);
    return tips;
}

} // namespace

// Lets the enum be used as a test data column in startupHelp_data and read back with QFETCH. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TStartupHelp)

class TestTips : public QObject {
    Q_OBJECT

private:
    QString m_previousUser;
    // The directory and the files in it go away with the test object. "absent.tip" is never
    // written, so that path always stands for a missing file.
    QTemporaryDir m_dir;

    // A tips file of its own with these lines, each ended by a line break.
    QString WriteTips(const QStringList &lines, const QByteArray &lineEnd = "\n")
    {
        // A random number in the name gives each call a file of its own, so rows do not read one
        // another's tips.
        const QString path = m_dir.filePath(QStringLiteral("DAYSAWAY%1.TIP").arg(QRandomGenerator::global()->generate()));
        QFile file(path);
        // On failure the path comes back empty, and a test that expects the tips to load then
        // fails at that check.
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        for (const QString &line : lines)
            file.write(line.toUtf8() + lineEnd);
        return path;
    }

private slots:
    void init()
    {
        m_previousUser = CurrentUserName;
        CurrentUserName = QStringLiteral("TipTester");
    }
    void cleanup()
    {
        CurrentUserName = m_previousUser;
        // The script set in windowRun refers to that function's local variables, so it must not
        // stay installed after the test, even one that ended early.
        SetExecModalScript({});
    }

    // Actions: N next, P previous. `shown` is the tip text after loading and after each action.
    void readerPlace_data()
    {
        QTest::addColumn<int>("tipCount");       // -1: no file at all
        QTest::addColumn<QString>("storedNext"); // Missing leaves the value out
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("nextAfterClose");

        // NextTip is the zero-based index of the tip for the next start. Stored 2 shows "Tip 3",
        // and closing stores the index after the one shown, 3, or 0 after the last tip.
        QTest::newRow("stored place is shown") << 5 << "2" << "" << true << QStringList{"Tip 3"} << "3";
        QTest::newRow("last tip, next start wraps to first") << 5 << "4" << "" << true << QStringList{"Tip 5"} << "0";
        // A place outside the file is dropped, not wrapped: 9 in a file of five gives "Tip 1",
        // where a remainder of 4 would have given "Tip 5".
        QTest::newRow("place beyond the file starts at first") << 5 << "9" << "" << true << QStringList{"Tip 1"} << "1";
        QTest::newRow("negative place starts at first") << 5 << "-3" << "" << true << QStringList{"Tip 1"} << "1";
        QTest::newRow("unreadable place starts at first") << 5 << "abc" << "" << true << QStringList{"Tip 1"} << "1";
        QTest::newRow("missing place starts at first") << 5 << Missing << "" << true << QStringList{"Tip 1"} << "1";
        QTest::newRow("next wraps after the last tip") << 3 << "1" << "NN" << true
                                                       << QStringList{"Tip 2", "Tip 3", "Tip 1"} << "1";
        // Going back from index 0 leads to 4 and then 3, so the last text is "Tip 4" and the
        // stored place is 4.
        QTest::newRow("previous on the first shows the last") << 5 << "0" << "PP" << true
                                                              << QStringList{"Tip 1", "Tip 5", "Tip 4"} << "4";
        QTest::newRow("single tip stays put") << 1 << "0" << "NP" << true << QStringList{"Tip 1", "Tip 1", "Tip 1"}
                                              << "0";
        // Without tips the buttons yield empty texts, and the old place 3 is replaced by 0 instead
        // of being kept.
        QTest::newRow("empty file shows nothing") << 0 << "3" << "NPN" << false << QStringList{"", "", "", ""} << "0";
        QTest::newRow("missing file") << -1 << "3" << "NP" << false << QStringList{"", "", ""} << "0";
    }

    void readerPlace()
    {
        QFETCH(int, tipCount);
        QFETCH(QString, storedNext);
        QFETCH(QString, actions);
        QFETCH(bool, loads);
        QFETCH(QStringList, shown);
        QFETCH(QString, nextAfterClose);

        SettingsSandbox settings;
        if (storedNext != Missing)
            settings.SetUserValue(InitKey, QStringLiteral("NextTip"), storedNext);
        {
            // The reader stores its place when it is destroyed, so it lives in a block of its own
            // and the registry is read only after that block.
            TTipOfDayClass reader;
            reader.FileName = tipCount < 0 ? m_dir.filePath(QStringLiteral("absent.tip")) : WriteTips(Tips(tipCount));
            QCOMPARE(reader.LoadTips(), loads);
            QStringList seen{reader.CurrentTip()};
            for (QChar action : actions)
                seen << (action == QLatin1Char('N') ? reader.NextTip() : reader.PreviousTip());
            QCOMPARE(seen, shown);
            // The index must stay usable even when nothing was loaded and next and previous were
            // still called.
            QVERIFY(reader.CurrentIndex() >= 0);
        }
        QCOMPARE(UserValue(QStringLiteral("NextTip")), nextAfterClose);
    }

    void readerWithoutFileName()
    {
        SettingsSandbox settings;
        TTipOfDayClass reader;
        QVERIFY(!reader.LoadTips());
        QCOMPARE(reader.CurrentTip(), QString());
    }

    void fileLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("tips");

        QTest::newRow("line breaks") << QByteArray("One\nTwo\n") << QStringList{"One", "Two"};
        QTest::newRow("CR LF line breaks") << QByteArray("One\r\nTwo\r\n") << QStringList{"One", "Two"};
        // A last line without a break still counts, while a break at the very end, as in the first
        // row, adds no empty tip.
        QTest::newRow("no break after the last") << QByteArray("One\nTwo") << QStringList{"One", "Two"};
        QTest::newRow("empty line is an empty tip") << QByteArray("One\n\nThree\n") << QStringList{"One", "", "Three"};
        // The file is read as UTF-8, so the two bytes of the accented letter must come out as one
        // character.
        QTest::newRow("accented text") << QByteArray("Caf\xC3\xA9 hours\n") << QStringList{QString::fromUtf8("Café hours")};
    }

    void fileLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, tips);

        SettingsSandbox settings;
        const QString path = m_dir.filePath(QStringLiteral("lines.tip"));
        QFile file(path);
        // The rows share this path, so the previous content has to be cut off, or the rest of a
        // longer file would remain.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing writes out the buffered bytes before the reader opens the same file.
        file.close();

        TTipOfDayClass reader;
        reader.FileName = path;
        QVERIFY(reader.LoadTips());
        QStringList seen{reader.CurrentTip()};
        // Nothing is stored in this sandbox, so the reader starts at the first tip, and one step
        // fewer than the tip count reaches the last without wrapping.
        for (int i = 1; i < reader.TipCount(); ++i)
            seen << reader.NextTip();
        QCOMPARE(seen, tips);
    }

    void showTipsFlag_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("fileExists");

        // The stored value runs opposite to the flag: "0" or no value means show, and any other
        // text means do not show.
        QTest::newRow("missing means show") << Missing << true << true;
        QTest::newRow("0 means show") << "0" << true << true;
        QTest::newRow("1 means do not show") << "1" << false << true;
        QTest::newRow("anything else means do not show") << "x" << false << true;
        QTest::newRow("kept when the file is missing") << "1" << false << false;
    }

    void showTipsFlag()
    {
        QFETCH(QString, stored);
        QFETCH(bool, flag);
        QFETCH(bool, fileExists);

        SettingsSandbox settings;
        if (stored != Missing)
            settings.SetUserValue(InitKey, QStringLiteral("ShowTips"), stored);
        {
            TTipOfDayClass reader;
            reader.FileName = fileExists ? WriteTips(Tips(2)) : m_dir.filePath(QStringLiteral("absent.tip"));
            // The result is not checked here because one row has no file. The flag must be read
            // from the settings even then.
            reader.LoadTips();
            QCOMPARE(reader.ShowTips, flag);
        }
        // Read after the reader is gone. It writes the flag back in plain form, so a stored "x"
        // becomes "1" and a missing value becomes "0".
        QCOMPARE(UserValue(QStringLiteral("ShowTips")), flag ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The window as the main window opens it: first activation loads, buttons move, closing stores.
    void windowRun_data()
    {
        QTest::addColumn<int>("tipCount");
        QTest::addColumn<QString>("storedNext");
        QTest::addColumn<QString>("storedShow");
        QTest::addColumn<QString>("clicks");      // N next, P previous, C toggle the check box
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QString>("nextAfterClose");
        QTest::addColumn<QString>("showAfterClose");

        const QString failed = QStringLiteral("Failed to load the tip of the day file (Daysaway.tip).");
        QTest::newRow("fifth of five, next start at first") << 5 << "4" << Missing << "" << "Tip 5" << "0" << "0";
        // The box starts ticked because "0" means show. One click unticks it, and closing stores
        // "1".
        QTest::newRow("untick show tips") << 5 << "0" << "0" << "C" << "Tip 1" << "1" << "1";
        QTest::newRow("tick show tips again") << 5 << "0" << "1" << "C" << "Tip 1" << "1" << "0";
        QTest::newRow("previous from the first") << 5 << "0" << Missing << "P" << "Tip 5" << "0" << "0";
        // From index 1 the clicks lead to 2, 3 and back to 2, which is "Tip 3", and the place
        // stored is 3.
        QTest::newRow("next then previous") << 5 << "1" << Missing << "NNP" << "Tip 3" << "3" << "0";
        QTest::newRow("missing file shows failure text") << -1 << "3" << Missing << "N" << failed << "0" << "0";
        // A failed load resets the place to 0 but must not switch the tips on again.
        QTest::newRow("missing file keeps tips switched off") << -1 << "3" << "1" << "" << failed << "0" << "1";
        QTest::newRow("empty file shows failure text") << 0 << "2" << Missing << "NP" << failed << "0" << "0";
    }

    void windowRun()
    {
        QFETCH(int, tipCount);
        QFETCH(QString, storedNext);
        QFETCH(QString, storedShow);
        QFETCH(QString, clicks);
        QFETCH(QString, finalText);
        QFETCH(QString, nextAfterClose);
        QFETCH(QString, showAfterClose);

        SettingsSandbox settings;
        settings.SetUserValue(InitKey, QStringLiteral("NextTip"), storedNext);
        if (storedShow != Missing)
            settings.SetUserValue(InitKey, QStringLiteral("ShowTips"), storedShow);
        const QString file = tipCount < 0 ? m_dir.filePath(QStringLiteral("absent.tip")) : WriteTips(Tips(tipCount));

        QString text;
        bool checkedAtStart = false;
        // The script runs in place of the modal loop and presses the window's real buttons, found
        // by object name.
        SetExecModalScript([&](QDialog *dialog) {
            auto *tip = dialog->findChild<QLabel *>(QStringLiteral("lblTip"));
            auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("chkShowTips"));
            // Has to be read before the clicks, since a C among them changes it.
            checkedAtStart = check->isChecked();
            for (QChar click : clicks) {
                if (click == QLatin1Char('C'))
                    check->click();
                else
                    dialog->findChild<QPushButton *>(click == QLatin1Char('N') ? QStringLiteral("cmdNext")
                                                                                : QStringLiteral("cmdPrevious"))
                        ->click();
            }
            text = tip->text();
            dialog->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
            return dialog->result();
        });
        TForm owner;
        ShowTipOfDay(&owner, file);

        QCOMPARE(checkedAtStart, storedShow == Missing || storedShow == QLatin1String("0"));
        QCOMPARE(text, finalText);
        // Both values are read before the deferred deletions below are carried out, so they must
        // already be stored when ShowTipOfDay returns.
        QCOMPARE(UserValue(QStringLiteral("NextTip")), nextAfterClose);
        QCOMPARE(UserValue(QStringLiteral("ShowTips")), showAfterClose);
        // No event loop runs here to carry out deleteLater, so pending deletions are delivered by
        // hand while the owner and the sandbox still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Coming back to the window must not throw away where the user got to.
    void laterActivationKeepsPlace()
    {
        SettingsSandbox settings;
        settings.SetUserValue(InitKey, QStringLiteral("NextTip"), QStringLiteral("0"));
        TfrmTips tips;
        // The file has to be known before the first activation, which is the one that loads the
        // tips.
        tips.SetTipsFile(WriteTips(Tips(4)));
        tips.RunActivate();
        tips.findChild<QPushButton *>(QStringLiteral("cmdNext"))->click();
        tips.findChild<QCheckBox *>(QStringLiteral("chkShowTips"))->click();
        // Loading again at this point would go back to "Tip 1" and tick the box, as the stored
        // values are still the old ones.
        tips.RunActivate();
        QCOMPARE(tips.findChild<QLabel *>(QStringLiteral("lblTip"))->text(), QStringLiteral("Tip 2"));
        QVERIFY(!tips.findChild<QCheckBox *>(QStringLiteral("chkShowTips"))->isChecked());
        QCOMPARE(tips.windowTitle(), QStringLiteral("Tip of the Day"));
    }

    void startupHelp_data()
    {
        QTest::addColumn<QString>("firstTime");
        QTest::addColumn<QString>("showTips");
        QTest::addColumn<TStartupHelp>("expected");

        // A missing FirstTime counts as a first run, just like "Y". The quick start then wins
        // whatever ShowTips says, and only later runs look at that value.
        QTest::newRow("first run ever") << Missing << Missing << TStartupHelp::QuickStart;
        QTest::newRow("first run marked Y, tips on") << "Y" << "0" << TStartupHelp::QuickStart;
        QTest::newRow("first run with tips off") << "Y" << "1" << TStartupHelp::QuickStart;
        QTest::newRow("later run, tips missing") << "N" << Missing << TStartupHelp::TipOfDay;
        QTest::newRow("later run, tips on") << "N" << "0" << TStartupHelp::TipOfDay;
        QTest::newRow("later run, tips off") << "N" << "1" << TStartupHelp::None;
    }

    void startupHelp()
    {
        QFETCH(QString, firstTime);
        QFETCH(QString, showTips);
        QFETCH(TStartupHelp, expected);

        SettingsSandbox settings;
        if (firstTime != Missing)
            settings.SetUserValue(InitKey, QStringLiteral("FirstTime"), firstTime);
        if (showTips != Missing)
            settings.SetUserValue(InitKey, QStringLiteral("ShowTips"), showTips);

        QCOMPARE(DecideStartupHelp(), expected);
        // The decision itself writes "N", whatever it returned, so the second call below sees a
        // later run.
        QCOMPARE(UserValue(QStringLiteral("FirstTime")), QStringLiteral("N"));
        // The quick start comes once: the next start goes on to the tips (or nothing).
        QVERIFY(DecideStartupHelp() != TStartupHelp::QuickStart);
    }

    // The tips file shipped beside the program: every line a tip the reader can show.
    void shippedTipsFile()
    {
        SettingsSandbox settings;
        // TEST_DATA_DIR is a string literal given at compile time and is joined to the rest by the
        // compiler, so the path does not depend on the working directory.
        const QString path = QStringLiteral(TEST_DATA_DIR "/../../resources/tips/DAYSAWAY.TIP");
        TTipOfDayClass reader;
        reader.FileName = path;
        QVERIFY2(reader.LoadTips(), qPrintable(path));
        QVERIFY(reader.TipCount() >= 20);
        for (int i = 0; i < reader.TipCount(); ++i) {
            // Stepping first and reading afterwards still covers the whole file: as many steps as
            // there are tips lead from the second tip round to the first.
            const QString tip = reader.NextTip();
            QVERIFY2(!tip.trimmed().isEmpty(), "an empty line shows an empty tip");
            // A carriage return left at the end of a tip would mean that CR LF line breaks were
            // not fully removed.
            QVERIFY(!tip.contains(QLatin1Char('\r')));
        }
    }
};

QTEST_MAIN(TestTips)
#include "tst_Tips.moc"
