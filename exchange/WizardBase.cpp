/*
 * Keeps six stacked panels, shows one at a time, and moves between them with Next and Back. Each
 * button first asks the derived wizard's hook whether the page may be left, then gives GoToPage
 * the page that PageAfter or PageBefore names; GoToPage sets CurrentPage, and ShowPage displays
 * whatever it holds. The constructor makes only the panels, format controls and buttons, so a
 * derived wizard has to call BuildOpeningPages before ShowFirstPage and BuildSummaryPage before
 * the last page is reached. Format and delimiter choices are read from the controls each time they
 * are needed.
 */
#include "exchange/WizardBase.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/WaitCursor.h"
#include "core/settings/TPrefer.h"
#include "widgets/controls/FocusMark.h"
#include "widgets/help/HelpContext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString NextCaption = QStringLiteral("&Next");

} // namespace

// The format box and the delimiter group get no page layout here, so a page has to take them in.
TWizardBase::TWizardBase(QWidget *owner, const QString &mode, int helpBase, const QString &transferFolder)
    : TForm(owner), m_mode(mode), m_helpBase(helpBase), m_transferFolder(transferFolder)
{
    auto *main = new QVBoxLayout(this);
    for (int page = 0; page < PageCount; ++page) {
        auto *panel = new QWidget(this);
        // Pages count from 0 in the code but from 1 in the object names: page 0 is pnlWizard1, the
        // summary page 5 is pnlWizard6.
        panel->setObjectName(QStringLiteral("pnlWizard%1").arg(page + 1));
        // The layout installs itself on the panel; PanelLayout's cast relies on every panel having
        // exactly this kind.
        new QVBoxLayout(panel);
        panel->hide();
        main->addWidget(panel, 1);
        m_panels << panel;
    }

    cboFileType = new QComboBox(this);
    cboFileType->setObjectName(QStringLiteral("cboFileType"));
    grpPrompt = new QGroupBox(this);
    grpPrompt->setObjectName(QStringLiteral("grpPrompt"));
    btnTabs = new QRadioButton(QStringLiteral("Tab"), grpPrompt);
    btnTabs->setObjectName(QStringLiteral("btnTabs"));
    btnTabs->setChecked(true);
    btnChars = new QRadioButton(QStringLiteral("Character"), grpPrompt);
    btnChars->setObjectName(QStringLiteral("btnChars"));
    txtChars = new QLineEdit(grpPrompt);
    txtChars->setObjectName(QStringLiteral("txtChars"));
    txtChars->setMaxLength(1);
    auto *prompt = new QHBoxLayout(grpPrompt);
    prompt->addWidget(btnTabs);
    prompt->addWidget(btnChars);
    prompt->addWidget(txtChars);
    prompt->addStretch(1);
    grpPrompt->hide();

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdBack = new QPushButton(QStringLiteral("&Back"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setEnabled(false);
    cmdNext = new QPushButton(NextCaption, this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch(1);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdCancel);
    main->addLayout(buttons);

    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &TWizardBase::cmdHelpClick);
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBackClick(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNextClick(); });
    // Only a pick by the user fires activated. Code that sets the index itself has to call
    // cboFileTypeClick to bring the prompt in line.
    connect(cboFileType, &QComboBox::activated, this, [this] { cboFileTypeClick(); });
    connect(btnTabs, &QRadioButton::clicked, this, &TWizardBase::btnTabsClick);
    // textEdited stays silent when code changes the text, so the clear in btnTabsClick does not
    // switch the choice back to Character.
    connect(txtChars, &QLineEdit::textEdited, this, &TWizardBase::txtCharsClick);
    // Selecting in the box also counts as choosing Character, but only while it has the focus: a
    // selection can change through code as well.
    connect(txtChars, &QLineEdit::selectionChanged, this, [this] {
        if (txtChars->hasFocus())
            txtCharsClick();
    });
}

QVBoxLayout *TWizardBase::PanelLayout(int page) const
{
    return static_cast<QVBoxLayout *>(m_panels.at(page)->layout());
}

void TWizardBase::AddPageTitle(int page, const QString &text)
{
    auto *label = new QLabel(text, Panel(page));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    PanelLayout(page)->addWidget(label);
}

void TWizardBase::BuildOpeningPages(const QString &welcome, const QStringList &infoTypes)
{
    auto *text = new QLabel(welcome, Panel(0));
    text->setWordWrap(true);
    chkSkip = new QCheckBox(QStringLiteral("Skip this page next time."), Panel(0));
    chkSkip->setObjectName(QStringLiteral("chkSkip"));
    PanelLayout(0)->addWidget(text);
    PanelLayout(0)->addStretch(1);
    PanelLayout(0)->addWidget(chkSkip);

    cboInfoType = new QComboBox(Panel(1));
    cboInfoType->setObjectName(QStringLiteral("cboInfoType"));
    // Filling an empty box selects its first entry, so CheckDataSelection refuses only if the
    // index has been set to -1 since.
    cboInfoType->addItems(infoTypes);
    AddPageTitle(1, QStringLiteral("Data Selection"));
    PanelLayout(1)->addWidget(cboInfoType);
    PanelLayout(1)->addStretch(1);
}

void TWizardBase::ShowFirstPage(const QString &skipKey)
{
    CurrentPage = 0;
    ShowPage();
    if (ReadPreferenceValue(0, skipKey) == u"1") {
        // Skipping goes through the ordinary Next, so Back is enabled and the derived wizard's
        // hooks run just as for a click.
        cmdNextClick();
        // Without this tick a later SaveSkipChoice would store "0" and undo the user's choice.
        chkSkip->setChecked(true);
    }
}

void TWizardBase::SaveSkipChoice(const QString &skipKey)
{
    SavePreferenceValue(0, skipKey, chkSkip->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), CurrentUserName);
}

void TWizardBase::ShowPage()
{
    for (int page = 0; page < PageCount; ++page)
        m_panels.at(page)->setVisible(page == CurrentPage);
    // Help contexts run on from the base: with a base of 100, page 3 takes 103.
    m_helpContext = m_helpBase + CurrentPage;
    FocusFirstField();
}

void TWizardBase::FocusFirstField()
{
    // The page's first field in the tab order; a page without one leaves the keys with Next.
    QWidget *field = FirstFieldOf(m_panels.at(CurrentPage));
    FocusWithMark(field ? field : cmdNext);
}

TEIPluginRecClass *TWizardBase::ChosenPlugin() const
{
    // The box's row is used as the index in the plug-in list, so both must keep the same order.
    // With nothing chosen the row is -1, and callers test the result for null.
    return m_plugins.Items(cboFileType->currentIndex());
}

void TWizardBase::LoadPlugins()
{
    try {
        ::LoadPlugins(m_plugins, m_transferFolder, m_mode);
    } catch (const EExportImportError &error) {
        AppMessageDlg(error.Message(), QString(), mtError, mbOK);
        return;
    }
    for (int i = 0; i < m_plugins.Count(); ++i)
        cboFileType->addItem(m_plugins.Items(i)->Description);
    // The first entry added was selected automatically; clearing it makes the user choose a
    // format.
    cboFileType->setCurrentIndex(-1);
}

void TWizardBase::cmdHelpClick()
{
    const TWaitCursor wait;
    ShowHelpContext(m_helpContext);
}

void TWizardBase::btnTabsClick()
{
    txtChars->clear();
}

void TWizardBase::txtCharsClick()
{
    btnChars->setChecked(true);
}

void TWizardBase::cboFileTypeClick()
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    const QString prompt = plugin ? plugin->Param->Prompt() : QString();
    grpPrompt->setVisible(!prompt.isEmpty());
    if (!prompt.isEmpty())
        grpPrompt->setTitle(QLatin1Char(' ') + prompt + QLatin1Char(' '));
}

QString TWizardBase::DelimiterText() const
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    if (!plugin || plugin->Param->Prompt().isEmpty())
        return QString();
    // The tab is returned as the word TAB, not as the character. The box holds at most one
    // character, so typed text can never be mistaken for it.
    return btnTabs->isChecked() ? QStringLiteral("TAB") : txtChars->text();
}

bool TWizardBase::CheckDelimiter()
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    // A missing format passes here; only a visible need for a character is checked.
    if (plugin && !plugin->Param->Prompt().isEmpty() && btnChars->isChecked() && txtChars->text().isEmpty()) {
        Refuse(QStringLiteral("Required selection"),
               QStringLiteral("Please enter the ") + grpPrompt->title() + QStringLiteral(" for your data."), txtChars);
        return false;
    }
    return true;
}

void TWizardBase::Refuse(const QString &title, const QString &text, QWidget *focus)
{
    AppMessageDlg(title, text, mtInformation, mbOK);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

QString TWizardBase::SummaryTail(const QString &destination, int width) const
{
    const TEIPluginRecClass *plugin = ChosenPlugin();
    // Shortening in the middle keeps the start of the path and the file name. A width below 200
    // counts as 200, so a narrow label still gets a readable path.
    const QString path = fontMetrics().elidedText(destination, Qt::ElideMiddle, qMax(width, 200));
    return QStringLiteral("\n\nFormat:\t") + (plugin ? plugin->Description : QString()) +
           QStringLiteral("\n\nDestination:\n") + path;
}

// Switching off remembers Back's state and switching on restores it, so calls must come in pairs:
// a second switch-off in a row would remember Back as disabled. Closing the window is blocked
// separately, by m_running.
void TWizardBase::SetButtonsEnabled(bool enabled)
{
    if (!enabled)
        m_backEnabled = cmdBack->isEnabled();
    for (QPushButton *button : {cmdCancel, cmdHelp, cmdNext})
        button->setEnabled(enabled);
    cmdBack->setEnabled(enabled && m_backEnabled);
}

void TWizardBase::BuildSummaryPage()
{
    lblSummary = new QLabel(Panel(5));
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    // Plain text keeps characters such as < in a path or description from being read as markup.
    lblSummary->setTextFormat(Qt::PlainText);
    ProgressBar = new QProgressBar(Panel(5));
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    AddPageTitle(5, QStringLiteral("Summary"));
    PanelLayout(5)->addWidget(lblSummary, 1);
    PanelLayout(5)->addWidget(ProgressBar);
}

void TWizardBase::cmdNextClick()
{
    if (CurrentPage == SummaryPage) {
        RunWizard();
        return;
    }
    // Page 0 is asked about too, so an override has to let it through. A refusal leaves the page,
    // the buttons and the caption untouched.
    if (!LeavePageForward(CurrentPage))
        return;
    if (CurrentPage == 0)
        cmdBack->setEnabled(true);
    GoToPage(PageAfter(CurrentPage));
}

void TWizardBase::cmdBackClick()
{
    // Page 0 is tested first, so LeavePageBack is never called for it.
    if (CurrentPage == 0 || !LeavePageBack(CurrentPage))
        return;
    if (CurrentPage == SummaryPage)
        cmdNext->setText(NextCaption);
    GoToPage(PageBefore(CurrentPage));
    cmdBack->setEnabled(CurrentPage > 0);
}

void TWizardBase::GoToPage(int page)
{
    const bool summary = page == SummaryPage;
    if (summary) {
        cmdNext->setText(RunCaption());
        // Coming back to the summary after an earlier run would otherwise show that run's
        // progress.
        ProgressBar->setValue(0);
    }
    CurrentPage = page;
    ShowPage();
    // Built once the page is shown: the destination is shortened to the label's width.
    if (summary)
        lblSummary->setText(BuildSummary());
}

bool TWizardBase::CheckDataSelection(const QString &text)
{
    if (cboInfoType->currentIndex() >= 0)
        return true;
    Refuse(QStringLiteral("Required selection"), text, cboInfoType);
    return false;
}

void TWizardBase::StartAgain()
{
    // The page is set directly, so neither LeavePageBack nor PageBefore is called; a derived
    // wizard must reset what belongs to the finished run itself.
    CurrentPage = 1;
    ShowPage();
    cmdNext->setText(NextCaption);
    ProgressBar->setValue(0);
}

// The bar is captured as a bare pointer and must outlive the returned progress.
TRunProgress TWizardBase::BarProgress(QProgressBar *bar)
{
    TRunProgress progress;
    progress.SetProgress = [bar](int maximum, int position) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so an empty run gets a
        // maximum of 1.
        bar->setMaximum(qMax(maximum, 1));
        bar->setValue(position);
    };
    // Handling events lets clicks through in the middle of a run, which is why the buttons have to
    // be off and m_running set meanwhile.
    progress.ProcessMessages = [] { QCoreApplication::processEvents(); };
    return progress;
}
