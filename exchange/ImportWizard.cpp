/*
 * Leads the user through importing a delimited text file or a dBase table into Daysaway and starts
 * the run. Leaving the file page opens the source, which stays open while the mapping page shows
 * its sample records. The mapping lives in two places that have to agree: the grid, whose column 3
 * holds each row's index in Targets, and the Mapped flag of each target, which keeps a taken
 * target out of the other rows' lists. MapBuilt and m_mapKey decide whether an existing mapping
 * still fits the source when it is opened again. On the last page Settings turns the grid into
 * TImportSettings, and RunImport hands these to the global function of the same name and shows its
 * errors.
 */
#include "exchange/ImportWizard.h"
#include "platform/text/TextCut.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "core/settings/AltRegistry.h"
#include "core/settings/TPrefer.h"
#include "exchange/ImportErrors.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/controls/StringAlignGrid.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

namespace {

// The order has to follow TImportKind, because ImportKind returns the list index as the kind: 0 is
// ikEntries, 1 is ikEmployees.
const QStringList InfoTypes{QStringLiteral("Daysaway Data"), QStringLiteral("Employee Data")};
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
const QString FieldMapName = QStringLiteral("FieldMap");
constexpr int MaxCellText = 80;

// A grid cell shows one line of at most 80 characters.
QString CellText(const QString &value)
{
    // A quoted text value may contain line breaks. Each is replaced by one blank after the cut, so
    // the replacement does not change the length.
    QString text = CutToWidth(value, MaxCellText);
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

TfrmImport::TfrmImport(TDaysawayDataMod &dataMod, QWidget *owner, const QString &transferFolder)
    : TWizardBase(owner, QStringLiteral("I"), 1310, transferFolder), m_dataMod(dataMod)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Data Import Wizard"));

    // Pages 0 and 1: welcome, and the kind of data.
    BuildOpeningPages(QStringLiteral("The next few screens will help you import information into Daysaway."), InfoTypes);

    // Page 2: the format and the file.
    txtImportFile = new QLineEdit(Panel(2));
    txtImportFile->setObjectName(QStringLiteral("txtImportFile"));
    spdFileBrowse = new QPushButton(QStringLiteral("Browse..."), Panel(2));
    spdFileBrowse->setObjectName(QStringLiteral("spdFileBrowse"));
    // Browsing needs the extension and filter of the chosen format, so the button waits for
    // cboFileTypeClick to find a plug-in.
    spdFileBrowse->setEnabled(false);
    auto *file = new QHBoxLayout;
    file->addWidget(txtImportFile, 1);
    file->addWidget(spdFileBrowse);
    AddPageTitle(2, QStringLiteral("Data Format"));
    PanelLayout(2)->addWidget(cboFileType);
    PanelLayout(2)->addLayout(file);
    PanelLayout(2)->addWidget(grpPrompt);
    PanelLayout(2)->addStretch(1);
    // Tab goes down the page: the format, the file, the delimiter.
    setTabOrder(cboFileType, txtImportFile);
    setTabOrder(txtImportFile, spdFileBrowse);
    setTabOrder(spdFileBrowse, btnTabs);
    setTabOrder(btnTabs, btnChars);
    setTabOrder(btnChars, txtChars);

    // Page 3: the mapping.
    grdFieldMap = new TStringAlignGrid(Panel(3));
    grdFieldMap->setObjectName(QStringLiteral("grdFieldMap"));
    // Column 3 has no heading: it keeps the index in Targets of the row's target as text, empty
    // when nothing is mapped. Column 2 shows the caption that belongs to it, so the two are
    // written and cleared together.
    grdFieldMap->SetColCount(4);
    grdFieldMap->SetColumnHeaders({QStringLiteral("Data Field"), QStringLiteral("Sample Data"), QStringLiteral("Map To"), QString()});
    grdFieldMap->horizontalHeader()->setObjectName(QStringLiteral("hdrFieldMap"));
    grdFieldMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFieldMap->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFieldMap->setWordWrap(false);
    // Tab goes on to the next control: the rows are walked with the arrows.
    grdFieldMap->setTabKeyNavigation(false);
    // One box serves every row, with m_comboRow naming the row it stands on. As a child of the
    // viewport it is placed in the viewport's coordinates.
    cboMapFields = new QComboBox(grdFieldMap->viewport());
    cboMapFields->setObjectName(QStringLiteral("cboMapFields"));
    cboMapFields->hide();
    spdPrevRec = new QPushButton(QStringLiteral("Prev Record"), Panel(3));
    spdPrevRec->setObjectName(QStringLiteral("spdPrevRec"));
    spdNextRec = new QPushButton(QStringLiteral("Next Record"), Panel(3));
    spdNextRec->setObjectName(QStringLiteral("spdNextRec"));
    lblRecNumber = new QLabel(QStringLiteral("Record 1"), Panel(3));
    lblRecNumber->setObjectName(QStringLiteral("lblRecNumber"));
    lblEncoding = new QLabel(Panel(3));
    lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
    auto *stepping = new QHBoxLayout;
    stepping->addWidget(spdPrevRec);
    stepping->addWidget(lblRecNumber);
    stepping->addWidget(spdNextRec);
    stepping->addStretch(1);
    AddPageTitle(3, QStringLiteral("Data Mapping"));
    PanelLayout(3)->addWidget(grdFieldMap, 1);
    PanelLayout(3)->addLayout(stepping);
    PanelLayout(3)->addWidget(lblEncoding);

    // Page 4: add or replace.
    btnAdd = new QRadioButton(QStringLiteral("Add my imported data to the current information already in Daysaway."), Panel(4));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // Adding is preset, so replacing the current data takes a deliberate click.
    btnAdd->setChecked(true);
    btnReplace = new QRadioButton(QStringLiteral("Replace the current information in Daysaway with my imported data."), Panel(4));
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    AddPageTitle(4, QStringLiteral("Existing Data"));
    PanelLayout(4)->addWidget(btnAdd);
    PanelLayout(4)->addWidget(btnReplace);
    PanelLayout(4)->addStretch(1);

    // Page 5: the summary and the run.
    BuildSummaryPage();

    // activated reports the user's choices and not setCurrentIndex, so clearing the box in
    // FormCreate loads no fields.
    connect(cboInfoType, &QComboBox::activated, this, &TfrmImport::cboInfoTypeClick);
    connect(spdFileBrowse, &QPushButton::clicked, this, &TfrmImport::spdFileBrowseClick);
    // textEdited fires for typing but not for setText, which is why spdFileBrowseClick resets
    // MapBuilt itself.
    connect(txtImportFile, &QLineEdit::textEdited, this, [this] { MapBuilt = false; });
    connect(btnTabs, &QRadioButton::clicked, this, [this] { MapBuilt = false; });
    connect(txtChars, &QLineEdit::textEdited, this, [this] { MapBuilt = false; });
    connect(spdPrevRec, &QPushButton::clicked, this, [this] { spdRecClick(false); });
    connect(spdNextRec, &QPushButton::clicked, this, [this] { spdRecClick(true); });
    // A click on a row opens its list; moving through the rows by keys does not, Enter (or F4, Alt+Down,
    // the space bar) does.
    connect(grdFieldMap, &QTableWidget::cellClicked, this, [this](int row, int) { grdFieldMapClick(row); });
    // The key is set to 0 when it opens a list. Other keys, and the opening keys while no row is
    // current, pass on unchanged.
    grdFieldMap->OnKeyDown = [this](TStringAlignGrid *grid, int &key, Qt::KeyboardModifiers modifiers) {
        const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4 || key == Qt::Key_Space
                           || (key == Qt::Key_Down && (modifiers & Qt::AltModifier));
        if (!opens || grid->Row() < 0)
            return;
        key = 0;
        grdFieldMapClick(grid->Row());
    };
    // activated also comes when the entry already shown is picked again, so confirming the old
    // target ends the choice like any other pick.
    connect(cboMapFields, &QComboBox::activated, this, [this] { MapFieldPicked(); });
    // The list closed without a pick (Escape, a click elsewhere): the box goes and the grid has the keys.
    m_mapListFrame = cboMapFields->view()->parentWidget();
    // Two filters are needed: the list's frame reports the list closing, and the box itself
    // reports losing the focus while no list is open.
    m_mapListFrame->installEventFilter(this);
    cboMapFields->installEventFilter(this);

    FinishCreate();
}

TfrmImport::~TfrmImport()
{
    // Has to run while the object is still a TfrmImport: from a base class's destructor a virtual
    // call would no longer reach this class's overrides, and its own members would be gone.
    RunFormDestroy();
}

void TfrmImport::FormCreate()
{
    // Nothing is preselected: index -1 equals ikNone, and the file page refuses to go on without a
    // format.
    cboInfoType->setCurrentIndex(-1);
    cboFileType->setCurrentIndex(-1);
    // The fonts come before any measuring, since SizeMappingColumns and FitMappingPage compute
    // their widths from the grid's font.
    ApplyFormFonts(this);
    grdFieldMap->setFont(font());
    grdFieldMap->SetColWidths(3, -1);
    grdFieldMap->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Two widths are kept, for columns 0 and 1: column 2 stretches over what is left and column 3
    // is not for the user. With none saved the columns are measured instead.
    const QList<int> widths = ReadColumnWidths(ProgramKey, FieldMapName, 2);
    if (widths.isEmpty())
        SizeMappingColumns();
    for (int col = 0; col < widths.size(); ++col)
        grdFieldMap->SetColWidths(col, widths[col]);
    FitMappingPage();

    ShowFirstPage(QStringLiteral("ShowImportPage"));
    LoadPlugins();
}

void TfrmImport::SizeMappingColumns()
{
    // The names, and a sample of a good twenty characters, each beside its whole heading.
    const QHeaderView *header = grdFieldMap->horizontalHeader();
    const QFontMetrics metrics(grdFieldMap->font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grdFieldMap) + 8;
    // "Field 000" leaves room for the names a text source gives its columns, up to three digits.
    // The padding is the header margin on both sides plus 8: a margin of 4 gives 2 * 4 + 8 = 16
    // pixels.
    grdFieldMap->SetColWidths(0, qMax(header->sectionSizeHint(0), metrics.horizontalAdvance(QStringLiteral("Field 000")) + padding));
    grdFieldMap->SetColWidths(1, qMax(header->sectionSizeHint(1), 22 * metrics.averageCharWidth() + padding));
}

// Reads the current widths of columns 0 and 1, so it has to follow their setting in FormCreate;
// called earlier it would fix the minimum width from the wrong numbers.
void TfrmImport::FitMappingPage()
{
    // "Map To" takes the rest: room for the longest target caption with the list's arrow.
    const QHeaderView *header = grdFieldMap->horizontalHeader();
    const QFontMetrics metrics(grdFieldMap->font());
    const int mapTo = qMax(header->sectionSizeHint(2),
                           metrics.horizontalAdvance(QStringLiteral("Eligible for Benefits")) + cboMapFields->sizeHint().height() + 16);
    const int frame = 2 * grdFieldMap->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdFieldMap);
    grdFieldMap->setMinimumWidth(grdFieldMap->ColWidths(0) + grdFieldMap->ColWidths(1) + mapTo + scrollBar + frame);
    // The existing data's choices are whole lines that never wrap: the page keeps room for them.
    for (QRadioButton *choice : {btnAdd, btnReplace})
        choice->setMinimumWidth(choice->sizeHint().width());
    // The pages are hidden while they are not shown: the wizard itself keeps the width from the start,
    // room for the grid and for every page's lines.
    const QMargins outer = layout()->contentsMargins(), inner = PanelLayout(3)->contentsMargins();
    // Starts from what the grid needs inside its page and grows to the widest page. With a grid of
    // 500, page margins of 9 on each side and another page needing 540, the result is 540, to
    // which the wizard's own margins are added.
    int pages = grdFieldMap->minimumWidth() + inner.left() + inner.right();
    for (int page = 0; page < PageCount; ++page)
        pages = qMax(pages, Panel(page)->minimumSizeHint().width());
    setMinimumWidth(pages + outer.left() + outer.right());
}

// With a header of 24 and rows of 22 pixels the grid gets at least 24 + 7 * 22 + 12 = 190 pixels.
void TfrmImport::FormActivate()
{
    // Seven rows of the mapping grid in view, with its header.
    const int height = grdFieldMap->horizontalHeader()->height() + 7 * grdFieldMap->DefaultRowHeight() + 12;
    grdFieldMap->setMinimumHeight(height);
    ResetCursor();
}

void TfrmImport::FormDestroy()
{
    // The name has to be the one FormCreate passes to ShowFirstPage.
    SaveSkipChoice(QStringLiteral("ShowImportPage"));
    try {
        // A failure must not get out: RunFormDestroy is called from the destructor, and an
        // exception leaving a destructor ends the program.
        WriteColumnWidths(ProgramKey, FieldMapName, {grdFieldMap->ColWidths(0), grdFieldMap->ColWidths(1)});
    } catch (const std::exception &) {
        // the widths are a convenience; a settings file that cannot be written was reported at start
    }
}

// The list index is the kind, so no choice gives -1, which is ikNone; LoadImportFields then leaves
// Targets empty.
int TfrmImport::ImportKind() const
{
    return cboInfoType->currentIndex();
}

// The chosen format decides, not the name of the file: a file ending in .dbf is read as text when
// a text format is selected. Without a format the answer is false.
bool TfrmImport::IsDBase() const
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    return plugin && plugin->FileExt.toUpper() == u"DBF";
}

// Everything that determines the columns of the mapping grid, in one string. The parts are joined
// by a null character, which a path cannot contain, so different choices do not run together into
// the same key. Delimiter has to be up to date before the call.
QString TfrmImport::SourceKey() const
{
    return QStringList{QString::number(ImportKind()), txtImportFile->text(), QString::number(cboFileType->currentIndex()), Delimiter}
        .join(QChar(0));
}

// Checks the page being left and returns false once a message has told the user what is missing.
// The file page also settles Delimiter and opens the source, in that order, because both the text
// source and SourceKey use the delimiter.
bool TfrmImport::LeavePageForward(int page)
{
    const QString selection = QStringLiteral("Required selection");
    switch (page) {
    case 1:
        return CheckDataSelection(QStringLiteral("Please select the type of data you wish to import."));
    case 2:
        if (!ChosenPlugin()) {
            Refuse(selection, QStringLiteral("Please select your data file format."), cboFileType);
            return false;
        }
        if (txtImportFile->text().trimmed().isEmpty()) {
            Refuse(selection, QStringLiteral("Please select your import data file."), txtImportFile);
            return false;
        }
        // isHidden asks about the group itself; isVisible would also be false whenever the page or
        // the wizard is not on the screen.
        if (!grpPrompt->isHidden()) {
            if (btnTabs->isChecked()) {
                Delimiter = QStringLiteral("\t");
            } else {
                Delimiter = CutToWidth(txtChars->text(), 1);
                if (Delimiter.isEmpty()) {
                    Refuse(selection, QStringLiteral("Please enter the delimiter for fields in your import data file."),
                           txtChars);
                    return false;
                }
            }
        } else {
            // A delimiter left from an earlier text format would otherwise remain in the key and
            // in the settings. For a text source, empty means that each line is one column.
            Delimiter.clear();
        }
        return OpenSourceFile();
    case 3:
        if (!CheckRequiredMappings())
            return false;
        // A list still open on a row is settled first, so that row's target is marked as taken
        // again. Closing the source loses no mapping, since Settings reads the grid and Targets.
        cboMapFieldsExit();
        CloseSourceFile();
        return true;
    default:
        return true;
    }
}

bool TfrmImport::LeavePageBack(int page)
{
    // The source is open only while the mapping page shows: its samples are read from it.
    if (page == 3) {
        cboMapFieldsExit();
        CloseSourceFile();
    }
    // Going back from page 4 shows the mapping page again, whose source was closed on the way
    // forward. With an unchanged key the mapping is kept and just the samples are read anew.
    if (page == 4)
        return OpenSourceFile();
    return true;
}

QString TfrmImport::RunCaption() const
{
    return QStringLiteral("&Import");
}

void TfrmImport::cboInfoTypeClick()
{
    LoadImportFields();
}

// Loads the targets of the chosen kind and drops the old mapping, because the indices in column 3
// mean something else for another kind: 3 is the date of a leave entry but the start date of an
// employee.
void TfrmImport::LoadImportFields()
{
    for (int row = 0; row < grdFieldMap->RowCount(); ++row) {
        grdFieldMap->SetCell(2, row, QString());
        grdFieldMap->SetCell(3, row, QString());
    }
    Targets.clear();
    // Makes the next OpenSourceFile build the grid's rows again.
    MapBuilt = false;
    if (ImportKind() < 0)
        return;
    try {
        // The leading :: is needed, as the member function of the same name hides the global one.
        // When the field file cannot be read Targets stays empty, so no row can be mapped and
        // CheckRequiredMappings holds the user on the mapping page.
        Targets = ::LoadImportFields(ImportKind(), TransferFolder());
    } catch (const EExportImportError &error) {
        AppMessageDlg(error.Message(), QString(), mtError, mbOK);
    }
}

void TfrmImport::cboFileTypeClick()
{
    // The base class handles the choice first; what follows depends on the plug-in chosen.
    TWizardBase::cboFileTypeClick();
    MapBuilt = false;
    spdFileBrowse->setEnabled(ChosenPlugin() != nullptr);
}

// The dialog starts in the folder of the path already entered, else in the remembered import
// folder, else in the user's personal folder. A bare file name counts as lying in the current
// directory, so it leads there and not to the remembered folder.
void TfrmImport::spdFileBrowseClick()
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    if (!plugin)
        return;
    QString folder;
    if (!txtImportFile->text().trimmed().isEmpty())
        folder = QFileInfo(txtImportFile->text()).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = ReadPreferenceValue(1, QStringLiteral("ImportPath"));
    if (folder.isEmpty())
        folder = GetSpecialFolder(SpecialFolderKind::Personal);
    QString fileName;
    int filterIndex = 1;
    const bool chosen = ShowFileDialog(this, plugin->FileExt, plugin->FileFilter, folder, QStringLiteral("Import Data File"),
                                       fileName, filterIndex, true, false, false, false, true);
    if (chosen) {
        txtImportFile->setText(fileName);
        MapBuilt = false;
        // The folder is remembered as soon as a file is picked, whether or not an import follows.
        SavePreferenceValue(1, QStringLiteral("ImportPath"), QFileInfo(fileName).absolutePath(), CurrentUserName);
    }
    ResetCursor();
}

// Opens the chosen file, rebuilds the mapping grid if it no longer fits and shows the first
// record. It serves the way forward from the file page and the way back from page 4. After a
// refusal it returns false and m_source is null, which spdRecClick checks for.
bool TfrmImport::OpenSourceFile()
{
    TWaitCursor wait;
    spdPrevRec->setEnabled(false);
    spdNextRec->setEnabled(true);
    lblRecNumber->setText(QStringLiteral("Record 1"));
    // Catches changes that reset no flag on their own, such as a different Delimiter: the key
    // stored by FillFieldMap then differs from the present one.
    if (MapBuilt && m_mapKey != SourceKey())
        MapBuilt = false;
    // Also empties the samples and clears m_sourceAtEnd, without which the reading loop below
    // would not start after a file that had been read to its end.
    CloseSourceFile();
    if (IsDBase()) {
        m_source = std::make_unique<TDbfImportSource>(txtImportFile->text());
        if (QString error; !m_source->Open(&error)) {
            m_source.reset();
            // A damaged table gets its own message. An empty text means that the reason was no
            // damage, and the general message follows.
            if (const QString damage = DamagedSourceText(error); !damage.isEmpty()) {
                Refuse(DamagedSourceTitle(), damage, txtImportFile);
                return false;
            }
            Refuse(QStringLiteral("Invalid import file"),
                   QStringLiteral("The Data File you selected is not a DBF format file.  Please check your file selection "
                                  "and try again."),
                   txtImportFile);
            return false;
        }
        lblEncoding->clear();
    } else {
        // Held in a local until it is open, so a failure leaves m_source null. The local also
        // keeps the concrete type, which ReadAsUtf8 needs.
        auto text = std::make_unique<TTextImportSource>(txtImportFile->text(), Delimiter);
        if (!text->Open()) {
            Refuse(QStringLiteral("Missing file"),
                   QStringLiteral("The Data File you selected does not exist.  Please check your file selection and try "
                                  "again."),
                   txtImportFile);
            return false;
        }
        lblEncoding->setText(text->ReadAsUtf8() ? QStringLiteral("The file is read as UTF-8 text.")
                                                : QStringLiteral("The file is read as Windows-1252 text."));
        m_source = std::move(text);
    }
    if (!MapBuilt)
        FillFieldMap();
    // The first record, and one more so Next knows whether there is another.
    for (int i = 0; i < 2 && !m_sourceAtEnd; ++i) {
        // With a single record the second call returns false: m_samples holds one entry and "Next
        // Record" is disabled, since 0 + 1 < 1 does not hold.
        if (m_source->Next()) {
            m_samples << m_source->Columns;
            m_sampleNumbers << m_source->RecordNumber();
        } else {
            m_sourceAtEnd = true;
        }
    }
    ShowSampleRecord(0);
    return true;
}

// Drops the source together with what was read from it, as m_samples, m_sampleNumbers,
// m_sourceAtEnd and SampleIndex describe the position in that one source. The grid's mapping
// stays. Calling it with no source open is fine.
void TfrmImport::CloseSourceFile()
{
    if (m_source)
        m_source->Close();
    m_source.reset();
    m_samples.clear();
    m_sampleNumbers.clear();
    m_sourceAtEnd = false;
    SampleIndex = 0;
}

// Gives the grid one row for each source column and starts with nothing mapped. The cells and the
// Mapped flags are cleared together, or a target would stay withheld from the lists with no row
// mapped to it.
void TfrmImport::FillFieldMap()
{
    const QStringList names = m_source ? m_source->ColumnNames() : QStringList();
    grdFieldMap->SetRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        grdFieldMap->SetCell(0, row, names[row]);
        for (int col = 1; col <= 3; ++col)
            grdFieldMap->SetCell(col, row, QString());
    }
    for (TImportFieldClass &target : Targets)
        target.Mapped = false;
    if (!names.isEmpty())
        grdFieldMap->SetRow(0);
    MapBuilt = true;
    // Stored with MapBuilt, so the next OpenSourceFile can tell whether these rows still belong to
    // the chosen source.
    m_mapKey = SourceKey();
}

// Rows beyond the end of a short record show blank, and so does the whole column when there is no
// record. The cut and cleaned text goes to the grid alone; m_samples keeps the full values, which
// the date check uses.
void TfrmImport::ShowSampleRecord(int index)
{
    SampleIndex = index;
    const QStringList record = index >= 0 && index < m_samples.size() ? m_samples[index] : QStringList();
    for (int row = 0; row < grdFieldMap->RowCount(); ++row)
        grdFieldMap->SetCell(1, row, CellText(record.value(row)));
    UpdateRecordButtons();
}

void TfrmImport::UpdateRecordButtons()
{
    spdPrevRec->setEnabled(SampleIndex > 0);
    spdNextRec->setEnabled(SampleIndex + 1 < m_samples.size());
    // A dBase sample shows its number in the table, where deleted records count too: if record 2
    // is deleted, the second sample reads "Record 3". A text sample shows its place among the
    // records, not its line. The default 1 applies when nothing was read.
    const int number = IsDBase() ? m_sampleNumbers.value(SampleIndex, 1) : SampleIndex + 1;
    lblRecNumber->setText(QStringLiteral("Record %1").arg(number));
}

// Keeps one record read ahead of the one shown, so that the Next button knows whether it may be
// enabled. With two samples, stepping from 0 to 1 reaches the last one held and reads a third.
// Stepping back reads nothing, since the samples stay in memory until the source is closed.
void TfrmImport::spdRecClick(bool next)
{
    if (!m_source)
        return;
    int index = SampleIndex;
    if (next && index + 1 < m_samples.size()) {
        ++index;
        if (index + 1 == m_samples.size() && !m_sourceAtEnd) {
            if (m_source->Next()) {
                m_samples << m_source->Columns;
                m_sampleNumbers << m_source->RecordNumber();
            } else {
                m_sourceAtEnd = true;
            }
        }
    } else if (!next && index > 0) {
        --index;
    }
    ShowSampleRecord(index);
}

// Opens the target list over a row. The row's own target is released first so that FillMapCombo
// offers it again, while the grid's cells keep the old choice; cboMapFieldsExit relies on them to
// restore it when nothing is picked.
void TfrmImport::grdFieldMapClick(int row)
{
    if (row < 0 || row >= grdFieldMap->RowCount())
        return;
    bool ok = false;
    const int mapped = grdFieldMap->Cell(3, row).toInt(&ok);
    if (ok && mapped >= 0 && mapped < Targets.size())
        Targets[mapped].Mapped = false;
    m_comboRow = row;
    FillMapCombo(row);
    cboMapFields->setGeometry(grdFieldMap->CellRect(2, row));
    cboMapFields->show();
    cboMapFields->setFocus(Qt::OtherFocusReason);
    // The list drops down when the wizard is on the screen; otherwise the box is just filled and
    // placed.
    if (isVisible())
        cboMapFields->showPopup();
}

void TfrmImport::FillMapCombo(int row)
{
    cboMapFields->clear();
    // The blank entry with -1 removes the row's mapping.
    cboMapFields->addItem(QStringLiteral(" "), -1);
    for (int i = 0; i < Targets.size(); ++i)
        if (!Targets[i].Mapped)
            cboMapFields->addItem(Targets[i].Caption, i);
    const QString current = grdFieldMap->Cell(2, row);
    cboMapFields->setCurrentIndex(current.isEmpty() ? -1 : cboMapFields->findText(current));
}

// Applies the box's choice to its row. False means that a date target was refused; when no row is
// waiting or there is nothing to choose it returns true and leaves the mapping alone.
bool TfrmImport::cboMapFieldsChange()
{
    const int row = m_comboRow;
    if (row < 0 || row >= grdFieldMap->RowCount()) {
        cboMapFields->hide();
        return true;
    }
    // Without a current entry the caption already in the row counts as the choice, so its target
    // is marked as mapped again below.
    int index = cboMapFields->currentIndex();
    if (index < 0) {
        const QString current = grdFieldMap->Cell(2, row);
        index = current.isEmpty() ? -1 : cboMapFields->findText(current);
        if (index < 0) {
            cboMapFields->hide();
            m_comboRow = -1;
            return true;
        }
    }
    const int target = cboMapFields->itemData(index).toInt();
    const QString caption = cboMapFields->itemText(index);
    const QString sample = SampleIndex < m_samples.size() ? m_samples[SampleIndex].value(row).trimmed() : QString();
    // The caption must contain "Date" after a blank, as "Start Date" does. The sample on display
    // is the one tested, and an empty one passes, so later records may still hold values that are
    // no dates.
    if (target >= 0 && caption.contains(QStringLiteral(" Date")) && !sample.isEmpty()) {
        try {
            // Called for its exception alone; the parsed date is not used.
            ParseUserDate(sample);
        } catch (const EConvertError &) {
            // Nothing is mapped to the row: the target it had was let go with the click.
            grdFieldMap->SetCell(2, row, QString());
            grdFieldMap->SetCell(3, row, QString());
            cboMapFields->hide();
            m_comboRow = -1;
            Refuse(QStringLiteral("Invalid field type"),
                   QStringLiteral("The Sample Data for ") + caption + QStringLiteral(" is not a valid date.  Please check your")
                       + QStringLiteral(" fields and try again."),
                   grdFieldMap);
            return false;
        }
    }
    // The cells are written before the box is hidden: hiding can take the focus from it and run
    // cboMapFieldsExit, which reads column 3 of the row. The old target needs no release here, as
    // the click that opened the list did that.
    if (target < 0) {
        grdFieldMap->SetCell(2, row, QString());
        grdFieldMap->SetCell(3, row, QString());
    } else {
        grdFieldMap->SetCell(2, row, caption);
        grdFieldMap->SetCell(3, row, QString::number(target));
        Targets[target].Mapped = true;
    }
    cboMapFields->hide();
    m_comboRow = -1;
    return true;
}

void TfrmImport::MapFieldPicked()
{
    // Noted beforehand, because cboMapFieldsChange sets m_comboRow back to -1. After a refused
    // date the selection stays on the row.
    const int row = m_comboRow;
    if (!cboMapFieldsChange())
        return;
    // On to the next row, its list closed: the next pick is the user's own click or key.
    if (row + 1 < grdFieldMap->RowCount())
        grdFieldMap->SetRow(row + 1);
    grdFieldMap->setFocus(Qt::OtherFocusReason);
}

void TfrmImport::cboMapFieldsExit()
{
    // The click let the row's target go; without a new choice the row still maps to it, so it must not
    // be offered to another row.
    const int row = m_comboRow;
    // Reset before the box is hidden, as losing the focus would otherwise bring the event filter
    // back in here. A repeated call finds -1 and changes no flag.
    m_comboRow = -1;
    cboMapFields->hide();
    if (row < 0 || row >= grdFieldMap->RowCount())
        return;
    bool ok = false;
    const int target = grdFieldMap->Cell(3, row).toInt(&ok);
    if (ok && target >= 0 && target < Targets.size())
        Targets[target].Mapped = true;
}

// Notices when a target list is given up without a pick and lets cboMapFieldsExit restore the
// row's target. Events are watched but not swallowed: each goes on to the base class.
bool TfrmImport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mapListFrame && event->type() == QEvent::Hide) {
        // A pick arrives after the list has closed: decide once it has been handled.
        QTimer::singleShot(0, this, [this] {
            // After a pick MapFieldPicked has already set m_comboRow to -1. A visible list means
            // that one has been opened again in the meantime, and it must be left alone.
            if (m_comboRow < 0 || cboMapFields->view()->isVisible())
                return;
            cboMapFieldsExit();
            grdFieldMap->setFocus(Qt::OtherFocusReason);
        });
    }
    // Opening the list can take the focus from the box as well, so a loss of focus counts as
    // leaving when the list is not showing.
    if (watched == cboMapFields && event->type() == QEvent::FocusOut && m_comboRow >= 0
        && !(cboMapFields->view() && cboMapFields->view()->isVisible()))
        cboMapFieldsExit();
    return TWizardBase::eventFilter(watched, event);
}

// Collects the mapped targets by Position, which gives a target its meaning, and names the missing
// ones together in one message. It reads column 3 and not the Mapped flags, since the flag of a
// row whose list is open is cleared for the time being.
bool TfrmImport::CheckRequiredMappings()
{
    QSet<int> mapped;
    for (int row = 0; row < grdFieldMap->RowCount(); ++row) {
        bool ok = false;
        const int target = grdFieldMap->Cell(3, row).toInt(&ok);
        if (ok && target >= 0 && target < Targets.size())
            mapped.insert(Targets[target].Position);
    }
    if (mapped.isEmpty()) {
        Refuse(QStringLiteral("Required selection"), QStringLiteral("Please select the fields your import data will be stored in."),
               grdFieldMap);
        return false;
    }
    QStringList lines;
    if (ImportKind() == ikEntries) {
        // An entry needs a way to find its employee: both names, or the employee code alone. With
        // just the last name and the date mapped, the message lists three lines: the employee, the
        // reason and the hours.
        if (!(mapped.contains(ipEntryLastName) && mapped.contains(ipEntryFirstName)) && !mapped.contains(ipEntryEmpCode))
            lines << QStringLiteral("  -  Employee First and Last Name or Employee ID");
        if (!mapped.contains(ipEntryDate))
            lines << QStringLiteral("  -  Week Date");
        if (!mapped.contains(ipEntryReason))
            lines << QStringLiteral("  -  Reason");
        if (!mapped.contains(ipEntryHours))
            lines << QStringLiteral("  -  Hours");
    } else {
        // Either name is enough for an employee, unlike for a leave entry.
        if (!mapped.contains(ipEmpLastName) && !mapped.contains(ipEmpFirstName))
            lines << QStringLiteral("  -  Employee First Name or Last Name");
        if (!mapped.contains(ipEmpStartDate))
            lines << QStringLiteral("  -  Start Date");
    }
    if (lines.isEmpty())
        return true;
    Refuse(QStringLiteral("Required selection"),
           QStringLiteral("Please select the following fields:\r\r") + lines.join(QLatin1Char('\n'))
               + QStringLiteral("\r\rfor the data you are importing."),
           grdFieldMap);
    return false;
}

QString TfrmImport::BuildSummary() const
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    // Shortened in the middle, so the start of the path and the file name stay readable. The floor
    // of 200 pixels covers a label that has little or no width yet.
    const QString path = fontMetrics().elidedText(txtImportFile->text(), Qt::ElideMiddle, qMax(lblSummary->width(), 200));
    return QStringLiteral("Import:\t") + cboInfoType->currentText() + QStringLiteral("\n\nFrom:\n") + path
           + QStringLiteral("\n\nFormat:\t") + (plugin ? plugin->Description : QString()) + QStringLiteral("\n\n")
           + (btnReplace->isChecked() ? QStringLiteral("Replace current Daysaway information")
                                      : QStringLiteral("Add to current Daysaway information"));
}

TImportSettings TfrmImport::Settings() const
{
    TImportSettings settings;
    settings.Kind = ImportKind();
    settings.FileName = txtImportFile->text();
    settings.DBase = IsDBase();
    settings.Delimiter = Delimiter;
    settings.Replace = btnReplace->isChecked();
    settings.Fields = Targets;
    // One value for each row, unmapped ones included, because the position in ColumnTargets is the
    // source column. Three columns of which the second is unmapped give, for example, 2, -1, 4.
    for (int row = 0; row < grdFieldMap->RowCount(); ++row) {
        bool ok = false;
        const int target = grdFieldMap->Cell(3, row).toInt(&ok);
        settings.ColumnTargets << (ok ? target : -1);
    }
    return settings;
}

// Runs the import with the buttons disabled and then reports. An exception is kept until the wait
// cursor is gone and the buttons work again, so its message does not appear over a locked wizard.
void TfrmImport::RunImport()
{
    SetButtonsEnabled(false);
    m_running = true;
    const TImportProgress progress = BarProgress(ProgressBar);

    QList<TErrorRecClass> errors;
    bool ran = false;
    std::exception_ptr failure;
    {
        TWaitCursor wait;
        try {
            // TImportRun keeps a reference to its settings; the temporary from Settings lives
            // until this call has returned.
            ran = ::RunImport(m_dataMod, Settings(), errors, progress);
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
    }
    m_running = false;
    SetButtonsEnabled(true);
    ResetCursor();
    if (failure) {
        // The run was rolled back: the data is as it was, and the wizard stays for another try.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            ShowImportError(error);
        }
        return;
    }
    if (ran)
        ProgressBar->setValue(ProgressBar->maximum());
    // A run that imported nothing has said so and was undone; its errors still tell why.
    if (!errors.isEmpty()) {
        TfrmImportErrors list(this);
        list.ShowErrors(errors);
        ExecModal(&list);
    }
    // Without a completed run the wizard stays open, so the user can go back and change the file
    // or the mapping.
    if (!ran)
        return;
    if (AppMessageDlg(QStringLiteral("Import Again ?"), QStringLiteral("Import Complete.  Do you want to Import another file?"),
                      mtConfirmation, mbYes | mbNo) == mrYes) {
        StartAgain();
    } else {
        // Closes the wizard with the result that RunImportCommand reports as accepted.
        accept();
    }
}

// Opens the wizard under exclusive access to the database. The result stays false when
// RunExclusive does not get to the wizard or the user leaves it without accepting.
bool RunImportCommand(TDaysawayDataMod &dataMod, QWidget *owner)
{
    bool accepted = false;
    RunExclusive(dataMod, QStringLiteral("Unable to lock the database to import data.  Please try again later."),
                 QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to "
                                "import data.  Please try again later."),
                 [&] {
                     // Until the wizard shows: loading its plug-ins and field files takes a moment.
                     const TWaitCursor wait;
                     TfrmImport wizard(dataMod, owner);
                     TForm *form = qobject_cast<TForm *>(owner);
                     TForm noOwner;
                     // The wizard is run through a form's ExecModal, so an owner that is null or
                     // no TForm is replaced by a temporary form.
                     accepted = (form ? form : &noOwner)->ExecModal(&wizard) == QDialog::Accepted;
                 });
    try {
        // Reached after RunExclusive returns, even if the wizard never opened. A failure here is
        // shown as a warning and leaves the result as it is, since the import is over by then.
        dataMod.SetAccessMode(0);
    } catch (const EDataBaseAccessError &error) {
        AppMessageDlg(error.Message(), QString(), mtWarning, mbOK);
    }
    ResetCursor();
    return accepted;
}
