#include "windows/records/RecEdit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/WaitCursor.h"
#include "core/records/TSQLRec.h"
#include "windows/help/HelpContext.h"

TfrmRecEdit::TfrmRecEdit(QWidget *owner, int helpContext)
    : TForm(owner), m_helpContext(helpContext)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);

    auto *main = new QVBoxLayout(this);
    m_fields = new QVBoxLayout;
    main->addLayout(m_fields, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    main->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &TfrmRecEdit::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &TfrmRecEdit::cmdHelpClick);
}

TfrmRecEdit::~TfrmRecEdit() = default;

void TfrmRecEdit::FormActivate()
{
    TSQLRecClass *record = Record();
    if (!record)
        return;
    setWindowTitle(CaptionFor(IsNewRecord()));
    // The values are shown once. Later activations follow this dialog's own message boxes, and copying the
    // record again then would throw away a new record's start values or what the user chose since.
    if (FirstActivation())
        ShowRecord();
    // A record another user holds is shown, but only its holder may save it.
    cmdOK->setEnabled(record->Holder() == CurrentUserName);
    ResetCursor();
}

void TfrmRecEdit::cmdOKClick()
{
    cmdOK->setFocus();
    StoreEdits();
    if (ValidateAndSave())
        accept();
}

void TfrmRecEdit::cmdHelpClick()
{
    TWaitCursor wait;
    ShowHelpContext(m_helpContext);
}

bool TfrmRecEdit::ValidateAndSave()
{
    if (!Validate())
        return false;
    return SaveRecord();
}

bool TfrmRecEdit::FormCloseQuery()
{
    TSQLRecClass *record = Record();
    if (!record)
        return true;
    StoreEdits();
    if (!record->Modified() || !cmdOK->isEnabled())
        return true;
    switch (AppMessageDlg(QStringLiteral("Save Changes ?"), ModifiedText(), mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
        return ValidateAndSave();
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TfrmRecEdit::ShowDuplicate(const QString &title, const QString &text)
{
    ResetCursor();
    AppMessageDlg(title, text, mtInformation, mbOK);
}

void TfrmRecEdit::FocusFirstField()
{
    if (QWidget *field = FirstField())
        field->setFocus();
}
