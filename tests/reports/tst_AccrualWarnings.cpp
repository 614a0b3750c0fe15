// The accrual warnings a report gathers while it reads an employee: told once the reading is over with
// the hourglass away, then the hourglass back for the rest of the report and gone when the report ends.
#include <QtTest>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "reports/LayoutHelpers.h"

class TestAccrualWarnings : public QObject {
    Q_OBJECT

    int m_shown = 0;
    BusyCursorDisplay m_previousDisplay;
    MessageHandler m_previousHandler;
    QList<int> m_shownAtMessages;
    QStringList m_texts;

private slots:
    void init()
    {
        m_shown = 0;
        m_shownAtMessages.clear();
        m_texts.clear();
        BusyCursorDisplay counting;
        counting.push = [this] { ++m_shown; };
        counting.pop = [this] { --m_shown; };
        counting.clear = [this] { m_shown = 0; };
        m_previousDisplay = SetBusyCursorDisplay(counting);
        m_previousHandler = SetMessageHandler([this](const MessageRequest &request) {
            m_shownAtMessages << m_shown;
            m_texts << request.instruction + QLatin1Char('|') + request.content;
            return int(mrOk);
        });
    }
    void cleanup()
    {
        SetMessageHandler(m_previousHandler);
        SetBusyCursorDisplay(m_previousDisplay);
    }

    void hourglassBackUntilTheReportEnds()
    {
        const TWaitCursor body; // the report body's own, lost to the first message
        {
            layout::TAccrualWarnings warnings;
            layout::ShowAccrualWarnings(warnings);
            QCOMPARE(m_texts, QStringList());
            QCOMPARE(m_shown, 1);

            warnings << QStringLiteral("first") << QStringLiteral("second");
            layout::ShowAccrualWarnings(warnings);
            QCOMPARE(m_texts, (QStringList{"Accrual calculation error|first", "Accrual calculation error|second"}));
            QCOMPARE(m_shownAtMessages, (QList<int>{0, 0}));
            QCOMPARE(m_shown, 1);

            // The list was emptied; a later employee's warning is told alone, and one hourglass is back.
            warnings << QStringLiteral("third");
            layout::ShowAccrualWarnings(warnings);
            QCOMPARE(m_texts.size(), 3);
            QCOMPARE(m_shownAtMessages.last(), 0);
            QCOMPARE(m_shown, 1);
        }
        QCOMPARE(m_shown, 0);
    }
};

QTEST_GUILESS_MAIN(TestAccrualWarnings)
#include "tst_AccrualWarnings.moc"
