/*
 * Shows the benefit policies as an editable list, with TfrmEditableList supplying the general list
 * behaviour and this class the columns, sort rule, texts and record. The constructor sets all of
 * that up before FinishCreate. One record member, m_record, serves loading, deleting and editing:
 * it is loaded in place and the wizard then works on it through a pointer. Resizing takes a second
 * path, which trims the first column so the header fits.
 */
#include "windows/records/Benefits.h"

#include <memory>

#include "core/AppMessage.h"
#include "widgets/RecordFillers.h"
#include "windows/records/BenefitWizard.h"

namespace {
constexpr int BenefitColumn = 0;
constexpr int PolicyColumn = 1;
constexpr int DefaultColumn = 2;
} // namespace

TfrmBenefits::TfrmBenefits(QWidget *owner)
    : TfrmEditableList(owner)
{
    setObjectName(QStringLiteral("frmBenefits"));
    setWindowTitle(QStringLiteral("Benefit Policies"));
    ListName = QStringLiteral("Benefit");
    // The six columns added below take indexes 0 to 5, so the policy id sits at 6, in the one
    // hidden column. Another visible column would move it.
    IdColumn = 6;
    AddColumn(QStringLiteral("Benefit"), 130);
    AddColumn(QStringLiteral("Policy"), 142);
    AddColumn(QStringLiteral("Default"), 54);
    AddColumn(QStringLiteral("Benefit Year"), 80);
    AddColumn(QStringLiteral("Earned Time"), 82);
    AddColumn(QStringLiteral("Rate Change"), 83);
    SetHiddenColumns(1);
    // Runs after the columns are added, since it walks the existing sections. The minimum of 10 is
    // what stops FitHeader from shrinking the first column away.
    for (int i = 0; i < hdrRecList->Sections().Count(); ++i)
        hdrRecList->Sections()[i]->SetMinWidth(10);
    SetHints(QStringLiteral("Benefit Policies Help"), QStringLiteral("New Benefit Policy"),
             QStringLiteral("Edit Benefit Policy"), QStringLiteral("Print Benefit Policies"),
             QStringLiteral("Delete Benefit Policy"));
    grdRecList->OnCompareCol = &TfrmBenefits::ComparePolicies;
    FinishCreate();
}

TfrmBenefits::~TfrmBenefits()
{
    RunFormDestroy();
}

void TfrmBenefits::resizeEvent(QResizeEvent *event)
{
    FitHeader();
    TfrmEditableList::resizeEvent(event);
}

void TfrmBenefits::FitHeader()
{
    // Before the window shows, the header has no width of its own yet.
    if (!isVisible())
        return;
    TQMHeaderSections &sections = hdrRecList->Sections();
    const int last = sections.Count() - 1;
    if (last < 1)
        return;
    // With 571 needed and a header 551 wide, the excess is 20: a first section of 130 becomes 110
    // and its grid column 107. A header with room to spare changes nothing, so the first column is
    // not widened again here.
    int needed = LastColumnWidth();
    for (int i = 0; i < last; ++i)
        needed += sections[i]->Width();
    const int excess = needed - hdrRecList->width();
    if (excess <= 0)
        return;
    sections[0]->SetWidth(sections[0]->Width() - excess); // never below the section's least width
    // Reads the width back instead of reusing the computed one, because the section may have
    // stopped at its minimum.
    grdRecList->SetColWidths(0, sections[0]->Width() - 3);
}

int TfrmBenefits::ComparePolicies(TStringAlignGrid *grid, int col, int row1, int row2)
{
    const int result = CompareByText(grid, col, row1, row2);
    if (result != 0 || col != BenefitColumn)
        return result;
    return CompareByText(grid, PolicyColumn, row1, row2);
}

void TfrmBenefits::LoadRecord()
{
    m_record.Load();
}

void TfrmBenefits::LoadForDelete()
{
    // the policy is read before its lock, so that its own messages can name it
    m_record.Load();
}

int TfrmBenefits::RunEditWindow()
{
    // The wizard titles itself and picks its first page from the policy.
    auto wizard = std::make_unique<TfrmBenefitWizard>(this);
    // The wizard gets the address of m_record, not a copy. The record is a member of this window
    // and so outlives the wizard, which is freed on return.
    wizard->SetPolicy(&m_record);
    return ExecModal(wizard.get());
}

bool TfrmBenefits::FillGrid()
{
    return FillPolicyGrid(grdRecList);
}

QString TfrmBenefits::MissingTitle() const { return QStringLiteral("Missing Benefit Policy record"); }

QString TfrmBenefits::MissingText() const
{
    return QStringLiteral("This Benefit Policy has been deleted by another user and is no longer available.");
}

bool TfrmBenefits::MayDelete(int row, bool block)
{
    Q_UNUSED(block);
    // Decides by the text shown in the grid: only an exact "No" permits deletion, so an empty cell
    // or other wording refuses it and brings up the message.
    if (grdRecList->Cell(DefaultColumn, row) == QLatin1String("No"))
        return true;
    AppMessageDlg(QStringLiteral("Delete error"),
                  QStringLiteral("You cannot delete the ") + grdRecList->Cell(PolicyColumn, row) + QStringLiteral(" ")
                      + grdRecList->Cell(BenefitColumn, row) + QStringLiteral(" policy because it is the default")
                      + QStringLiteral(" policy.  You must have at least one Policy for each")
                      + QStringLiteral(" Benefit.") + QStringLiteral("\r\r")
                      + QStringLiteral("To remove all policies for a benefit")
                      + QStringLiteral(" edit the benefit Reason and unselect the ")
                      + QStringLiteral("'Reason has Benefit Policy'") + QStringLiteral(" option."),
                  mtInformation, mbOK);
    return false;
}
