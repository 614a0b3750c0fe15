/*
 * Maps help context numbers to a page and an anchor, and turns the result into a local file URL.
 * The fixed table is copied once into a sorted list, which the lookups then search from the front.
 * HelpUrl takes a topic, usually from HelpTopicFor, and joins it to the folder given or to the one
 * HelpFolder chooses. The chosen folder is the only state that changes, and a change shows in the
 * next URL built.
 */
#include "core/help/HelpContexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Plain character pointers keep the table free of string objects; the QStrings are made when
// HelpTopics first runs.
struct TopicRow {
    int Context;
    const char *Page;
    const char *Anchor;
};

// Grouped by page; HelpTopics() sorts them.
const TopicRow TopicRows[] = {
    // Table of contents
    {HelpContentsContext, HelpContentsPage, ""},

    // First steps: signing in, users, preferences and who may do what
    {QuickStartHelpContext, "first-steps.html", "quick-start"},
    {610, "first-steps.html", "users"},
    {620, "first-steps.html", "user"},
    {7400, "first-steps.html", "sign-in"},
    {1220, "first-steps.html", "preferences"},
    {1240, "first-steps.html", "access-administrators"},
    {1242, "first-steps.html", "access-managers"},
    {1244, "first-steps.html", "access-employees"},

    // Keeping the records
    {110, "records.html", "reasons"},
    {120, "records.html", "reason"},
    {210, "records.html", "departments"},
    {220, "records.html", "department"},
    {310, "records.html", "data-items"},
    {320, "records.html", "data-item"},
    {410, "records.html", "employees"},
    {430, "records.html", "employee-data"},
    {440, "records.html", "employee-custom-data"},
    {450, "records.html", "employee-comments"},
    {460, "records.html", "employee-accruals"},
    {470, "records.html", "accrual-start"},
    {480, "records.html", "employee-policies"},
    {1210, "records.html", "restore-deleted"},

    // The calendar and the entries
    {1110, "calendar.html", "main-window"},
    {520, "calendar.html", "entry"},
    {510, "calendar.html", "year-list"},
    {550, "calendar.html", "global-entries"},
    {710, "calendar.html", "month-at-a-glance"},
    {50, "calendar.html", "pick-date"},
    {279000, "calendar.html", "pick-date"},

    // Balances and benefit policies
    {150, "balances.html", "policies"},
    {160, "balances.html", "policy-wizard"},
    {170, "balances.html", "policy-examples"},

    // Reports
    {2110, "reports.html", "taken"},
    {2120, "reports.html", "month-calendar"},
    {2130, "reports.html", "balances"},
    {2140, "reports.html", "departments"},
    {2150, "reports.html", "employee-information"},
    {2160, "reports.html", "policy-detail"},
    {2310, "reports.html", "preview"},
    {283000, "reports.html", "preview"},
    {2320, "reports.html", "print-setup"},
    {284000, "reports.html", "print-setup"},

    // Export and import
    {1310, "exchange.html", "import-welcome"},
    {1311, "exchange.html", "import-data-type"},
    {1312, "exchange.html", "import-file"},
    {1313, "exchange.html", "import-fields"},
    {1314, "exchange.html", "import-summary"},
    {1315, "exchange.html", "import-run"},
    {1350, "exchange.html", "import-errors"},
    {1410, "exchange.html", "export-welcome"},
    {1411, "exchange.html", "export-data-type"},
    {1412, "exchange.html", "export-fields"},
    {1413, "exchange.html", "export-records"},
    {1414, "exchange.html", "export-format"},
    {1415, "exchange.html", "export-summary"},

    // Several copies at once
    {7100, "copies.html", "record-in-use"},

    // Technical support
    {TechSupportHelpContext, TechSupportPage, "support"},
};

} // namespace

const QList<THelpTopic> &HelpTopics()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const QList<THelpTopic> topics = [] {
        QList<THelpTopic> list;
        for (const TopicRow &row : TopicRows)
            list.append({row.Context, QLatin1String(row.Page), QLatin1String(row.Anchor)});
        // HelpTopicFor relies on this order for its fallback, since the table itself is not
        // sorted: 50 stands after 710 there and moves up between 30 and 110.
        std::sort(list.begin(), list.end(),
                  [](const THelpTopic &a, const THelpTopic &b) { return a.Context < b.Context; });
        return list;
    }();
    return topics;
}

// Tells a real topic from the fallback, which the result of HelpTopicFor alone does not show for
// an unknown number.
bool HasHelpTopic(int context)
{
    const QList<THelpTopic> &topics = HelpTopics();
    return std::any_of(topics.begin(), topics.end(), [context](const THelpTopic &t) { return t.Context == context; });
}

THelpTopic HelpTopicFor(int context)
{
    for (const THelpTopic &topic : HelpTopics())
        if (topic.Context == context)
            return topic;
    // The first topic is the table of contents because its context, 0, is the lowest in the table;
    // 999, which has no row, ends here. A row with a negative context would take its place.
    return HelpTopics().front();
}

namespace {

// Held inside a function so that the string exists whenever it is first asked for, even during
// static initialisation.
QString &ChosenHelpFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void SetHelpFolder(const QString &folder)
{
    ChosenHelpFolder() = folder;
}

QString HelpFolder()
{
    // An empty string counts as no choice, which is how SetHelpFolder with an empty folder brings
    // back the default.
    if (!ChosenHelpFolder().isEmpty())
        return ChosenHelpFolder();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

bool HelpInstalled()
{
    // Tests for the contents page and not just the folder, so an empty help folder counts as not
    // installed.
    return QFileInfo::exists(QDir(HelpFolder()).filePath(QString::fromLatin1(HelpContentsPage)));
}

QUrl HelpUrl(const THelpTopic &topic, const QString &folder)
{
    const QString base = folder.isEmpty() ? HelpFolder() : folder;
    QUrl url = QUrl::fromLocalFile(QDir(base).filePath(topic.Page));
    // Setting an empty fragment would still leave a "#" at the end of the URL. Context 610 gives
    // first-steps.html#users, context 0 plain index.html.
    if (!topic.Anchor.isEmpty())
        url.setFragment(topic.Anchor);
    return url;
}
