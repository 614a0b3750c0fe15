/*
 * Checks which folder ShowDataFolder names, by storing a user value and a machine value in
 * sandboxed settings and reading the one message it produces. Each data row gives the two stored
 * values and the folder expected at the end of the text. The recorder is created before the call
 * so that it can capture the message.
 */
#include <QtTest>

#include "companions/DADataQuery/DataFolderQuery.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"

namespace {
const QString FoldersKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders");
const QString Name = QStringLiteral("DaysawayDataDir");
} // namespace

class tst_DADataQuery : public QObject {
    Q_OBJECT

private slots:
    // The folder shown is the one the administrator program reads: the user's value first, the
    // machine's when the user's gives nothing.
    void showsTheFolderTheProgramUses_data()
    {
        QTest::addColumn<QVariant>("user");    // invalid: no value
        QTest::addColumn<QVariant>("machine"); // invalid: no value
        QTest::addColumn<QString>("shown");

        const QVariant none;
        QTest::newRow("user wins") << QVariant(QStringLiteral("/srv/user/Data")) << QVariant(QStringLiteral("/srv/all/Data"))
                                   << "/srv/user/Data";
        QTest::newRow("machine only") << none << QVariant(QStringLiteral("/srv/all/Data")) << "/srv/all/Data";
        QTest::newRow("user only") << QVariant(QStringLiteral("/home/ann/Daysaway Data")) << none << "/home/ann/Daysaway Data";
        // An empty text counts as no value, so the machine's folder is shown.
        QTest::newRow("empty user value") << QVariant(QString()) << QVariant(QStringLiteral("/srv/all/Data")) << "/srv/all/Data";
        // A number under the same name is not converted to the folder \"17\"; the machine's value
        // is used.
        QTest::newRow("user value not text") << QVariant(17) << QVariant(QStringLiteral("/srv/all/Data")) << "/srv/all/Data";
        // The message still appears, with nothing after its fixed opening.
        QTest::newRow("neither") << none << none << "";
    }

    void showsTheFolderTheProgramUses()
    {
        QFETCH(QVariant, user);
        QFETCH(QVariant, machine);
        QFETCH(QString, shown);

        SettingsSandbox settings;
        // Leaving the value unwritten keeps \"no value\" distinct from the row that stores an
        // empty text.
        if (user.isValid())
            settings.SetUserValue(FoldersKey, Name, user);
        if (machine.isValid())
            settings.SetMachineValue(FoldersKey, Name, machine);

        MessageRecorder messages;
        ShowDataFolder();
        QCOMPARE(messages.Count(), 1);
        const MessageRequest request = messages.Last();
        QCOMPARE(request.kind, MessageRequest::Dialog);
        QCOMPARE(request.type, mtCustom); // no icon, the program's title as caption
        QCOMPARE(request.buttons, int(mbOK));
        QCOMPARE(request.instruction, QStringLiteral("Your Daysaway 2 data files are located in: \n\n") + shown);
    }
};

QTEST_MAIN(tst_DADataQuery)
#include "tst_DADataQuery.moc"
