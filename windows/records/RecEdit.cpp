#include "windows/records/RecEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/WaitCursor.h"
#include "core/records/TSQLRec.h"
#include "widgets/help/HelpContext.h"

namespace {

void CollectTabStops(QLayout *layout, QList<QWidget *> &stops);

void CollectTabStops(QLayoutItem *item, QList<QWidget *> &stops)
{
    if (!item)
        return;
    if (QLayout *inner = item->layout()) {
        CollectTabStops(inner, stops);
    } else if (QWidget *widget = item->widget()) {
        // A radio button stays in the chain whatever its policy: a dialog may let Tab stop on a group's
        // checked button only, and which one that is changes.
        if ((widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QRadioButton *>(widget))
            stops << widget;
        if (widget->layout()) // a group box's buttons
            CollectTabStops(widget->layout(), stops);
    }
}

// The widgets that take the focus by Tab, in the order the layout shows them: row by row in a form.
void CollectTabStops(QLayout *layout, QList<QWidget *> &stops)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                CollectTabStops(form->itemAt(row, role), stops);
        return;
    }
    for (int i = 0; i < layout->count(); ++i)
        CollectTabStops(layout->itemAt(i), stops);
}

} // namespace

TfrmRecEdit::TfrmRecEdit(QWidget *owner, int helpContext)
    : TForm(owner)
{
    SetHelpContext(helpContext);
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
    if (FirstActivation()) {
        ShowRecord();
        FitTextBoxes();
        ArrangeTabOrder();
        FocusFirstField();
    }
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
    ShowHelpContext(HelpContext());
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
    AppMessageDlg(title, text, mtInformation, mbOK);
}

void TfrmRecEdit::ArrangeTabOrder()
{
    // The buttons exist before the subclass adds its fields; Tab follows the layout instead, from the
    // first field down to OK, Cancel and Help.
    QList<QWidget *> stops;
    CollectTabStops(m_fields, stops);
    stops << cmdOK << cmdCancel << cmdHelp;
    for (int i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1], stops[i]);
}

void TfrmRecEdit::FitTextBoxes()
{
    // A box is laid out for a short text; the one it opens with shows whole and from its start, and the
    // window widens with it.
    for (QLineEdit *edit : findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
        if (edit->isHidden() || edit->text().isEmpty())
            continue;
        // The box's own width for its usual seventeen letters, less those letters, plus its text.
        const QFontMetrics metrics(edit->font());
        const int needed = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'))
                           + metrics.horizontalAdvance(edit->text()) + 1;
        if (needed > edit->sizeHint().width())
            edit->setMinimumWidth(needed);
    }
}

void TfrmRecEdit::FocusFirstField()
{
    if (QWidget *field = FirstField())
        field->setFocus();
}
