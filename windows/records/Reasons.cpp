/*
 * Sets up the leave-reason list on top of the general list window: three visible columns, two
 * hidden ones, the grid filling, the messages and the edit dialog.
 */
#include "windows/records/Reasons.h"

#include <memory>

#include "widgets/RecordFillers.h"
#include "widgets/EntryPictures.h"
#include "windows/records/ReasonRec.h"

namespace {
constexpr int ColorColumn = 3;
}

TfrmReasons::TfrmReasons(QWidget *owner)
    : TfrmEditableList(owner)
{
    setObjectName(QStringLiteral("frmReasons"));
    setWindowTitle(QStringLiteral("Daysaway Reasons"));
    // The name and the columns go in before FinishCreate, because the base reads saved settings
    // under ListName and checks a saved sort column against the sections.
    ListName = QStringLiteral("Reason");
    IdColumn = 4;
    AddColumn(QStringLiteral("Reason"), 166);
    AddColumn(QStringLiteral("Active"), 56);
    AddColumn(QStringLiteral("Policy"), 53);
    // The headings take columns 0 to 2, so the hidden ones are 3, the colour, and 4, the ID.
    SetHiddenColumns(2);
    SetHints(QStringLiteral("Reasons Help"), QStringLiteral("New Reason"), QStringLiteral("Edit Reason"),
             QStringLiteral("Print Reasons"), QStringLiteral("Delete Reason"));
    grdRecList->OnCompareCol = &TfrmEditableList::CompareByText;
    FinishCreate();
}

TfrmReasons::~TfrmReasons()
{
    RunFormDestroy();
}

int TfrmReasons::RunEditWindow()
{
    auto dialog = std::make_unique<TfrmReasonRec>(this);
    dialog->SetRecord(&m_record);
    return ExecModal(dialog.get());
}

bool TfrmReasons::FillGrid()
{
    bool deletedExist = false;
    FillReasonGrid(grdRecList, deletedExist);
    return deletedExist;
}

QString TfrmReasons::MissingTitle() const { return QStringLiteral("Missing Reason record"); }

QString TfrmReasons::MissingText() const
{
    return QStringLiteral("This Daysaway Reason has been deleted by another user and is no longer available.");
}

QString TfrmReasons::DeleteErrorTitle() const { return QStringLiteral("Reason delete error"); }

void TfrmReasons::DrawCellText(QPainter *painter, int col, int row, const QRect &rect, bool highlighted)
{
    // A highlighted row keeps the base's text colour, as a stored colour might not show against
    // the highlight.
    if (col != 0 || highlighted) {
        TfrmEditableList::DrawCellText(painter, col, row, rect, highlighted);
        return;
    }
    DrawText(painter, grdRecList->Cell(col, row), rect,
             StoredColor(grdRecList->Cell(ColorColumn, row).toInt(), palette()));
}
