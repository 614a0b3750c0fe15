/*
 * Edits a days-away reason: its description, two flags and display colour. The record is the
 * caller's; ShowRecord fills the controls from it and the handlers write each change back. The
 * colour box carries the stored value as item data, and the description field previews the colour
 * in its own text. Because the colour box also signals changes made by code, m_showing is raised
 * around those, and cboColorBoxChange then leaves the record alone.
 */
#include "windows/records/ReasonRec.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/WaitCursor.h"
#include "core/records/TReason.h"
#include "forms/ScreenMetrics.h"
#include "widgets/EntryPictures.h"
#include "widgets/controls/TextLimit.h"

namespace {

// Colours as the Reason table stores them: 0x00BBGGRR, negative values naming system colours.
struct NamedColor {
    const char *Name;
    qint32 Value;
};

// ColorIndex searches the box in this order and takes the first line with the value, so a value
// listed twice would show under its earlier name.
constexpr NamedColor BoxColors[] = {
    {"Default", TReasonRecClass::DefaultDisplayColor},
    // the standard colours
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
    // the extended colours
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
    // system colours ("Default" is the window text)
    {"Highlight", qint32(0xFF00000D)}, {"Gray Text", qint32(0xFF000011)},
    {"Button Text", qint32(0xFF000012)},
};

const QString CustomColor = QStringLiteral("Custom...");

QPixmap Swatch(const QColor &color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    return pixmap;
}

// Red goes in the lowest byte, the reverse of the usual RGB order: red 255, green 128, blue 0
// gives 0x0080FF.
qint32 StoredValue(const QColor &color)
{
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}

} // namespace

TfrmReasonRec::TfrmReasonRec(QWidget *owner)
    : TfrmRecEdit(owner, 120)
{
    setWindowTitle(QStringLiteral("Daysaway Reason"));
    txtReason = new QLineEdit(this);
    txtReason->setObjectName(QStringLiteral("txtReason"));
    SetTextLimit(txtReason, 30);
    chkActive = new QCheckBox(QStringLiteral(" Reason is Active"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    chkPolicy = new QCheckBox(QStringLiteral(" Reason has Benefit Policy"), this);
    chkPolicy->setObjectName(QStringLiteral("chkPolicy"));
    cboColorBox = new QComboBox(this);
    cboColorBox->setObjectName(QStringLiteral("cboColorBox"));
    for (const NamedColor &named : BoxColors)
        cboColorBox->addItem(QIcon(Swatch(StoredColor(named.Value, palette()))), QLatin1String(named.Name),
                             QVariant::fromValue<qint32>(named.Value));
    // Added without item data, which is how the handler recognises it. It has to stay the last
    // line, since ColorIndex inserts new colours just above the end.
    cboColorBox->addItem(CustomColor);
    spdDefault = new QToolButton(this);
    spdDefault->setObjectName(QStringLiteral("spdDefault"));
    spdDefault->setText(QStringLiteral("Reset to Default Color"));
    chkRestricted = new QCheckBox(QStringLiteral("Reason is Restricted"), this);
    chkRestricted->setObjectName(QStringLiteral("chkRestricted"));
    chkRestricted->setVisible(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Description"), txtReason);
    form->addRow(QString(), chkActive);
    form->addRow(QString(), chkPolicy);
    form->addRow(QStringLiteral("Display Color"), cboColorBox);
    form->addRow(QString(), spdDefault);
    FieldsLayout()->addLayout(form);

    connect(txtReason, &QLineEdit::editingFinished, this, [this] {
        if (m_record)
            m_record->SetReason(txtReason->text());
    });
    connect(chkActive, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_record)
            m_record->SetActiveFlag(checked);
    });
    connect(chkPolicy, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_record)
            m_record->SetPolicyFlag(checked);
    });
    // Connected after the box is filled, because adding the first item already changes the current
    // index.
    connect(cboColorBox, &QComboBox::currentIndexChanged, this, &TfrmReasonRec::cboColorBoxChange);
    connect(spdDefault, &QToolButton::clicked, this, &TfrmReasonRec::spdDefaultClick);

    FinishCreate();
}

TfrmReasonRec::~TfrmReasonRec()
{
    RunFormDestroy();
}

void TfrmReasonRec::FormCreate()
{
    ApplyFormFonts(this);
}

TSQLRecClass *TfrmReasonRec::Record() const { return m_record; }
bool TfrmReasonRec::IsNewRecord() const { return m_record && m_record->ReasonID == 0; }

QString TfrmReasonRec::CaptionFor(bool isNew) const
{
    return isNew ? QStringLiteral("New Daysaway Reason") : QStringLiteral("Edit Daysaway Reason");
}

QString TfrmReasonRec::ModifiedText() const
{
    return QStringLiteral("This Daysaway Reason record has been modified.  Do you want to save your changes?");
}

QWidget *TfrmReasonRec::FirstField() const { return txtReason; }

// Returns the line holding the colour, adding one when there is none, so the result can always be
// selected. At first the box has 25 lines with "Custom..." at index 24; a new colour goes in at 24
// and "Custom..." moves to 25. Asking for the same colour again finds that line instead of adding
// another.
int TfrmReasonRec::ColorIndex(qint32 color)
{
    for (int i = 0; i < cboColorBox->count(); ++i) {
        const QVariant data = cboColorBox->itemData(i);
        if (data.isValid() && data.value<qint32>() == color)
            return i;
    }
    // a colour of the user's own: a line of its own above "Custom..."
    const int at = cboColorBox->count() - 1;
    cboColorBox->insertItem(at, QIcon(Swatch(StoredColor(color, palette()))),
                            QStringLiteral("#%1").arg(quint32(color) & 0xFFFFFF, 6, 16, QLatin1Char('0')),
                            QVariant::fromValue<qint32>(color));
    return at;
}

qint32 TfrmReasonRec::SelectedColor() const
{
    const QVariant data = cboColorBox->currentData();
    // Without the validity test the empty data of "Custom..." would read as 0, which is Black.
    return data.isValid() ? data.value<qint32>() : TReasonRecClass::DefaultDisplayColor;
}

void TfrmReasonRec::ShowRecord()
{
    // setCurrentIndex emits currentIndexChanged like a user's choice would; the flag keeps merely
    // showing a record from writing to it.
    m_showing = true;
    txtReason->setText(m_record->Reason());
    chkActive->setChecked(m_record->ActiveFlag());
    chkPolicy->setChecked(m_record->PolicyFlag());
    cboColorBox->setCurrentIndex(ColorIndex(m_record->DisplayColor()));
    ShowDescriptionColor(m_record->DisplayColor());
    m_showing = false;
}

void TfrmReasonRec::ShowDescriptionColor(qint32 color)
{
    QPalette colored = txtReason->palette();
    // Resolved against the dialog's palette, not the field's, whose text colour may still be that
    // of an earlier preview.
    colored.setColor(QPalette::Text, StoredColor(color, palette()));
    txtReason->setPalette(colored);
}

void TfrmReasonRec::cboColorBoxChange(int index)
{
    if (m_showing || !m_record || index < 0)
        return;
    if (!cboColorBox->itemData(index).isValid()) {
        // "Custom...": the colour dialog adds the chosen colour as a line of its own
        const QColor chosen = QColorDialog::getColor(StoredColor(m_record->DisplayColor(), palette()), this);
        // The flag must cover ColorIndex as well as the selection: inserting a line above the
        // current one shifts the current index, which signals too. A cancelled colour dialog
        // returns an invalid colour, and the box goes back to the record's colour instead of
        // resting on "Custom...".
        m_showing = true;
        cboColorBox->setCurrentIndex(ColorIndex(chosen.isValid() ? StoredValue(chosen) : m_record->DisplayColor()));
        m_showing = false;
    }
    // By now the box stands on a line with a value, either the one picked or the one selected just
    // above.
    m_record->SetDisplayColor(SelectedColor());
    ShowDescriptionColor(m_record->DisplayColor());
}

void TfrmReasonRec::spdDefaultClick()
{
    if (!m_record)
        return;
    // With the handler silenced, the record and the preview are set explicitly below; this also
    // works when the default line is already selected and no signal would come.
    m_showing = true;
    cboColorBox->setCurrentIndex(ColorIndex(TReasonRecClass::DefaultDisplayColor));
    m_showing = false;
    m_record->SetDisplayColor(TReasonRecClass::DefaultDisplayColor);
    ShowDescriptionColor(TReasonRecClass::DefaultDisplayColor);
}

void TfrmReasonRec::StoreEdits()
{
    // The text may have changed since the last editingFinished; the flags and the colour are
    // already in the record.
    if (m_record)
        m_record->SetReason(txtReason->text());
}

bool TfrmReasonRec::Validate()
{
    // Only the policy wizard disables the policy box, for a new benefit reason that must have a name.
    if (!chkPolicy->isEnabled() && txtReason->text().isEmpty()) {
        AppMessageDlg(QStringLiteral("Required field"),
                      QStringLiteral("Please enter the description for the Daysaway Reason to be used with this benefit."),
                      mtInformation, mbOK);
        // Puts the user back in the field to fill in.
        txtReason->setFocus();
        return false;
    }
    return true;
}

bool TfrmReasonRec::SaveRecord()
{
    return SaveCatching<EDupReasonDescError>(QStringLiteral("Duplicate record error"), [this] {
        // Lives inside the lambda so that, if Save throws, unwinding ends the wait cursor before a
        // handler for the exception runs.
        TWaitCursor wait;
        return m_record->Save(CurrentUserName);
    });
}
