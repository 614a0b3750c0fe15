// The benefit-policy wizard: the band arithmetic of the rules page, the open end that drops later bands
// from the policy in memory and from the table only when Finish saves (and only for the lock holder),
// Cancel leaving the stored policy whole, the checks of the policy page, a new policy's empty reason, and
// a summary whose headings and cells show whole in the user's number format.
#include <QtTest>
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "core/AppGlobals.h"
#include "core/records/TBenefit.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SettingsSandbox.h"
#include "support/TextRecorder.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/records/BenefitWizard.h"

namespace {

const QString User = QStringLiteral("PolicyUser");

template <typename T> T *Child(QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// One band as typed on the rules page.
struct Typed {
    QString upTo;
    bool months = false;
    QString hours = QStringLiteral("40");
    bool forPeriod = false;
    QString carryOver;
    QString maximum; // empty: no balance maximum
};

} // namespace

class TestBenefitWizard : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    void Type(TfrmBenefitWizard &wizard, const Typed &band)
    {
        Child<TNumEdit>(wizard, "txtEnd")->setText(band.upTo);
        Child<QRadioButton>(wizard, band.months ? "btnEndMonths" : "btnEndYears")->setChecked(true);
        Child<TNumEdit>(wizard, "txtHours")->setText(band.hours);
        Child<QRadioButton>(wizard, band.forPeriod ? "btnPeriodHours" : "btnYearHours")->setChecked(true);
        if (!band.carryOver.isEmpty())
            Child<TNumEdit>(wizard, "txtCarryOver")->setText(band.carryOver);
        if (!band.maximum.isEmpty()) {
            auto *max = Child<QCheckBox>(wizard, "chkMax");
            if (!max->isChecked())
                max->click();
            Child<TNumEdit>(wizard, "txtMaxHours")->setText(band.maximum);
        }
        wizard.cmdNextClick();
    }
    // A wizard on the rules page of the policy (which the caller locked), at its first band.
    void ToRules(TfrmBenefitWizard &wizard, TBenefitRecClass &policy)
    {
        wizard.SetPolicy(&policy);
        if (wizard.PageIndex() == 0)
            wizard.cmdNextClick();
        QCOMPARE(wizard.PageIndex(), 1);
        wizard.cmdNextClick();
        QCOMPARE(wizard.PageIndex(), 2);
    }
    // The stored policy 5 of reason 1 with three bands: to 1 year, to 5 years, open.
    void StorePolicyWithThreeBands()
    {
        m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, RateIncrease, "
                                 "DefaultPolicy) VALUES (5, 1, 'Standard', 'C', 'Y', 'E', 1)"));
        const QList<QList<int>> bands{{0, 12, 40}, {12, 60, 80}, {60, 960, 120}};
        for (const QList<int> &b : bands)
            m_db.Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, DisplayStartPeriod, EndMonths, DisplayEndPeriod, "
                                     "EarnedHours, DisplayEarnedHours, DisplayEarnedPeriod, CarryOverHours, MaximumHours) "
                                     "VALUES (5, :S, 'Y', :E, 'Y', :H, :H, 'Y', 0, 0)"),
                      {{"S", b[0]}, {"E", b[1]}, {"H", b[2]}});
    }
    int StoredBands() { return m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = 5")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        UserRights = urAdministratorDefault;
        RecordInDays = false;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_db.DeleteRows({"Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit"});
        m_db.EmptyStoreTables();
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (1, 'Vacation', 1, 1)"));
    }
    void cleanup() { QGuiApplication::restoreOverrideCursor(); }

    void bandArithmetic_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("after24");     // a first band up to 2 years comes before
        QTest::addColumn<QString>("upTo");
        QTest::addColumn<bool>("months");
        QTest::addColumn<bool>("forPeriod");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("endMonths");
        QTest::addColumn<double>("earned");
        QTest::newRow("40 for 5 years") << "en_US" << false << "5" << false << true << "" << 2 << 60 << 8.0;
        QTest::newRow("40 a year") << "en_US" << false << "5" << false << false << "" << 2 << 60 << 40.0;
        QTest::newRow("80 years opens") << "en_US" << false << "80" << false << false << "" << 3 << 960 << 40.0;
        QTest::newRow("79 years") << "en_US" << false << "79" << false << false << "" << 2 << 948 << 40.0;
        QTest::newRow("960 months opens") << "en_US" << false << "960" << true << false << "" << 3 << 960 << 40.0;
        QTest::newRow("959 months") << "en_US" << false << "959" << true << true << "" << 2 << 959 << 40.0 * 12 / 959;
        QTest::newRow("1,000 years") << "en_US" << false << "1,000" << false << false << "" << 3 << 960 << 40.0;
        QTest::newRow("1.000 years, German") << "de_DE" << false << "1.000" << false << false << "" << 3 << 960 << 40.0;
        QTest::newRow("2 years from 24 months") << "en_US" << true << "2" << false << false << "Period range error" << 2 << 24 << 40.0;
        QTest::newRow("36 months from 24") << "en_US" << true << "36" << true << true << "" << 2 << 36 << 40.0;
    }
    // What the rules page makes of the typed band: the band's end and earned hours, whether the summary
    // follows (an open end) or the next band, and the range error of an end not past the start.
    void bandArithmetic()
    {
        QFETCH(QString, locale);
        QFETCH(bool, after24);
        QFETCH(QString, upTo);
        QFETCH(bool, months);
        QFETCH(bool, forPeriod);
        QFETCH(QString, message);
        QFETCH(int, page);
        QFETCH(int, endMonths);
        QFETCH(double, earned);
        QLocale::setDefault(QLocale(locale));
        TBenefitRecClass policy;
        policy.SetReasonID(1);
        policy.SetPolicyName(QStringLiteral("Accrual"));
        QVERIFY(policy.Lock(User));
        TfrmBenefitWizard wizard;
        ToRules(wizard, policy);
        int index = 0;
        if (after24) {
            Type(wizard, {QStringLiteral("2")});
            index = 1;
            QCOMPARE(policy.Bands(1)->StartMonths, 24);
        }
        MessageRecorder messages;
        Type(wizard, {upTo, months, QStringLiteral("40"), forPeriod});
        QCOMPARE(messages.Count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.Last().instruction, message);
        QCOMPARE(wizard.PageIndex(), page);
        const TBenefitDetailRecClass *band = policy.Bands(index);
        if (message.isEmpty()) {
            QCOMPARE(band->EndMonths(), endMonths);
            QCOMPARE(band->DisplayEarnedHours(), 40.0f);
            QCOMPARE(band->EarnedHours(), float(earned));
            if (page == 2) {
                // the next band starts where this one ends
                QCOMPARE(wizard.BandIndex(), index + 1);
                QCOMPARE(policy.Bands(index + 1)->StartMonths, endMonths);
            } else {
                QCOMPARE(policy.BandCount(), index + 1);
            }
        } else {
            QCOMPARE(wizard.BandIndex(), index);
            QCOMPARE(band->EndMonths(), 960); // untouched by the refused entry
        }
    }

    void openEndAtTheFirstBand_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("cancelled") << false;
        QTest::newRow("finished") << true;
    }
    // Three stored bands; an open end typed at the first drops the other two from the policy at once,
    // from the table only at Finish. Cancel leaves all three stored.
    void openEndAtTheFirstBand()
    {
        QFETCH(bool, finish);
        StorePolicyWithThreeBands();
        TBenefitRecClass policy;
        policy.PolicyID = 5;
        policy.Load();
        QCOMPARE(policy.BandCount(), 3);
        QVERIFY(policy.Lock(User));
        TfrmBenefitWizard wizard;
        ToRules(wizard, policy);
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Edit  Vacation Standard"));
        Type(wizard, {QStringLiteral("80")});
        QCOMPARE(wizard.PageIndex(), 3);
        QCOMPARE(policy.BandCount(), 1);
        QCOMPARE(Child<TStringAlignGrid>(wizard, "grdPolicy")->RowCount(), 1);
        QCOMPARE(Child<TStringAlignGrid>(wizard, "grdPolicy")->Cell(1, 0), QStringLiteral(" 80 years"));
        QCOMPARE(StoredBands(), 3);
        auto *next = Child<QPushButton>(wizard, "cmdNext");
        QCOMPARE(next->text(), QStringLiteral("&Finish"));
        QVERIFY(next->isEnabled());
        if (finish) {
            next->click();
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
            QCOMPARE(StoredBands(), 1);
            QCOMPARE(m_db.Count(QStringLiteral("SELECT EndMonths FROM BenefitDetail WHERE PolicyID = 5")), 960);
        } else {
            Child<QPushButton>(wizard, "cmdCancel")->click();
            QCOMPARE(wizard.result(), int(QDialog::Rejected));
            QCOMPARE(StoredBands(), 3);
            QCOMPARE(m_db.Count(QStringLiteral("SELECT EndMonths FROM BenefitDetail WHERE PolicyID = 5 AND StartMonths = 12")), 60);
        }
    }

    // Another user holds the policy: the summary is reached but Finish cannot be pressed, and the stored
    // bands stay.
    void anotherHolderCannotFinish()
    {
        StorePolicyWithThreeBands();
        m_db.Exec(QStringLiteral("UPDATE BenefitPolicy SET LockedBy = 'Someone' WHERE PolicyID = 5"));
        TBenefitRecClass policy;
        policy.PolicyID = 5;
        policy.Load();
        {
            MessageRecorder messages;
            QVERIFY(!policy.Lock(User));
        }
        TfrmBenefitWizard wizard;
        ToRules(wizard, policy);
        Type(wizard, {QStringLiteral("80")});
        QCOMPARE(wizard.PageIndex(), 3);
        QVERIFY(!Child<QPushButton>(wizard, "cmdNext")->isEnabled());
        QCOMPARE(StoredBands(), 3);
    }

    // The policy page: a name is required, "Anniversary Year" forces the anniversary rate increase, and
    // the choices reach the policy; a duplicate name at Finish comes back to this page.
    void policyPage()
    {
        StorePolicyWithThreeBands();
        TBenefitRecClass policy;
        policy.SetReasonID(1);
        policy.CountReasonPolicies();
        QVERIFY(policy.Lock(User));
        TfrmBenefitWizard wizard;
        wizard.SetPolicy(&policy);
        QCOMPARE(wizard.windowTitle(), QStringLiteral("New Vacation Policy"));
        QCOMPARE(wizard.PageIndex(), 1);

        MessageRecorder messages;
        wizard.cmdNextClick();
        QCOMPARE(wizard.PageIndex(), 1);
        QVERIFY(messages.Contains(QStringLiteral("Required field")));
        QCOMPARE(messages.Last().content, QStringLiteral("Please enter the name for this policy."));

        Child<QLineEdit>(wizard, "txtPolicyName")->setText(QStringLiteral("standard"));
        Child<QRadioButton>(wizard, "btnBenefitYear")->setChecked(true);
        Child<QRadioButton>(wizard, "btnAnniversary")->click();
        QVERIFY(Child<QRadioButton>(wizard, "btnEmpAnniversary")->isChecked());
        QVERIFY(!Child<QRadioButton>(wizard, "btnBenefitYear")->isEnabled());
        Child<QRadioButton>(wizard, "btnMonthly")->setChecked(true);
        wizard.cmdNextClick();
        QCOMPARE(wizard.PageIndex(), 2);
        QCOMPARE(policy.AccrualCode(), QStringLiteral("A"));
        QCOMPARE(policy.ValidateCode(), QStringLiteral("M"));
        QCOMPARE(policy.RateIncrease(), QStringLiteral("E"));
        QVERIFY(!policy.DefaultPolicy()); // the reason has a policy already

        Type(wizard, {QStringLiteral("80")});
        messages.Clear();
        Child<QPushButton>(wizard, "cmdNext")->click();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Duplicate record error"));
        QCOMPARE(wizard.PageIndex(), 1);
        QCOMPARE(Child<QPushButton>(wizard, "cmdNext")->text(), QStringLiteral("&Next"));
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy")), 1);
    }

    // A new policy shows no reason until one is chosen, and Next waits for that choice.
    void newPolicyWaitsForAReason()
    {
        TBenefitRecClass policy;
        QVERIFY(policy.Lock(User));
        TfrmBenefitWizard wizard;
        wizard.SetPolicy(&policy);
        auto *reasons = Child<TQMComboBox>(wizard, "cboBenefit");
        auto *next = Child<QPushButton>(wizard, "cmdNext");
        QCOMPARE(reasons->currentIndex(), -1);
        QVERIFY(reasons->currentText().isEmpty());
        QVERIFY(!next->isEnabled());
        reasons->setCurrentIndex(0);
        emit reasons->activated(0);
        QVERIFY(next->isEnabled());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("New Vacation Policy"));
    }

    void summaryShowsWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("earned");
        QTest::addColumn<QString>("large");
        QTest::addColumn<QString>("largeShown");
        QTest::newRow("en_US") << "en_US" << "80.5" << " 80.50 hours per year" << "1000.5" << "1000.50 hours";
        QTest::newRow("de_DE") << "de_DE" << "80,5" << " 80,50 hours per year" << "1000,5" << "1000,50 hours";
    }
    // Every heading and every cell of the summary shows whole, amounts with the user's decimal separator,
    // the last column's four-digit maximum as well: no column is narrower than its cells' texts.
    void summaryShowsWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, earned);
        QFETCH(QString, large);
        QFETCH(QString, largeShown);
        SettingsSandbox settings; // the widths of a first opening, none remembered
        QLocale::setDefault(QLocale(locale));
        StorePolicyWithThreeBands();
        TBenefitRecClass policy;
        policy.PolicyID = 5;
        policy.Load();
        QVERIFY(policy.Lock(User));
        TfrmBenefitWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        ToRules(wizard, policy);
        Type(wizard, {QStringLiteral("80"), false, typed, false, large, large});
        QCOMPARE(wizard.PageIndex(), 3);

        auto *header = Child<TQMHeaderControl>(wizard, "hdrPolicy");
        auto *grid = Child<TStringAlignGrid>(wizard, "grdPolicy");
        QCOMPARE(grid->Cell(2, 0), earned);
        QCOMPARE(grid->Cell(0, 0), QStringLiteral("  0 months"));
        QCOMPARE(grid->Cell(3, 0), largeShown);
        QCOMPARE(grid->Cell(4, 0), largeShown);
        const QFontMetrics headings(header->font());
        const QFontMetrics cells(grid->font());
        int total = 0;
        for (int i = 0; i < header->Sections().Count(); ++i) {
            const TQMHeaderSection *section = header->Sections()[i];
            QVERIFY2(section->Width() > headings.horizontalAdvance(section->Text()), qPrintable(section->Text()));
            QVERIFY2(grid->ColWidths(i) > cells.horizontalAdvance(grid->Cell(i, 0)), qPrintable(grid->Cell(i, 0)));
            // as wide as the cell draws its text with the margins beside it, so nothing ends in "..."
            const int needed = static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(i) - (grid->showGrid() ? 1 : 0);
            QVERIFY2(grid->ColWidths(i) >= needed,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(grid->Cell(i, 0)).arg(grid->ColWidths(i)).arg(needed)));
            // and inside the grid's visible width, which does not scroll sideways
            QVERIFY2(grid->columnViewportPosition(i) + grid->columnWidth(i) <= grid->viewport()->width(),
                     qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(grid->Cell(i, 0))
                                    .arg(grid->columnViewportPosition(i) + grid->columnWidth(i)).arg(grid->viewport()->width())));
            total += section->Width();
        }
        QVERIFY(total <= header->width());
        wizard.hide();
    }

    // Whatever the font's size, the summary draws every cell whole: no text of its grid ends in an
    // ellipsis, the four-digit maximum of the last column included (its cells' margins, the grid's line
    // and the text's fractional width all have room).
    void summaryCellsDrawnWhole_data()
    {
        QTest::addColumn<qreal>("points");
        for (const qreal points : {7.0, 7.5, 8.0, 8.5, 9.0, 9.5, 10.0, 10.5, 11.0, 12.0})
            QTest::newRow(qPrintable(QString::number(points))) << points;
    }
    void summaryCellsDrawnWhole()
    {
        QFETCH(qreal, points);
        SettingsSandbox settings;
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QFont previousFont = QApplication::font();
        QFont font = previousFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        StorePolicyWithThreeBands();
        TBenefitRecClass policy;
        policy.PolicyID = 5;
        policy.Load();
        QVERIFY(policy.Lock(User));
        TfrmBenefitWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        ToRules(wizard, policy);
        Type(wizard, {QStringLiteral("80"), false, QStringLiteral("1000,5"), false, QStringLiteral("1000,5"), QStringLiteral("1000,5")});
        QApplication::setFont(previousFont);
        QCOMPARE(wizard.PageIndex(), 3);

        auto *grid = Child<TStringAlignGrid>(wizard, "grdPolicy");
        TextRecorder recorder(grid->viewport()->size());
        QPainter painter(&recorder);
        grid->viewport()->render(&painter);
        painter.end();
        const QStringList texts = recorder.Texts();
        QVERIFY2(texts.contains(QStringLiteral("1000,50 hours")), qPrintable(texts.join(u'|')));
        for (const QString &text : texts)
            QVERIFY2(!text.endsWith(QChar(0x2026)), qPrintable(texts.join(u'|')));
        wizard.hide();
    }
};

QTEST_MAIN(TestBenefitWizard)
#include "tst_BenefitWizard.moc"
