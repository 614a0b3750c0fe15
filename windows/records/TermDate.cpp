/*
 * Asks the user to settle a conflict between an employee's start or termination date and existing
 * entries, by removing the entries or taking over an entry's date. The caller sets Mode, EntryDate
 * and DateText after construction and before showing the window, because the wording is put
 * together from them at the first activation. The two radio buttons write the choice to one flag,
 * which the caller reads through UseDate() once the dialog has been accepted.
 */
#include "windows/records/TermDate.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "windows/records/DialogButtons.h"

TfrmTermDate::TfrmTermDate(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgDialog"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    auto *question = new QLabel(QStringLiteral("Do you want to... "), this);
    m_remove = new QRadioButton(this);
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    // Must agree with m_useDate, which FormCreate sets to false: checking a button from code does
    // not emit clicked, so the flag would not follow a different default here.
    m_remove->setChecked(true);
    auto *noteTitle = new QLabel(QStringLiteral("Note:"), this);
    noteTitle->setObjectName(QStringLiteral("lblNote"));
    QFont bold = noteTitle->font();
    bold.setBold(true);
    noteTitle->setFont(bold);
    auto *note = new QLabel(QStringLiteral("If entries are removed they will NOT be available on the Restore Daysaway screen."), this);
    note->setWordWrap(true);
    m_useDateButton = new QRadioButton(this);
    m_useDateButton->setObjectName(QStringLiteral("btnUseDate"));
    const TDialogButtons buttons = AddDialogButtons(this, false);
    m_ok = buttons.OK;
    m_cancel = buttons.Cancel;

    auto *noteRow = new QHBoxLayout;
    noteRow->addSpacing(20);
    noteRow->addWidget(noteTitle, 0, Qt::AlignTop);
    noteRow->addWidget(note, 1);
    auto *text = new QVBoxLayout;
    text->addWidget(m_message);
    text->addWidget(question);
    text->addWidget(m_remove);
    text->addLayout(noteRow);
    text->addWidget(m_useDateButton);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons.Row);

    connect(m_remove, &QRadioButton::clicked, this, &TfrmTermDate::btnRemoveClick);
    connect(m_useDateButton, &QRadioButton::clicked, this, &TfrmTermDate::btnUseDateClick);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last, when the widgets, layouts and connections are in place.
    FinishCreate();
}

TfrmTermDate::~TfrmTermDate()
{
    // Called from this destructor because a virtual call made later, from a base destructor, would
    // no longer reach this class.
    RunFormDestroy();
}

void TfrmTermDate::FormCreate()
{
    // The system's message font, as the message boxes have it.
    setFont(QApplication::font("QMessageBox"));
    m_useDate = false;
}

void TfrmTermDate::FormActivate()
{
    // A later activation, for instance after switching back from another window, leaves the texts
    // as they are.
    if (!FirstActivation())
        return;
    // The entry's date is formatted here, while DateText goes into the removal text just as the
    // caller supplied it. In start mode the two can differ in style.
    const QString entryDate = FormatDate(EntryDate, DateDisplayFormat);
    const QString opening = QStringLiteral("This employee has a daysaway entry");
    if (Mode == TMode::StartDate) {
        setWindowTitle(QStringLiteral("Start Date Error"));
        m_message->setText(opening + QStringLiteral(" before the Start Date entered."));
        m_remove->setText(QStringLiteral("Remove all entries before the entered Start Date (") + DateText + QStringLiteral(")."));
        m_useDateButton->setText(QStringLiteral("Use the date of the first entry (") + entryDate
                                 + QStringLiteral(") as the Start Date."));
    } else {
        setWindowTitle(QStringLiteral("Termination Date Error"));
        m_message->setText(opening + QStringLiteral(" after the Term Date entered."));
        m_remove->setText(QStringLiteral("Remove all entries after the entered Term Date (") + DateText + QStringLiteral(")."));
        m_useDateButton->setText(QStringLiteral("Use the date of the last entry (") + entryDate
                                 + QStringLiteral(") as the Term Date."));
    }
}

void TfrmTermDate::btnUseDateClick()
{
    m_useDate = true;
}

void TfrmTermDate::btnRemoveClick()
{
    m_useDate = false;
}
