#pragma once

// A job of every report key over the year 2024 as its callers fill it in: the report-options dialog's
// items for the reports it starts, the month-at-a-glance grid, the list windows' rows.
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/records/DaysawayViews.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "reports/Preview.h"
#include "support/TestDates.h"

struct TReportSources {
    const TIDStringList *Depts = nullptr;
    const TIDStringList *Employees = nullptr;
    const TIDStringList *Benefits = nullptr;
    TStringAlignGrid *Glance = nullptr;
    TGridRows *Rows = nullptr; // filled for the list keys
    int EntriesOf = 0;         // the employee of the entry list
};

// The report tests' table of every report key, each under English and German spelling.
inline void AddEveryKeyInBothSpellings()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("german");
    for (const TReportKeyInfo &key : ReportKeys()) {
        QTest::newRow(qPrintable(key.Key + QStringLiteral(" en_US"))) << key.Key << false;
        QTest::newRow(qPrintable(key.Key + QStringLiteral(" de_DE"))) << key.Key << true;
    }
}

// The styles of the spans of an HTML page that hold exactly `text`, and whether the page read to its end
// as well-formed XHTML.
struct THtmlSpans {
    QStringList Styles;
    bool WellFormed = false;
};

inline THtmlSpans HtmlSpansHolding(const QString &path, const QString &text)
{
    THtmlSpans spans;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return spans;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"span")
            continue;
        const QString style = xml.attributes().value(QStringLiteral("style")).toString();
        if (xml.readElementText() == text)
            spans.Styles << style;
    }
    spans.WellFormed = !xml.hasError();
    return spans;
}

// German spelling: decimal comma, day-first dates.
inline void SpellGerman()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DateDisplayFormat = QStringLiteral("dd.mm.yyyy");
    HourDisplayFormat = QStringLiteral("#,##0.00");
}

inline void SetYearJob(TfrmDAReport &host, const QString &key, const TReportSources &sources)
{
    host.Job.ReportKey = key;
    host.Job.StartDate = D(2024, 1, 1);
    host.Job.EndDate = D(2024, 12, 31);
    host.Job.AsOfDate = D(2024, 12, 31);
    if (key == u"Daysaway" || key == u"Balances" || key == u"Department") {
        host.SetSelectedItems(sources.Depts);
        host.Job.Detail = true;
        host.Job.IncludeBalances = host.Job.IncludeEmployees = host.Job.IncludeTotals = true;
    } else if (key == u"Calendar") {
        host.SetSelectedItems(sources.Depts);
        host.Job.EndDate = D(2024, 3, 31);
        host.Job.ColumnMode = QStringLiteral("Even");
        host.Job.IncludeDeptName = true;
    } else if (key == u"Glance") {
        host.Job.StartDate = D(2024, 3, 1);
        host.Job.ColumnMode = QStringLiteral("Even");
        host.GlanceGrid = sources.Glance;
    } else if (key == u"EmpInfo") {
        host.SetSelectedItems(sources.Employees);
        host.Job.ByEmployee = true;
        host.Job.PrintEmployeeInfo = host.Job.PrintAccrualStarts = host.Job.PrintComments = host.Job.PrintPolicies = true;
    } else if (key == u"PolicyDetail") {
        host.SetSelectedItems(sources.Benefits);
        host.Job.ByEmployee = true;
        host.Job.PrintPolicyDetails = host.Job.PrintAssignedEmployees = true;
    } else {
        *sources.Rows = key == u"DaysawayList"   ? DaysawayGridRows(sources.EntriesOf, D(2024, 1, 1), D(2024, 12, 31))
                        : key == u"ReasonList"   ? ReasonGridRows()
                        : key == u"EmployeeList" ? EmployeeGridRows()
                        : key == u"UserList"     ? UserGridRows()
                        : key == u"BenefitList"  ? PolicyGridRows()
                                                 : FieldGridRows();
        host.Job.ListRows = sources.Rows;
        host.Job.EntryListYear = 2024;
        host.Job.EntryListEmpID = sources.EntriesOf;
    }
}
