/*
 * Lets the user set printer, page range, copies, collation and duplex for one print job and hands
 * the result back in a TPrintOptions. Setup must run before the window is shown, as it supplies
 * the page count that the range is held to. The printer's own dialog, run by SetupClick, changes
 * m_options and m_printerName at once, while the range and the controls' final state go in when
 * OKClick accepts. A caller should therefore read Options and PrinterName after an accepted
 * dialog.
 */
#include "reports/QMFormSetup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/help/HelpContexts.h"
#include "forms/ScreenMetrics.h"

namespace {

// Returns the widget with its own type, so a control can be made, named and stored in its member
// in one expression.
template <class T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TQMSetupForm::TQMSetupForm(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Report Setup"));
    auto *layout = new QVBoxLayout(this);

    auto *printerGroup = new QGroupBox(QStringLiteral(" Selected Printer "), this);
    auto *printerLayout = new QHBoxLayout(printerGroup);
    PrinterLabel = Named(new QLabel(QStringLiteral("(none)"), printerGroup), "PrinterLabel");
    printerLayout->addWidget(PrinterLabel, 1);
    SetupBtn = Named(new QPushButton(QStringLiteral("&Setup"), printerGroup), "SetupBtn");
    printerLayout->addWidget(SetupBtn);
    layout->addWidget(printerGroup);

    auto *rangeGroup = new QGroupBox(QStringLiteral(" Print Range "), this);
    auto *range = new QGridLayout(rangeGroup);
    AllRB = Named(new QRadioButton(QStringLiteral("All"), rangeGroup), "AllRB");
    SelectionRB = Named(new QRadioButton(QStringLiteral("Selection"), rangeGroup), "SelectionRB");
    PagesRB = Named(new QRadioButton(QStringLiteral("Pages"), rangeGroup), "PagesRB");
    SelectionEdit = Named(new QLineEdit(rangeGroup), "SelectionEdit");
    FromLabel = new QLabel(QStringLiteral("From"), rangeGroup);
    FromEdit = Named(new QLineEdit(rangeGroup), "FromEdit");
    ToLabel = new QLabel(QStringLiteral("to"), rangeGroup);
    ToEdit = Named(new QLineEdit(rangeGroup), "ToEdit");
    range->addWidget(AllRB, 0, 0);
    range->addWidget(SelectionRB, 1, 0);
    range->addWidget(SelectionEdit, 1, 1, 1, 3);
    range->addWidget(PagesRB, 2, 0);
    range->addWidget(FromLabel, 2, 1);
    range->addWidget(FromEdit, 2, 2);
    range->addWidget(ToLabel, 2, 3);
    range->addWidget(ToEdit, 2, 4);
    layout->addWidget(rangeGroup);

    auto *optionsGroup = new QGroupBox(QStringLiteral(" Options "), this);
    auto *options = new QHBoxLayout(optionsGroup);
    options->addWidget(new QLabel(QStringLiteral("&Copies"), optionsGroup));
    CopiesEdit = Named(new QLineEdit(optionsGroup), "CopiesEdit");
    options->addWidget(CopiesEdit);
    CollateCK = Named(new QCheckBox(QStringLiteral("C&ollate"), optionsGroup), "CollateCK");
    DuplexCK = Named(new QCheckBox(QStringLiteral("&Duplex"), optionsGroup), "DuplexCK");
    options->addWidget(CollateCK);
    options->addWidget(DuplexCK);
    layout->addWidget(optionsGroup);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
    CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // Only digits in the number edits; digits, "-" and "," in the selection.
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // The three edits share one validator, which belongs to the window and not to them. An empty
    // text passes the pattern too, so the code that reads these edits has to cope with a missing
    // number.
    CopiesEdit->setValidator(digits);
    FromEdit->setValidator(digits);
    ToEdit->setValidator(digits);
    SelectionEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,-]*")), this));

    // A change of choice toggles two buttons, the one going off and the one going on, so
    // RangeChanged runs twice. That does no harm, since it sets everything from the current
    // checks.
    connect(AllRB, &QRadioButton::toggled, this, [this] { RangeChanged(); });
    connect(SelectionRB, &QRadioButton::toggled, this, [this] { RangeChanged(); });
    connect(PagesRB, &QRadioButton::toggled, this, [this] { RangeChanged(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SetupBtn, &QPushButton::clicked, this, [this] { SetupClick(); });
    FinishCreate();
}

// Uses the controls without null checks, so it can run only once the constructor has made them.
void TQMSetupForm::FormCreate()
{
    AllRB->setChecked(true);
    FromLabel->hide();
    FromEdit->hide();
    ToLabel->hide();
    ToEdit->hide();
    SelectionEdit->setEnabled(false);
    ApplyFormFonts(this);
}

int TQMSetupForm::HelpContext() const
{
    return HelpInstalled() ? 284000 : 2320;
}

// Keeps the page count at 1 or more, because OKClick clamps to the range 1 to m_pageCount and
// std::clamp needs an upper bound not below the lower. A count of 0 thus shows From 1, to 1 and
// the selection "1-1"; a count of 12 shows 1, 12 and "1-12".
void TQMSetupForm::Setup(const QString &printerName, int pageCount, const TPrintOptions &options)
{
    m_pageCount = std::max(1, pageCount);
    m_hasPrinter = !printerName.isEmpty();
    m_printerName = printerName;
    m_options = options;
    ShowPrinter();
    FromEdit->setText(QStringLiteral("1"));
    ToEdit->setText(QString::number(m_pageCount));
    SelectionEdit->setText(QStringLiteral("1-") + QString::number(m_pageCount));
    CopiesEdit->setText(QString::number(std::max(1, options.Copies)));
    CollateCK->setChecked(options.Collate);
    DuplexCK->setChecked(options.Duplex);
    // Without a printer these controls and OK are off, so the window can only be cancelled. The
    // casts give the list one element type.
    for (QWidget *widget : {static_cast<QWidget *>(CopiesEdit), static_cast<QWidget *>(CollateCK),
                            static_cast<QWidget *>(DuplexCK), static_cast<QWidget *>(SetupBtn)})
        widget->setEnabled(m_hasPrinter);
    OKBtn->setEnabled(m_hasPrinter);
}

void TQMSetupForm::ShowPrinter()
{
    PrinterLabel->setText(m_hasPrinter ? m_printerName : QStringLiteral("No printers installed!"));
}

void TQMSetupForm::SetupClick()
{
    // The button is disabled in this case, but the method is public and can be called without it.
    if (!m_hasPrinter) {
        AppMessageDlg(QStringLiteral("No printers installed!"),
                      QStringLiteral("The printer cannot be set up because no printer is installed."),
                      mtInformation, mbOK);
        return;
    }
    std::unique_ptr<QPrinter> printer = MakePrinter(m_printerName);
    if (!printer)
        return;
    // The dialog starts from what this window shows now.
    bool ok = false;
    // An empty edit or a 0 falls back to the copies in the options: with "0" typed and 3 in
    // m_options, the dialog opens with 3.
    const int copies = CopiesEdit->text().toInt(&ok);
    printer->setCopyCount(ok && copies > 0 ? copies : std::max(1, m_options.Copies));
    printer->setCollateCopies(CollateCK->isChecked());
    printer->setDuplex(DuplexCK->isChecked() ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    // As long as no colour mode has been chosen the printer keeps its own. After the first
    // accepted dialog the mode is set, so later openings start from it.
    if (m_options.Grayscale)
        printer->setColorMode(*m_options.Grayscale ? QPrinter::GrayScale : QPrinter::Color);

    // The page range belongs to this window and the paper to the report, so the dialog offers neither;
    // nor printing to a file, which the report's own file types cover.
    QPrintDialog dialog(printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Nothing has been written to m_options yet, so cancelling leaves this window as it was.
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;

    m_options.Copies = std::max(1, printer->copyCount());
    m_options.Collate = printer->collateCopies();
    // Each two-sided mode becomes a plain true, so the next opening starts from DuplexAuto,
    // whichever edge was picked here.
    m_options.Duplex = printer->duplex() != QPrinter::DuplexNone;
    m_options.Grayscale = printer->colorMode() == QPrinter::GrayScale;
    CopiesEdit->setText(QString::number(m_options.Copies));
    CollateCK->setChecked(m_options.Collate);
    DuplexCK->setChecked(m_options.Duplex);
    // Only a native printer with a name replaces the one shown; if the dialog switched to PDF
    // output, the former name stays.
    if (printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty())
        m_printerName = printer->printerName();
    ShowPrinter();
}

// The selection edit and the from/to fields take turns: "All" shows the selection edit greyed,
// "Selection" enables it, and "Pages" hides it and shows From and to.
void TQMSetupForm::RangeChanged()
{
    const bool selection = SelectionRB->isChecked(), pages = PagesRB->isChecked();
    SelectionEdit->setVisible(!pages);
    SelectionEdit->setEnabled(selection);
    for (QWidget *widget : {static_cast<QWidget *>(FromLabel), static_cast<QWidget *>(FromEdit),
                            static_cast<QWidget *>(ToLabel), static_cast<QWidget *>(ToEdit)}) {
        widget->setVisible(pages);
        widget->setEnabled(pages);
    }
}

void TQMSetupForm::OKClick()
{
    // Starts from the whole job with no selection, so that nothing of an earlier choice survives.
    // "All" needs no more than this, and "Selection" only adds its text.
    m_options.FirstPage = 1;
    m_options.LastPage = m_pageCount;
    m_options.Selection.clear();
    if (SelectionRB->isChecked()) {
        m_options.Selection = SelectionEdit->text();
    } else if (PagesRB->isChecked()) {
        // Page numbers outside the job are brought back to its first and last page.
        bool ok = false;
        // An unreadable number counts as page 1 and others are clamped: in a job of 12 pages, ""
        // and "0" give 1 and "40" gives 12.
        const int from = FromEdit->text().toInt(&ok);
        m_options.FirstPage = std::clamp(ok ? from : 1, 1, m_pageCount);
        // With an empty field toInt is not called and `ok` still tells about the From number; both
        // outcomes of the next line are then the last page, so that does not matter.
        const int to = ToEdit->text().isEmpty() ? m_pageCount : ToEdit->text().toInt(&ok);
        m_options.LastPage = std::clamp(ok ? to : m_pageCount, 1, m_pageCount);
    }
    bool ok = false;
    const int copies = CopiesEdit->text().toInt(&ok);
    // An empty or zero number keeps the copies already in the options.
    if (ok && copies > 0)
        m_options.Copies = copies;
    m_options.Collate = CollateCK->isChecked();
    m_options.Duplex = DuplexCK->isChecked();
    accept();
}
