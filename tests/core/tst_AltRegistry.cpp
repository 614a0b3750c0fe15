/*
 * Writes list column widths and plain strings to the registry and reads them back, including the
 * cases where nothing usable is there. Both tests create a SettingsSandbox before touching a key,
 * and use it to plant a number where text is expected.
 */
#include <QtTest>

#include "core/settings/AltRegistry.h"
#include "support/SettingsSandbox.h"

namespace {
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
const QString StateKey = ProgramKey + QStringLiteral("\\State");
}

class TestAltRegistry : public QObject {
    Q_OBJECT
private slots:
    void columnWidthsRoundTrip()
    {
        SettingsSandbox sandbox;
        WriteColumnWidths(ProgramKey, "ReasonList", {140, 80, 60});
        AppRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(StateKey));
        // The widths are stored as one comma-joined text, named after the list plus "Settings".
        // They lie under the State subkey, so the check opens StateKey although the helper was
        // given ProgramKey.
        QCOMPARE(reg.ReadString("ReasonListSettings"), QString("140,80,60"));
        QCOMPARE(ReadColumnWidths(ProgramKey, "ReasonList", 3), (QList<int>{140, 80, 60}));
        QCOMPARE(ReadColumnWidths(ProgramKey, "ReasonList", 4), QList<int>());  // fewer than asked for
        QCOMPARE(ReadColumnWidths(ProgramKey, "Missing", 1), QList<int>());
        // The planted name is the one the helper looks up for "Number", so the empty list comes
        // from the value's type and not from a missing value.
        sandbox.SetUserValue(StateKey, "NumberSettings", 7);
        QCOMPARE(ReadColumnWidths(ProgramKey, "Number", 1), QList<int>());     // not a text
    }

    void accessor()
    {
        SettingsSandbox sandbox;
        TAltRegistry reg;
        QCOMPARE(reg.RootKey(), AppRegistry::CurrentUser);
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString("x", "y")); // no key open
        QVERIFY(reg.OpenKey(StateKey, true));
        reg.WriteString("BalancesSettings", "1,2");
        reg.WriteString("Empty", "");
        QCOMPARE(reg.ReadString("BalancesSettings"), QString("1,2"));
        QCOMPARE(reg.ReadString("Missing"), QString());
        // A missing name reads as an empty text without an exception, so the size of -1 is what
        // shows that the value does not exist.
        QCOMPARE(reg.GetDataSize("Missing"), -1);
        QVERIFY(reg.GetDataSize("BalancesSettings") > 0);
        sandbox.SetUserValue(StateKey, "Number", 7);
        try {
            reg.ReadString("Number");
            QFAIL("a number read as text");
        } catch (const ERegistryException &e) {
            QCOMPARE(e.Message(), QString("Invalid data type for 'Number'"));
        }
        reg.CloseKey();
        QVERIFY(reg.OpenKeyReadOnly(StateKey));
        QCOMPARE(reg.ReadString("BalancesSettings"), QString("1,2"));
    }
};

QTEST_GUILESS_MAIN(TestAltRegistry)
#include "tst_AltRegistry.moc"
