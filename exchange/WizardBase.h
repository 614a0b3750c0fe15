#pragma once

// What the export and import wizards share: the six-page machine with its four buttons, the plug-in
// list behind the format box, the delimiter prompt and the summary's format and destination lines.

#include "exchange/EIPlugin.h"
#include "exchange/RunProgress.h"
#include "forms/FormBase.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class TWizardBase : public TForm {
    Q_OBJECT
public:
    static constexpr int PageCount = 6;

    static constexpr int SummaryPage = PageCount - 1;

    // mode "E" or "I"; transferFolder holds the plug-ins (the Transfer folder beside the program).
    TWizardBase(QWidget *owner, const QString &mode, int helpBase, const QString &transferFolder);

    int CurrentPage = 0;
    // Shows panel CurrentPage + 1, hides the others and takes the page's help context.
    void ShowPage();
    // The keys to the shown page's first field, or to Next on a page without one.
    void FocusFirstField();
    int HelpContext() const override { return m_helpContext; }

    TEIPluginListClass &Plugins() { return m_plugins; }
    // The chosen format's plug-in, or nullptr.
    TEIPluginRecClass *ChosenPlugin() const;
    QString TransferFolder() const { return m_transferFolder; }

    QCheckBox *chkSkip = nullptr;
    QComboBox *cboInfoType = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdNext = nullptr;
    QComboBox *cboFileType = nullptr;
    QGroupBox *grpPrompt = nullptr;
    QRadioButton *btnTabs = nullptr;
    QRadioButton *btnChars = nullptr;
    QLineEdit *txtChars = nullptr;
    // The summary page: what the run will do, and the run's progress.
    QLabel *lblSummary = nullptr;
    QProgressBar *ProgressBar = nullptr;

    // Next: from the welcome page on with Back enabled; a page's own checks and work before it is left;
    // the summary page with Next renamed to the run's caption; on the summary page, the run.
    void cmdNextClick();
    // Back: the page before, with Next named back on leaving the summary and Back off on the welcome page.
    void cmdBackClick();
    void cmdHelpClick();
    void btnTabsClick();
    void txtCharsClick();
    // Shows the delimiter prompt for a plug-in that asks for one.
    virtual void cboFileTypeClick();

    // The summary page's text.
    virtual QString BuildSummary() const = 0;

    // A run's progress on a bar, with the events handled between its steps so the window stays alive.
    static TRunProgress BarProgress(QProgressBar *bar);

protected:
    // Fills the plug-in list and the format box; a plug-in that cannot be loaded stops the loading with
    // its message, and the format box stays empty so the format page cannot be passed.
    void LoadPlugins();
    QWidget *Panel(int page) const { return m_panels.at(page); }
    QVBoxLayout *PanelLayout(int page) const;
    // The two pages both wizards open with: the welcome text over "Skip this page next time.", and "Data
    // Selection" over the wizard's kinds of data.
    void BuildOpeningPages(const QString &welcome, const QStringList &infoTypes);
    // A page's bold heading, added to its layout.
    void AddPageTitle(int page, const QString &text);
    // The last page both wizards close with: "Summary" over the summary text and the progress bar.
    void BuildSummaryPage();
    // What each wizard adds to the page machine. LeavePageForward: the checks and the work of leaving
    // `page` (1 to 4) for the next page; false when it was refused, and the wizard stays. LeavePageBack:
    // the work of leaving `page` (1 to 5) for the one before; false keeps the page.
    virtual bool LeavePageForward(int page) { return true; }
    virtual bool LeavePageBack(int page) { return true; }
    // The pages that follow and precede `page`; a wizard may pass over a page that its data has no use for.
    virtual int PageAfter(int page) const { return page + 1; }
    virtual int PageBefore(int page) const { return page - 1; }
    // The run behind Next on the summary page, and the caption Next takes there.
    virtual void RunWizard() = 0;
    virtual QString RunCaption() const = 0;
    // The refusal of page 1 without a kind of data chosen; false when it was refused.
    bool CheckDataSelection(const QString &text);
    // After a run, on to another one: the data selection page with every choice kept.
    void StartAgain();
    // Shows the welcome page, or the page after it when the user chose to skip it (the preference key).
    void ShowFirstPage(const QString &skipKey);
    // Remembers the skip choice for the signed-in user.
    void SaveSkipChoice(const QString &skipKey);
    // "TAB", the typed character, or empty when the plug-in asks for no delimiter.
    QString DelimiterText() const;
    // The refusal of a character choice without a character; false when it was refused.
    bool CheckDelimiter();
    // An information message with OK, then the focus to the control.
    void Refuse(const QString &title, const QString &text, QWidget *focus);
    // The format and destination lines of the summary, the path shortened to the label's width.
    QString SummaryTail(const QString &destination, int width) const;
    // While a run is going, the buttons are off so the window cannot be left or closed under it.
    void SetButtonsEnabled(bool enabled);
    bool FormCloseQuery() override { return !m_running; }
    bool m_running = false;

private:
    // Shows `page`; the summary page takes its caption, an empty bar and its text.
    void GoToPage(int page);

    QString m_mode;
    int m_helpBase;
    int m_helpContext = 0;
    QString m_transferFolder;
    TEIPluginListClass m_plugins;
    QList<QWidget *> m_panels;
    bool m_backEnabled = false;
};
