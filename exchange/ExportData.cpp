/*
 * Builds the transfer document of an export and hands it to a plug-in. RunExportFile opens a
 * temporary file, WriteTransferDocument runs a TExportBuilder over it, and the plug-in then reads
 * the finished file. The builder first describes the checked elements and then writes the data
 * records of the chosen export type. Both parts use the same running numbers, which tie a value to
 * its description. The record writers share one loaded employee and one loaded department, so
 * these must be loaded before their fields are written. A failure is thrown to the caller, and the
 * plug-in is then not run.
 */
#include "exchange/ExportData.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/FormatFloat.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "core/records/EntryRows.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUserField.h"
#include "core/records/UserRights.h"
#include "exchange/EIPlugin.h"
#include "platform/db/EngineError.h"
#include "plugins/common/TransferFieldRec.h"
#include "plugins/common/TransferWriter.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QTemporaryFile>

#include <cstring>

namespace {

// Employee elements shared by the entry and benefit files, and the positions of the other files.
enum { pLastName = 0, pFirstName = 1, pEmpCode = 2, pDeptName = 3, pDeptCode = 4, pFirstDetail = 5 };
// Positions in the employee file. The custom data items start at pFirstCustom because
// LoadDataElements appends them after the records of the element-definition file. That file
// therefore has to supply exactly the nine elements 0 to 8, or the custom values shift against
// their captions.
enum { pStartDate = 3, pEndDate = 4, pEligible = 5, pEmpDeptName = 6, pEmpDeptCode = 7, pPosition = 8,
       pFirstCustom = 9 };
// Positions in the department file. The first three belong to the department's own record; the
// three member positions are written inside detail records.
enum { pDeptOwnName = 0, pDeptOwnCode = 1, pManager = 2, pMemberLast = 3, pMemberFirst = 4, pMemberCode = 5 };

// Formatting is the dearest part of writing an entry, and an export repeats the same few hour amounts
// and days many times over: each text is made once per run.
class TFormatCache {
public:
    // The returned reference points into the hash, and a later insertion may move it. Callers pass
    // it straight on to Field and do not keep it.
    const QString &Hours(float value)
    {
        quint32 bits;
        // The key is the bit pattern of the amount, so a lookup compares whole numbers and needs
        // no float equality or float hashing. The copy through memcpy is the well-defined way to
        // read those bits.
        std::memcpy(&bits, &value, sizeof bits);
        auto it = m_hours.constFind(bits);
        if (it == m_hours.cend())
            it = m_hours.insert(bits, FormatFloat(HourDisplayFormat, value));
        return *it;
    }
    // Works like Hours, keyed by the day itself. The display format is not part of the key, so a
    // cache must not outlive a change of DateDisplayFormat; it lives as long as one builder.
    const QString &Date(TDate date)
    {
        auto it = m_dates.constFind(date);
        if (it == m_dates.cend())
            it = m_dates.insert(date, FormatDate(date, DateDisplayFormat));
        return *it;
    }

private:
    QHash<quint32, QString> m_hours;
    QHash<TDate, QString> m_dates;
};

// The leave tally of one reason in the summary.
struct TDATallyRecClass {
    QString Reason;
    // Decides whether the reason is written at all, since a total of 0 can also come from entries
    // that carry 0 hours.
    qint32 Count = 0;
    float Total = 0;
};

// Made for one document: the custom field IDs are appended during the run and not cleared, so a
// second run on the same object would collect them twice. Settings and writer are held by
// reference and must outlive the builder.
class TExportBuilder {
public:
    TExportBuilder(const TExportSettings &settings, TTransferWriter &writer, const TExportProgress &progress)
        : m_settings(settings), m_writer(writer), m_pacer(progress)
    {
        int number = 0;
        // Numbers the checked elements in list order and gives the rest 0. With elements 0, 2 and
        // 5 checked out of six, the list becomes 1, 0, 2, 0, 0, 3, so position 5 is written with
        // the number 3.
        for (const TExportFieldClass &element : m_settings.Elements)
            m_numbers << (element.Checked ? ++number : 0);
    }

    void WriteDocument();

private:
    void WriteFieldDescriptions();
    void ExportSummary();
    void ExportDetail();
    void ExportBenefits();
    void ExportEmployees();
    void ExportDepartments();

    // The running number of the element at position, 0 when it is not checked.
    int Number(int position) const { return position < m_numbers.size() ? m_numbers.at(position) : 0; }
    // Both ends are included; a range whose end lies before its start gives false.
    bool AnyChecked(int from, int to) const;
    void Field(int position, const QString &value);
    void Step(int maximum, int position);

    // The employees of the export by the signed-in user's rights.
    TIDStringList EntryEmployees() const;
    TIDStringList ListedEmployees() const;
    void LoadEmployee(int empID);
    void WriteEmployeeFields(); // positions 0 to 4 of the entry and benefit files
    QList<TEntryRow> EmployeeEntries() const;
    QString GetCustomDataValue(int position) const;

    // Held by reference, not copied: the settings must not change while the document is being
    // written, because m_numbers was worked out from them once.
    const TExportSettings &m_settings;
    TTransferWriter &m_writer;
    TProgressPacer m_pacer;
    QList<int> m_numbers;
    // The employee being written. Each record replaces it, and EmployeeEntries,
    // WriteEmployeeFields and GetCustomDataValue read it without loading anything themselves.
    TEmployeeRecClass m_employee;
    // The department of the current employee, or the department being written in the department
    // export. A DeptID above 0 is the sign that there is one.
    TDeptRecClass m_dept;
    // The field IDs behind the custom elements, where index 0 belongs to position pFirstCustom.
    // Stays empty unless a custom element is checked.
    QList<int> m_customFieldIDs;
    TFormatCache m_format;
};

bool TExportBuilder::AnyChecked(int from, int to) const
{
    for (int position = from; position <= to; ++position)
        if (Number(position) > 0)
            return true;
    return false;
}

// Writers may call this for every position they know: an element that is not checked, or that lies
// past the end of the list, is dropped here. An empty value of a checked element still goes to the
// writer.
void TExportBuilder::Field(int position, const QString &value)
{
    const int number = Number(position);
    if (number > 0)
        m_writer.NumberedValue("field", "id", number, value);
}

// The position is the zero-based index of the record about to be written, so the last call of a
// run of 20 employees passes 19.
void TExportBuilder::Step(int maximum, int position)
{
    m_pacer.Step(maximum, position);
}

// The elements must open and close in this order, with the field descriptions ahead of the data
// that refers to them by number. The destination name goes into the document because the plug-in
// is given only the name of the temporary file.
void TExportBuilder::WriteDocument()
{
    // Indexed by the export type, so the order must follow TExportType. Summary and detail share
    // one name.
    static const char *const kinds[] = {"daysaway", "daysaway", "benefits", "employee", "department"};
    const int type = m_settings.ExportType;
    // Runs before the first write and also guards the index into kinds: etNone is -1 and would
    // read in front of the array.
    if (type < etSummary || type > etDepartments)
        throw EExportImportError(QStringLiteral("Please select the type of data you wish to export."));

    m_writer.WriteDeclaration();
    m_writer.StartElement("transfer", {{"transfertype", QStringLiteral("Export")}});
    m_writer.TextElement("filename", m_settings.FileName);
    m_writer.TextElement("exporttype", QString::fromLatin1(kinds[type]),
                         {{"details", type == etEmployees ? QStringLiteral("no") : QStringLiteral("yes")}});
    m_writer.StartElement("field_records", {{"delimiter", m_settings.Delimiter}});
    WriteFieldDescriptions();
    m_writer.EndElement();
    m_writer.StartElement("data_records");
    switch (type) {
    case etSummary: ExportSummary(); break;
    case etDetail: ExportDetail(); break;
    case etBenefits: ExportBenefits(); break;
    case etEmployees: ExportEmployees(); break;
    case etDepartments: ExportDepartments(); break;
    }
    m_writer.EndElement();
    m_writer.EndElement();
}

// The field_id written here is the number that Field later puts on each value, so both take it
// from Number. Elements that are not checked leave no gap: their numbers were never given out.
void TExportBuilder::WriteFieldDescriptions()
{
    for (int position = 0; position < m_settings.Elements.size(); ++position) {
        const int number = Number(position);
        if (number == 0)
            continue;
        const TExportFieldClass &element = m_settings.Elements.at(position);
        m_writer.StartElement("field_description", {{"field_id", QString::number(number)}});
        m_writer.ValueElement("field_name", element.FieldName);
        m_writer.TextElement("datatype", element.DataType);
        m_writer.TextElement("maxlength", QString::number(element.MaxLength));
        // Only "F" elements carry a precision. It follows the hour format in use, so "#,##0.0"
        // gives "1", matching the text that the format cache produces for hours.
        if (element.DataType == u"F")
            m_writer.TextElement("precision", HourPrecision(HourDisplayFormat));
        m_writer.EndElement();
    }
}

// The wider right is tested first, so a user who holds both gets every department, asked for with
// -1. With neither right the list stays empty and the document has no data records. The two dates
// are used here even when SelectedRange is false, so a caller that wants all entries still has to
// fill them with a wide range.
TIDStringList TExportBuilder::EntryEmployees() const
{
    TIDStringList list;
    if (UserRights & urAllEntriesAny)
        FillEmployeesInRange(list, -1, m_settings.StartDate, m_settings.EndDate);
    else if (UserRights & urDeptEntriesAny)
        FillEmployeesInRange(list, CurrentDeptID, m_settings.StartDate, m_settings.EndDate);
    return list;
}

// The counterpart of EntryEmployees for exports that are not tied to entry dates. EmpDisplayMode
// selects the employees instead of a date range, and a user with neither right again gets an empty
// list.
TIDStringList TExportBuilder::ListedEmployees() const
{
    TIDStringList list;
    if (UserRights & urAllEntriesAny)
        FillEmployeeList(list, EmpDisplayMode, false, 0, false);
    else if (UserRights & urDeptEntriesAny)
        FillDeptEmployees(list, EmpDisplayMode, CurrentDeptID);
    return list;
}

// Must run before any method that reads m_employee or m_dept. Both are cleared first so that
// nothing of the previous employee is carried over, above all the department when this employee
// has none. An employee who cannot be loaded ends the export, since only the missing department is
// caught.
void TExportBuilder::LoadEmployee(int empID)
{
    m_employee.Clear();
    m_employee.EmpID = empID;
    m_employee.Load();
    m_dept.Clear();
    if (m_employee.DeptID() > 0) {
        m_dept.DeptID = m_employee.DeptID();
        try {
            m_dept.Load();
        } catch (const ERecNotFoundError &) {
            // A department that has gone meanwhile: the employee is exported without one.
            m_dept.Clear();
        }
    }
}

void TExportBuilder::WriteEmployeeFields()
{
    Field(pLastName, m_employee.LastName());
    Field(pFirstName, m_employee.FirstName());
    Field(pEmpCode, m_employee.EmpCode());
    Field(pDeptName, m_dept.DeptID > 0 ? m_dept.DeptName() : QString());
    Field(pDeptCode, m_dept.DeptID > 0 ? m_dept.DeptCode() : QString());
}

// Limits the entries to the employment and, for a selected range, to the part of it that both
// share. Employment from 1 March 2024 without an end and a range of 1 January to 30 June 2024 give
// 1 March to 30 June. An EndDate of 0 means still employed; without a selected range, 31 December
// 2099 then stands in for the missing end.
QList<TEntryRow> TExportBuilder::EmployeeEntries() const
{
    TDate from = m_employee.StartDate();
    TDate to = m_employee.EndDate() > 0 ? m_employee.EndDate() : EncodeDate(2099, 12, 31);
    if (m_settings.SelectedRange) {
        from = std::max(from, m_settings.StartDate);
        to = m_employee.EndDate() > 0 ? std::min(m_employee.EndDate(), m_settings.EndDate) : m_settings.EndDate;
    }
    try {
        return EmployeeEntryRows(m_employee.EmpID, from, to);
    } catch (const db::EngineError &error) {
        // Turned into the export's own exception type, which names the employee's entries as the
        // cause and which the wizard shows under its own title.
        throw ERecordFetchError(MemDaysawayErrorText(m_employee.EmpID, error.Message()));
    }
}

void TExportBuilder::ExportSummary()
{
    // One tally per reason in name order, made once; entries whose reason has gone get a tally of their
    // own after them, so that no hours drop out of the employee's totals.
    QList<TDATallyRecClass> tallies;
    // Maps a ReasonID to its index in tallies. Indexes stay valid while the list grows, which
    // pointers into it would not.
    QHash<int, int> tallyOf;
    {
        TReasonListClass reasons;
        reasons.LoadAll();
        for (int i = 0; i < reasons.Count(); ++i) {
            tallyOf.insert(reasons.Items(i)->ReasonID, int(tallies.size()));
            tallies.append({reasons.Items(i)->Reason(), 0, 0});
        }
    }
    // Taken before the append, so it is the index of the extra tally: with 12 reasons they sit at
    // 0 to 11 and this one at 12.
    const int notFound = int(tallies.size());
    tallies.append({QStringLiteral("<Reason Not Found>"), 0, 0});

    const TIDStringList employees = EntryEmployees();
    for (int index = 0; index < employees.Count(); ++index) {
        Step(employees.Count(), index);
        LoadEmployee(employees.IDs.at(index));
        // The tallies are reused for each employee, so the counts and totals of the previous one
        // have to go; the reason names stay.
        for (TDATallyRecClass &tally : tallies) {
            tally.Count = 0;
            tally.Total = 0;
        }
        const QList<TEntryRow> entries = EmployeeEntries();
        m_writer.StartElement("data_record");
        WriteEmployeeFields();
        m_writer.StartElement("detail_records");
        for (const TEntryRow &entry : entries) {
            // A ReasonID without a tally falls back to notFound. The reference must refer to the
            // list itself, as a copy would lose the addition.
            TDATallyRecClass &tally = tallies[tallyOf.value(entry.ReasonID, notFound)];
            ++tally.Count;
            tally.Total += entry.Hours;
        }
        for (const TDATallyRecClass &tally : tallies) {
            // Reasons without an entry are left out. An employee without entries still gets a data
            // record, with an empty detail_records element.
            if (tally.Count == 0)
                continue;
            m_writer.StartElement("detail_record");
            Field(pFirstDetail, tally.Reason);
            Field(pFirstDetail + 1, m_format.Hours(tally.Total));
            m_writer.EndElement();
        }
        m_writer.EndElement();
        m_writer.EndElement();
    }
}

// Writes one detail record per entry, in the order EmployeeEntries returns them. The reason name
// comes with the row, so no reason list is needed here.
void TExportBuilder::ExportDetail()
{
    const TIDStringList employees = EntryEmployees();
    for (int index = 0; index < employees.Count(); ++index) {
        Step(employees.Count(), index);
        LoadEmployee(employees.IDs.at(index));
        const QList<TEntryRow> entries = EmployeeEntries();
        m_writer.StartElement("data_record");
        WriteEmployeeFields();
        m_writer.StartElement("detail_records");
        for (const TEntryRow &entry : entries) {
            m_writer.StartElement("detail_record");
            Field(pFirstDetail, m_format.Date(entry.WeekDate));
            Field(pFirstDetail + 1, entry.ReasonName);
            Field(pFirstDetail + 2, m_format.Hours(entry.Hours));
            m_writer.EndElement();
        }
        m_writer.EndElement();
        m_writer.EndElement();
    }
}

// Writes for each employee and reason the balance, the hours taken and what remains, at positions
// 6, 7 and 8 after the reason name at 5. The leave table has to be loaded for the employee before
// any of these figures is worked out.
void TExportBuilder::ExportBenefits()
{
    TReasonListClass reasons;
    reasons.LoadAll();
    const TIDStringList employees = ListedEmployees();
    for (int index = 0; index < employees.Count(); ++index) {
        Step(employees.Count(), index);
        LoadEmployee(employees.IDs.at(index));
        try {
            LoadMemDaysaway(m_employee.EmpID, m_employee.StartDate(), m_employee.EndDate());
        } catch (const db::EngineError &error) {
            // Balances from a half-read leave table would be wrong: the export ends here, nothing written.
            throw ERecordFetchError(MemDaysawayErrorText(m_employee.EmpID, error.Message()));
        }
        m_writer.StartElement("data_record");
        WriteEmployeeFields();
        m_writer.StartElement("detail_records");
        for (int r = 0; r < reasons.Count(); ++r) {
            const int reasonID = reasons.Items(r)->ReasonID;
            QString balanceText;
            float balance = 0;
            try {
                // Text and number are kept apart: an empty balanceText means that no balance could
                // be worked out, while a balance of zero reads "0.00". The later lines test the
                // text for that reason.
                balance = m_employee.CalcAccrual(reasonID, true, m_settings.AsOfDate);
                balanceText = FormatFloat(QStringLiteral("#0.00"), balance);
            } catch (const EAccrualExpiredError &error) {
                // Only an expired accrual is reported to the user. The other caught cases just
                // leave the reason without a balance, and in all of them the hours taken are still
                // exported.
                AppMessageDlg(QStringLiteral("Accrual calculation error"), error.Message(), mtWarning, mbOK);
            } catch (const ERecNotFoundError &) {
            } catch (const ENotEligibleError &) {
            } catch (const ENoReasonRecError &) {
            } catch (const ENoAccrualRecError &) {
            }
            // The benefit year of the as-of date, counted from the start date and up to the as-of date.
            TBenefitYear year = m_employee.BenefitYear(reasonID, m_settings.AsOfDate);
            // For an as-of date of 30 June 2024 in a benefit year from 1 January to 31 December,
            // the hours are counted from 1 January to 30 June, so leave entered for later days
            // does not reduce the remainder.
            if (year.End > m_settings.AsOfDate)
                year.End = m_settings.AsOfDate;
            const float taken = m_employee.GetHoursTaken(reasonID, year.Start, year.End);
            // Without "Export all Reasons" a reason is skipped only when it has neither hours
            // taken nor a balance that could be worked out.
            if (!m_settings.AllReasons && taken <= 0 && balanceText.isEmpty())
                continue;
            m_writer.StartElement("detail_record");
            Field(pFirstDetail, reasons.Items(r)->Reason());
            Field(pFirstDetail + 1, balanceText);
            Field(pFirstDetail + 2, m_format.Hours(taken));
            // A balance of 40 with 12.5 taken leaves 27.5. Without a balance the field stays
            // empty; subtracting from the initial 0 would show the hours taken as a negative
            // remainder.
            Field(pFirstDetail + 3, balanceText.isEmpty() ? QString() : m_format.Hours(balance - taken));
            m_writer.EndElement();
        }
        m_writer.EndElement();
        m_writer.EndElement();
    }
}

// Position 9 is item 0 of m_customFieldIDs, position 10 is item 1, and so on. An employee without
// a stored value for the item, or a position beyond the known items, gives an empty text, so the
// field is still written.
QString TExportBuilder::GetCustomDataValue(int position) const
{
    const int item = position - pFirstCustom;
    if (item < 0 || item >= m_customFieldIDs.size())
        return QString();
    TEmpFieldRecClass value;
    value.EmpID = m_employee.EmpID;
    value.FieldID = m_customFieldIDs.at(item);
    try {
        value.Load();
    } catch (const ERecNotFoundError &) {
        return QString();
    }
    return value.FieldValue();
}

void TExportBuilder::ExportEmployees()
{
    // The item list is read only when at least one custom element is checked. It must come in the
    // same order as in LoadDataElements, because the two are matched by index alone.
    if (AnyChecked(pFirstCustom, int(m_settings.Elements.size()) - 1)) {
        const TUserFieldListClass items{QFontMetrics(QFont())};
        for (int i = 0; i < items.Count(); ++i)
            m_customFieldIDs << items.Items(i)->FieldID;
    }
    const TIDStringList employees = ListedEmployees();
    for (int index = 0; index < employees.Count(); ++index) {
        Step(employees.Count(), index);
        LoadEmployee(employees.IDs.at(index));
        const bool hasDept = m_dept.DeptID > 0;
        m_writer.StartElement("data_record");
        Field(pLastName, m_employee.LastName());
        Field(pFirstName, m_employee.FirstName());
        Field(pEmpCode, m_employee.EmpCode());
        Field(pStartDate, FormatDate(m_employee.StartDate(), DateDisplayFormat));
        Field(pEndDate, FormatDate(m_employee.EndDate(), DateDisplayFormat));
        Field(pEligible, m_employee.EligibleFlag() ? QStringLiteral("Y") : QStringLiteral("N"));
        Field(pEmpDeptName, hasDept ? m_dept.DeptName() : QString());
        Field(pEmpDeptCode, hasDept ? m_dept.DeptCode() : QString());
        Field(pPosition, m_employee.Position());
        for (int position = pFirstCustom; position < m_settings.Elements.size(); ++position) {
            // Field would drop an element that is not checked, but its value would have been
            // fetched by then. Testing first saves one record load per employee and item.
            if (Number(position) > 0)
                Field(position, GetCustomDataValue(position));
        }
        m_writer.EndElement();
    }
}

// Writes one record per department, with its members as detail records when at least one member
// element is checked. A department that cannot be loaded ends the export, unlike in LoadEmployee,
// because here it is the record itself.
void TExportBuilder::ExportDepartments()
{
    const TIDStringList depts = DeptListRows(false, false);
    const bool withMembers = AnyChecked(pMemberLast, pMemberCode);
    for (int index = 0; index < depts.Count(); ++index) {
        Step(depts.Count(), index);
        m_dept.Clear();
        m_dept.DeptID = depts.IDs.at(index);
        m_dept.Load();
        const QString manager = m_dept.GetManagerName();
        m_writer.StartElement("data_record");
        Field(pDeptOwnName, m_dept.DeptName());
        Field(pDeptOwnCode, m_dept.DeptCode());
        // GetManagerName answers with this display text when there is no manager; the file gets an
        // empty value instead. The comparison is exact, so the two texts must stay the same.
        Field(pManager, manager == u"<No Manager>" ? QString() : manager);
        if (withMembers) {
            TIDStringList members;
            FillDeptEmployees(members, EmpDisplayMode, m_dept.DeptID);
            m_writer.StartElement("detail_records");
            for (int id : members.IDs) {
                // Loaded directly and not through LoadEmployee, which would replace m_dept, the
                // department being written.
                m_employee.Clear();
                m_employee.EmpID = id;
                m_employee.Load();
                m_writer.StartElement("detail_record");
                Field(pMemberLast, m_employee.LastName());
                Field(pMemberFirst, m_employee.FirstName());
                Field(pMemberCode, m_employee.EmpCode());
                m_writer.EndElement();
            }
            m_writer.EndElement();
        }
        m_writer.EndElement();
    }
}

} // namespace

QString ElementFileName(int exportType)
{
    switch (exportType) {
    case etSummary: return QStringLiteral("daysaways.ted");
    case etDetail: return QStringLiteral("daysawayd.ted");
    case etBenefits: return QStringLiteral("benefit.ted");
    case etEmployees: return QStringLiteral("employee.ted");
    case etDepartments: return QStringLiteral("dept.ted");
    default: return QString();
    }
}

// The order of the result is a contract: an element's index is its position in the builder's
// enums, so the file's records come first and the custom items after them. All elements start
// unchecked.
QList<TExportFieldClass> LoadDataElements(int exportType, const QString &folder)
{
    QList<TExportFieldClass> elements;
    const QString fileName = ElementFileName(exportType);
    if (fileName.isEmpty())
        return elements;
    for (const TTransferFieldRec &record : ReadFieldFile(QDir(folder).filePath(fileName)))
        elements.append({record.Caption, record.FieldName, record.DataType, record.MaxLength, false});
    if (exportType == etEmployees) {
        const TUserFieldListClass items{QFontMetrics(QFont())};
        for (int i = 0; i < items.Count(); ++i) {
            const QString desc = items.Items(i)->FieldDesc();
            elements.append({desc, desc, QStringLiteral("S"), 50, false});
        }
    }
    return elements;
}

// Compares the whole format text; a format other than these two counts as having no decimals.
QString HourPrecision(const QString &hourFormat)
{
    if (hourFormat == u"#,##0.00")
        return QStringLiteral("2");
    if (hourFormat == u"#,##0.0")
        return QStringLiteral("1");
    return QStringLiteral("0");
}

void WriteTransferDocument(const TExportSettings &settings, TTransferWriter &writer, const TExportProgress &progress)
{
    TExportBuilder builder(settings, writer, progress);
    builder.WriteDocument();
}

// The order matters: the writer is finished and the file closed before the plug-in opens it by
// name, so that it finds the complete document. The file object is declared after the temporary
// file and is therefore destroyed first, which closes the handle before the file is removed, also
// when an exception leaves early.
int RunExportFile(const TExportSettings &settings, const TEIPluginRecClass &plugin, const TExportProgress &progress)
{
    // Removed when this goes, on every way out.
    const std::unique_ptr<QTemporaryFile> transfer = GetTempTransferName();
    // Written unbuffered (the writer gathers its own blocks), so a disk that fills up fails the write
    // it refuses, with the system's reason.
    QFile out(transfer->fileName());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EExportImportError(QStringLiteral("Cannot open the transfer file %1\r\n%2")
                                     .arg(QDir::toNativeSeparators(out.fileName()), out.errorString()));
    TTransferWriter writer(&out);
    WriteTransferDocument(settings, writer, progress);
    writer.Finish();
    out.close();

    // Lets waiting window events through before the plug-in's call blocks. The callback is
    // optional, as the default progress has none.
    if (progress.ProcessMessages)
        progress.ProcessMessages();
    plugin.FileExport(transfer->fileName());
    return writer.NonAnsiValues();
}

QString ChangedValuesText(int count)
{
    if (count <= 0)
        return QString();
    return count == 1 ? QStringLiteral("1 value held characters that the export file cannot store; they were written as \"?\".")
                      : QStringLiteral("%1 values held characters that the export file cannot store; they were written as \"?\".")
                            .arg(count);
}
