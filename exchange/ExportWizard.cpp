/*
 * Leads the user through an export in six pages: welcome, type of data, elements, records, format
 * with destination, and a summary from which the export runs. LeavePageForward checks a page
 * before it is left and stores the dates that were chosen. Settings then gathers the controls and
 * those stored dates into the structure that RunExport passes to RunExportFile. Employee and
 * department data have no record page, so PageAfter and PageBefore step over it in both
 * directions. The rows of the element list and the Elements member share their indexes and must be
 * changed together.
 */
#include "exchange/ExportWizard.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/settings/TPrefer.h"
#include "widgets/PickDate.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/QMCombo.h"
#include "core/WaitCursor.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/WindowSizes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The order must follow TExportType, because ExportType takes the index of the chosen line as the
// type.
const QStringList InfoTypes{QStringLiteral("Daysaway Summary Data"), QStringLiteral("Daysaway Detail Data"),
                            QStringLiteral("Employee Benefit Data"), QStringLiteral("Employee Data"),
                            QStringLiteral("Department Data")};
// The name the wizard's size is remembered under, and its least width at 96 dots per inch.
const QString WindowName = QStringLiteral("ExportWizard");
constexpr int MinimumWidth = 480;

} // namespace

// Builds the controls of all pages and connects them. FinishCreate comes last, when every control
// that FormCreate touches exists.
TfrmExport::TfrmExport(QWidget *owner, const QString &transferFolder)
    : TWizardBase(owner, QStringLiteral("E"), 1410, transferFolder)
{
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Data Export Wizard"));

    // Pages 0 and 1: welcome, and the type of data.
    BuildOpeningPages(QStringLiteral("The next few screens will help you export information from Daysaway."), InfoTypes);

    // Page 2: the elements.
    lstDataElements = new TQMCheckListBox(Panel(2));
    lstDataElements->setObjectName(QStringLiteral("lstDataElements"));
    AddPageTitle(2, QStringLiteral("Data Fields"));
    PanelLayout(2)->addWidget(lstDataElements, 1);

    // Page 3: the records.
    AddPageTitle(3, QStringLiteral("Record Selection"));
    pnlDaysaway = new QWidget(Panel(3));
    pnlDaysaway->setObjectName(QStringLiteral("pnlDaysaway"));
    auto *range = new QGridLayout(pnlDaysaway);
    btnAll = new QRadioButton(QStringLiteral("All Daysaway Entries"), pnlDaysaway);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnSelect = new QRadioButton(QStringLiteral("Selected Daysaway Entries"), pnlDaysaway);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setChecked(true);
    range->addWidget(btnAll, 0, 0, 1, 3);
    range->addWidget(btnSelect, 1, 0, 1, 3);
    // Makes one row of label, date box and picker button. The button is named after its box:
    // "txtStartDate" loses its first three letters and becomes "spdStartDate". Rows on pnlDaysaway
    // are also collected in m_rangeControls, which btnRangeClick enables and disables together;
    // the As Of row stays out of it.
    auto addDateRow = [this](QGridLayout *grid, int row, const QString &caption, const QString &name, QWidget *parent) {
        auto *label = new QLabel(caption, parent);
        auto *box = new TDateEdit(parent);
        box->setObjectName(name);
        auto *button = new QToolButton(parent);
        button->setObjectName(QStringLiteral("spd") + name.mid(3));
        button->setText(QStringLiteral("..."));
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(button, row, 2);
        // The box pointer is captured by value, since the local variable is gone by the time the
        // button is clicked.
        connect(button, &QToolButton::clicked, this, [this, box] { spdDateClick(box); });
        if (parent == pnlDaysaway)
            m_rangeControls << label << box << button;
        return box;
    };
    txtStartDate = addDateRow(range, 2, QStringLiteral("Starting on"), QStringLiteral("txtStartDate"), pnlDaysaway);
    txtEndDate = addDateRow(range, 3, QStringLiteral("Ending on"), QStringLiteral("txtEndDate"), pnlDaysaway);
    pnlBenefits = new QWidget(Panel(3));
    pnlBenefits->setObjectName(QStringLiteral("pnlBenefits"));
    auto *benefits = new QGridLayout(pnlBenefits);
    txtAsOfDate = addDateRow(benefits, 0, QStringLiteral("As Of"), QStringLiteral("txtAsOfDate"), pnlBenefits);
    chkReasons = new QCheckBox(QStringLiteral("Export all Reasons"), pnlBenefits);
    chkReasons->setObjectName(QStringLiteral("chkReasons"));
    chkReasons->setChecked(true);
    benefits->addWidget(chkReasons, 1, 0, 1, 3);
    PanelLayout(3)->addWidget(pnlDaysaway);
    PanelLayout(3)->addWidget(pnlBenefits);
    PanelLayout(3)->addStretch(1);

    // Page 4: the format and the file.
    txtExportFile = new QLineEdit(Panel(4));
    txtExportFile->setObjectName(QStringLiteral("txtExportFile"));
    spdBrowse = new QPushButton(QStringLiteral("Browse..."), Panel(4));
    spdBrowse->setObjectName(QStringLiteral("spdBrowse"));
    // Stays off until a format is chosen, because the file dialog needs the plug-in's extension
    // and filter; cboFileTypeClick turns it on.
    spdBrowse->setEnabled(false);
    auto *file = new QHBoxLayout;
    file->addWidget(txtExportFile, 1);
    file->addWidget(spdBrowse);
    AddPageTitle(4, QStringLiteral("Data Format"));
    PanelLayout(4)->addWidget(cboFileType);
    PanelLayout(4)->addLayout(file);
    PanelLayout(4)->addWidget(grpPrompt);
    PanelLayout(4)->addStretch(1);

    // Page 5: the summary and the run.
    BuildSummaryPage();

    for (TDateEdit *box : {txtStartDate, txtEndDate, txtAsOfDate}) {
        // Required from the start ("Selected Daysaway Entries" is the first choice); checked once the
        // record page is reached.
        box->SetRequiredField(true);
        box->SetValidateInput(false);
        // Neither going back nor choosing all entries needs a date, so these two controls are
        // named as exempt from the check.
        box->SetNoCheckTargets({cmdBack, btnAll});
        // The wizard words the messages itself: which date is missing, or the box's own text.
        box->OnValidateError = [this](TDateEdit *edit, const QString &message) {
            ReportDateError(edit, message, edit->text().trimmed().isEmpty());
        };
    }

    // This signal comes only from the user's own choice, so setting the index to -1 in FormCreate
    // does not load any elements. It also comes when the same type is chosen again, which reloads
    // the list and clears its ticks.
    connect(cboInfoType, &QComboBox::activated, this, &TfrmExport::cboInfoTypeClick);
    connect(lstDataElements, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { lstDataElementsDblClick(lstDataElements->row(item)); });
    // The clicked signal is not sent by setChecked, so btnRangeClick runs only when the user picks
    // one of the two.
    connect(btnAll, &QRadioButton::clicked, this, &TfrmExport::btnRangeClick);
    connect(btnSelect, &QRadioButton::clicked, this, &TfrmExport::btnRangeClick);
    connect(spdBrowse, &QPushButton::clicked, this, &TfrmExport::spdBrowseClick);

    FinishCreate();
}

// Called here, while the object is still a complete TfrmExport. From the base class destructor a
// virtual call would no longer reach this class, and its controls would be gone.
TfrmExport::~TfrmExport()
{
    RunFormDestroy();
}

// Sets the starting state: no type and no format chosen, no range stored, and today as the As Of
// date. The date format is set before the date so that the box shows it in the user's format.
void TfrmExport::FormCreate()
{
    StartDate = 0;
    EndDate = 0;
    cboInfoType->setCurrentIndex(-1);
    cboFileType->setCurrentIndex(-1);
    ApplyFormFonts(this);
    for (TDateEdit *box : {txtStartDate, txtEndDate, txtAsOfDate})
        box->SetDateFormat(DateDisplayFormat);
    txtAsOfDate->SetDate(Today());

    ShowFirstPage(QStringLiteral("ShowExportPage"));
    LoadPlugins();
}

void TfrmExport::FormActivate()
{
    // Only the first activation restores the size. Later ones, such as the return from a message
    // box, must leave a size the user has changed since.
    if (FirstActivation())
        RestoreWindowSize(this, WindowName, FirstSize());
    ResetCursor();
}

// Finds a size in which no page needs more room than the window gives. The largest page is added
// to what surrounds a page: a window hint of 460 by 400 around a page of 400 by 250 leaves 60 by
// 150, and with a largest page of 500 by 300 this makes 560 by 450. The least width, scaled to the
// screen, and the window's own minimum are applied last.
QSize TfrmExport::FirstSize() const
{
    QSize pages;
    for (int page = 0; page < PageCount; ++page)
        pages = pages.expandedTo(Panel(page)->sizeHint()).expandedTo(Panel(page)->minimumSizeHint());
    // The buttons and margins around the page shown now.
    const QSize around = sizeHint() - Panel(CurrentPage)->sizeHint();
    return (around + pages).expandedTo(QSize(ScaleByDPI(MinimumWidth), 0)).expandedTo(minimumSizeHint());
}

void TfrmExport::FormDestroy()
{
    SaveWindowSize(this, WindowName);
    SaveSkipChoice(QStringLiteral("ShowExportPage"));
}

// Without a choice the index is -1, the value of etNone.
int TfrmExport::ExportType() const
{
    return cboInfoType->currentIndex();
}

// Employee and department exports use neither a date range nor an As Of date, so the record page
// would have nothing to ask.
bool TfrmExport::SkipsRecordPage() const
{
    return ExportType() == etEmployees || ExportType() == etDepartments;
}

// Must stay the mirror of PageBefore: page 2 leads to 4 for the types without a record page, and
// page 4 leads back to 2.
int TfrmExport::PageAfter(int page) const
{
    return page == 2 && SkipsRecordPage() ? 4 : page + 1;
}

int TfrmExport::PageBefore(int page) const
{
    return page == 4 && SkipsRecordPage() ? 2 : page - 1;
}

// Returns false to keep the user on the page, after a message has named what is missing. Besides
// checking, it prepares page 3 when page 2 is left and fills StartDate, EndDate and AsOfDate when
// page 3 is left, so Settings relies on the pages having been passed in order.
bool TfrmExport::LeavePageForward(int page)
{
    const int type = ExportType();
    switch (page) {
    case 1:
        return CheckDataSelection(QStringLiteral("Please select the type of data you wish to export."));
    case 2: {
        bool any = false;
        for (int row = 0; row < lstDataElements->count(); ++row)
            any = any || lstDataElements->Checked(row);
        if (!any) {
            Refuse(QStringLiteral("Required selection"), QStringLiteral("Please select the items you wish to export."),
                   lstDataElements);
            return false;
        }
        // The record page shows the panel of the type.
        if (type == etSummary || type == etDetail) {
            pnlDaysaway->show();
            pnlBenefits->hide();
            // With all entries chosen, the boxes are empty and disabled, so their checks must stay
            // off when the user comes through here a second time.
            if (btnSelect->isChecked()) {
                txtStartDate->SetValidateInput(true);
                txtEndDate->SetValidateInput(true);
            }
        } else if (type == etBenefits) {
            pnlBenefits->show();
            pnlDaysaway->hide();
            txtAsOfDate->SetValidateInput(true);
        }
        return true;
    }
    case 3:
        if (type == etSummary || type == etDetail) {
            if (btnSelect->isChecked()) {
                if (!CheckDateBox(txtStartDate, QStringLiteral("Please select your Starting on Date."))
                    || !CheckDateBox(txtEndDate, QStringLiteral("Please select your Ending on Date.")))
                    return false;
                StartDate = txtStartDate->Date();
                EndDate = txtEndDate->Date();
                // Equal dates are accepted and give a range of one day.
                if (EndDate < StartDate) {
                    Refuse(QStringLiteral("Date range error"),
                           QStringLiteral("The Ending on Date can not be before the Starting on Date.  Please select your "
                                          "date range again."),
                           txtStartDate);
                    return false;
                }
            } else {
                // A range wide enough for all entries. The builder still uses it to find the
                // employees who have entries, although it does not narrow their entries by it when
                // SelectedRange is false.
                StartDate = EncodeDate(1900, 1, 1);
                EndDate = EncodeDate(2999, 12, 31);
            }
        } else {
            // Only benefits get here, since the other two types do not pass through this page.
            if (!CheckDateBox(txtAsOfDate, QStringLiteral("Please select the As Of date for calculating employee benefits.")))
                return false;
            AsOfDate = txtAsOfDate->Date();
        }
        return true;
    case 4:
        // The format is asked for first, because Browse, which helps to fill in the file name,
        // works only once a format is chosen.
        if (!ChosenPlugin()) {
            Refuse(QStringLiteral("Required selection"), QStringLiteral("Please select the export format for your data."),
                   cboFileType);
            return false;
        }
        if (txtExportFile->text().trimmed().isEmpty()) {
            Refuse(QStringLiteral("Required selection"),
                   QStringLiteral("Please select the destination file for your data."), txtExportFile);
            return false;
        }
        return CheckDelimiter();
    default:
        return true;
    }
}

QString TfrmExport::RunCaption() const
{
    return QStringLiteral("&Export");
}

void TfrmExport::cboInfoTypeClick()
{
    LoadDataElements();
}

// Empties the list and Elements together, then fills both in the same order. If the definition
// file cannot be read, both stay empty, and page 2 cannot be left because nothing can be ticked.
void TfrmExport::LoadDataElements()
{
    lstDataElements->clear();
    Elements.clear();
    const int type = ExportType();
    if (type < 0)
        return;
    try {
        // The leading colons select the free function; without them the name would mean this
        // method itself.
        Elements = ::LoadDataElements(type, TransferFolder());
    } catch (const EExportImportError &error) {
        AppMessageDlg(error.Message(), QString(), mtError, mbOK);
        return;
    }
    for (const TExportFieldClass &element : Elements)
        lstDataElements->AddItem(element.Caption, 0, false);
}

void TfrmExport::lstDataElementsDblClick(int row)
{
    // The row is -1 when the list does not know the item.
    if (row >= 0 && row < lstDataElements->count())
        lstDataElements->SetChecked(row, !lstDataElements->Checked(row));
}

// The base class handles the choice first; only then is ChosenPlugin asked whether Browse can be
// used.
void TfrmExport::cboFileTypeClick()
{
    TWizardBase::cboFileTypeClick();
    spdBrowse->setEnabled(ChosenPlugin() != nullptr);
}

// Turning to all entries empties both date boxes and drops their checks, so a half-typed date
// cannot hold the user up. Turning back makes them required again, but the earlier dates do not
// return.
void TfrmExport::btnRangeClick()
{
    const bool select = btnSelect->isChecked();
    for (TDateEdit *box : {txtStartDate, txtEndDate}) {
        if (!select)
            box->clear();
        box->SetRequiredField(select);
        box->SetValidateInput(select);
    }
    for (QWidget *control : m_rangeControls)
        control->setEnabled(select);
}

// Tells the user about a bad date and puts the focus back into its box. For a missing date the
// wording depends on the box and the message passed in is not used; for an invalid one the message
// is shown as it is.
void TfrmExport::ReportDateError(TDateEdit *box, const QString &message, bool missing)
{
    ResetCursor();
    if (missing) {
        const QString text = box == txtStartDate ? QStringLiteral("Please select your Starting on date.")
                             : box == txtEndDate ? QStringLiteral("Please select your Ending on date.")
                                                 : QStringLiteral("Please select the As Of date for calculating employee benefits.");
        AppMessageDlg(QStringLiteral("Required field"), text, mtInformation, mbOK);
    } else {
        AppMessageDlg(QStringLiteral("Invalid date"), message, mtInformation, mbOK);
    }
    box->setFocus(Qt::OtherFocusReason);
}

// Runs the box's own check and reports its two kinds of failure. The exception type decides which
// wording is used, so a required date that is missing is not reported as an invalid one.
void TfrmExport::txtDateExit(TDateEdit *box)
{
    try {
        box->ValidateDate();
    } catch (const ERequiredDateError &error) {
        ReportDateError(box, error.Message(), true);
    } catch (const EInvalidDateError &error) {
        ReportDateError(box, error.Message(), false);
    }
}

// The empty case is handled first with the caller's wording. The check is then switched on, as the
// constructor leaves it off, and the date is validated.
bool TfrmExport::CheckDateBox(TDateEdit *box, const QString &missingText)
{
    if (box->text().trimmed().isEmpty()) {
        Refuse(QStringLiteral("Required field"), missingText, box);
        return false;
    }
    box->SetValidateInput(true);
    try {
        box->ValidateDate();
    } catch (const std::exception &) {
        // The first validation only gives the yes or no. This runs it again to have the failure
        // worded and shown, so the user sees one message.
        txtDateExit(box);
        return false;
    }
    return true;
}

// A cancelled picker leaves the box as it was. A picked date goes through the same check as a
// typed one.
void TfrmExport::spdDateClick(TDateEdit *box)
{
    TfrmPickDate picker(this);
    picker.DateText = box->text();
    if (ExecModal(&picker) != QDialog::Accepted)
        return;
    box->setText(picker.DateText);
    txtDateExit(box);
}

// Chooses the starting folder in three steps: the folder of the name already typed, then the
// folder of the last choice, then the personal folder. A name typed without a folder counts as
// lying in the current directory, so the remembered folder is used only while the box is empty.
void TfrmExport::spdBrowseClick()
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    if (!plugin)
        return;
    QString folder;
    if (!txtExportFile->text().trimmed().isEmpty())
        folder = QFileInfo(txtExportFile->text()).absolutePath();
    if (folder.isEmpty())
        folder = ReadPreferenceValue(1, QStringLiteral("ExportPath"));
    if (folder.isEmpty())
        folder = GetSpecialFolder(SpecialFolderKind::Personal);
    // Goes into the dialog as the suggested name and comes back as the chosen file, which is why
    // its folder can be remembered below.
    QString fileName = QFileInfo(txtExportFile->text()).fileName();
    int filterIndex = 1;
    const bool chosen = ShowFileDialog(this, plugin->FileExt, plugin->FileFilter, folder, QStringLiteral("Export Data File"),
                                       fileName, filterIndex, false, true, false, false, false);
    if (chosen) {
        txtExportFile->setText(fileName);
        SavePreferenceValue(1, QStringLiteral("ExportPath"), QFileInfo(fileName).absolutePath(), CurrentUserName);
    }
    ResetCursor();
}

// Words the choices for the last page, with tabs between captions and values. The line about which
// employees are included appears for the types whose employee lists follow EmpDisplayMode. The
// dates are taken from the boxes, so they read just as the user sees them.
QString TfrmExport::BuildSummary() const
{
    const int type = ExportType();
    QString text = QStringLiteral("Export:\t") + cboInfoType->currentText();
    if (type == etBenefits || type == etEmployees || type == etDepartments) {
        text += EmpDisplayMode == 0   ? QStringLiteral(" (Includes All Employees)")
                : EmpDisplayMode == 1 ? QStringLiteral(" (Current Employees Only)")
                                      : QStringLiteral(" (Former Employees Only)");
    }
    if (type == etSummary || type == etDetail) {
        if (btnSelect->isChecked())
            text += QStringLiteral("\n\nFrom:\t") + txtStartDate->text() + QStringLiteral("\nTo:\t") + txtEndDate->text();
        else
            text += QStringLiteral("\n\nAll Daysaway Entries");
    } else if (type == etBenefits) {
        text += QStringLiteral("\n\nFor:\t") +
                (chkReasons->isChecked() ? QStringLiteral("All Reasons") : QStringLiteral("Reasons with a Balance or Time Taken")) +
                QStringLiteral("\nAs Of: \t") + txtAsOfDate->text();
    }
    return text + SummaryTail(txtExportFile->text(), lblSummary->width());
}

// Copies Elements and sets the ticks in the copy, as the member itself never holds them. Dates
// that do not belong to the chosen type are passed along as they stand; the builder does not read
// them for that type.
TExportSettings TfrmExport::Settings() const
{
    TExportSettings settings;
    settings.ExportType = ExportType();
    settings.Elements = Elements;
    // Row and element are matched by index; the second bound keeps the loop inside the list if it
    // holds fewer rows.
    for (int row = 0; row < settings.Elements.size() && row < lstDataElements->count(); ++row)
        settings.Elements[row].Checked = lstDataElements->Checked(row);
    settings.StartDate = StartDate;
    settings.EndDate = EndDate;
    settings.SelectedRange = btnSelect->isChecked();
    settings.AsOfDate = AsOfDate;
    settings.AllReasons = chkReasons->isChecked();
    settings.FileName = txtExportFile->text();
    settings.Delimiter = DelimiterText();
    return settings;
}

// Runs the export and then either offers another one or closes the wizard. The buttons are off and
// m_running is set for the whole run, since progress updates can let window events through and a
// second run must not start inside the first.
void TfrmExport::RunExport()
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    if (!plugin)
        return;
    SetButtonsEnabled(false);
    m_running = true;
    const TExportProgress progress = BarProgress(ProgressBar);

    int changed = 0;
    QString title, text;
    {
        // The block ends the wait cursor before any message box opens.
        const TWaitCursor wait;
        try {
            changed = RunExportFile(Settings(), *plugin, progress);
        } catch (const ERecordFetchError &error) {
            title = ERecordFetchError::Title();
            text = error.Message();
        } catch (const std::exception &error) {
            title = QString::fromUtf8(error.what());
            // A title that is not empty is the mark of a failed run, so an exception without a
            // message must be given one, or the run would be reported as complete.
            if (title.isEmpty())
                title = QStringLiteral("An unexpected error occurred.");
        }
    }
    // Both lines run after success and failure alike, because the handlers above leave the block
    // normally.
    m_running = false;
    SetButtonsEnabled(true);
    if (!title.isEmpty()) {
        // Nothing was written: the wizard stays on its page for another try.
        AppMessageDlg(title, text, text.isEmpty() ? mtError : mtInformation, mbOK);
        return;
    }
    // The last progress step passes the index of the last record, one less than the maximum, so
    // the bar is filled here.
    ProgressBar->setValue(ProgressBar->maximum());
    if (changed > 0)
        AppMessageDlg(QStringLiteral("Characters replaced"), ChangedValuesText(changed), mtInformation, mbOK);
    if (AppMessageDlg(QStringLiteral("Export Again ?"), QStringLiteral("Export complete.  Do you want to Export another file?"),
                      mtConfirmation, mbYes | mbNo) == mrYes) {
        // Yes returns to the start for another export in the same window; the other answers close
        // the wizard as accepted, since the export itself has succeeded.
        StartAgain();
    } else {
        accept();
    }
}
