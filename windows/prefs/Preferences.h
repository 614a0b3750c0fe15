#pragma once

#include <QString>

#include "forms/FormBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TFlatImage;
class TNumEdit;

// The display and entry preferences and, for administrators, the rights words of the three access
// groups. The dialog reads and writes no setting itself: the caller sets the properties before showing
// it and reads them back after Save (EditPreferences in windows/prefs/PreferenceValues.h does both).
// Closing shows the hourglass, whichever button closed it; the caller resets the cursor.
class TfrmPreferences : public TForm {
    Q_OBJECT
public:
    explicit TfrmPreferences(QWidget *owner = nullptr);
    ~TfrmPreferences() override;

    // The pages a user gets, by the rights word: all six for the Administrator word, four for the
    // Manager word, three with the right to edit entries, else two.
    static int PagesFor(int userRights, int adminRights, int managerRights);

    QString HourFormat() const;
    void SetHourFormat(const QString &format);
    int UserDay() const;
    void SetUserDay(int day);
    int UserMonth() const;
    void SetUserMonth(int month);
    int ToolBar() const;
    void SetToolBar(int style);
    bool ShowButtonBorder() const;
    void SetShowButtonBorder(bool border);
    int EmpDisplay() const;
    void SetEmpDisplay(int mode);
    bool RecordTime() const; // true: days
    void SetRecordTime(bool days);
    float DefaultHours() const;
    void SetDefaultHours(float amount);
    int AdminSecLevel() const { return m_adminSecLevel; }
    void SetAdminSecLevel(int word) { m_adminSecLevel = word; }
    int ManagerSecLevel() const { return m_managerSecLevel; }
    void SetManagerSecLevel(int word) { m_managerSecLevel = word; }
    int EmpSecLevel() const { return m_empSecLevel; }
    void SetEmpSecLevel(int word) { m_empSecLevel = word; }
    int EmpDaysPast() const;
    void SetEmpDaysPast(int days);

    // Ticks the group's ("A", "M" or "E") boxes from a rights word; BuildRights gives the word of the
    // ticked boxes (without the 1024 every Administrator word gets).
    void ShowRights(QChar group, int word);
    int BuildRights(QChar group) const;

    int PageCount() const { return m_pageCount; }
    int CurrentPage() const { return m_currentPage; }
    int HelpContext() const override { return m_helpContext; }
    QString TitleText() const;
    // The click of a page button.
    void ShowPage(TFlatImage *button);
    // A page chosen by key (Alt+letter, Ctrl+Tab, the arrows): shown, with the focus on its first field.
    void ShowPageByKey(int page);
    TFlatImage *PageButton(int page) const; // nullptr for a page not offered

    // A typed value that cannot be taken is reported and keeps the dialog open; true when all are fine.
    bool CheckTypedValues();

    // Handlers of the dialog's controls.
    void cmdHelpClick();
    void btnHourDisplayClick();
    void cboButtonOptionClick();
    void chkFlatClick();
    void RecordTimeGroupClick();
    void spnHoursClick();
    void cboMonthClick();
    void spnStartDayClick();
    void spnDaysPastClick();
    void TabEmpTypeChanging();
    void TabEmpTypeChange();
    void chkALevel4Click();
    void chkELevel2Click();
    void chkELevel3Click();

    static constexpr int PreferencesHelpContext = 1220;

    // Save is refused while a typed value cannot be taken (CheckTypedValues).
    void done(int result) override;

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildToolBarPage(QWidget *panel);
    void BuildHourPage(QWidget *panel);
    void BuildDefaultTimePage(QWidget *panel);
    void BuildEmployeesPage(QWidget *panel);
    void BuildUserYearPage(QWidget *panel);
    void BuildAccessPage(QWidget *panel);
    QWidget *BuildGroupPanel(QChar group, QWidget *parent);
    QCheckBox *AddRightsBox(QWidget *parent, QChar group, int level, int tag, const QString &caption);
    void BuildPageButtons();
    QCheckBox *RightsBox(QChar group, int level) const;
    QRadioButton *ViewOnlyButton(QChar group) const;
    QRadioButton *AddEditButton(QChar group) const;
    QChar TabGroup(int index) const;
    int StoredWord(QChar group) const;
    void StoreWord(QChar group, int word);
    void StoreCurrentTabWord();
    void ShowAmountText(const QString &text);
    void SetHoursPosition(const QString &text);
    void UpdateUserYearTexts();

    int m_adminSecLevel = 0;
    int m_managerSecLevel = 0;
    int m_empSecLevel = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_helpContext = PreferencesHelpContext;
    int m_tabIndex = 0;
    QString m_hoursText; // the default amount last shown for each unit
    QString m_daysText;
    bool m_days = false;

    QScrollArea *m_scrollBox = nullptr;
    QWidget *m_buttonColumn = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_titlePicture = nullptr;
    QStackedWidget *m_pages = nullptr;
    QComboBox *m_iconOption = nullptr;
    QComboBox *m_textOption = nullptr;
    QCheckBox *m_flat = nullptr;
    QToolButton *m_sample = nullptr;
    QLabel *m_displayLabel = nullptr;
    QRadioButton *m_whole = nullptr;
    QRadioButton *m_tenths = nullptr;
    QRadioButton *m_hundredths = nullptr;
    QLabel *m_precisionSample = nullptr;
    QRadioButton *m_hours = nullptr;
    QRadioButton *m_daysButton = nullptr;
    QLabel *m_defaultLabel = nullptr;
    QLineEdit *m_amount = nullptr;
    QSpinBox *m_amountSpinner = nullptr;
    QRadioButton *m_employeeModes[3] = {};
    QLineEdit *m_startYear = nullptr;
    QLineEdit *m_endYear = nullptr;
    QComboBox *m_month = nullptr;
    QSpinBox *m_startDay = nullptr;
    QTabBar *m_groupTabs = nullptr;
    QLabel *m_security = nullptr;
    QWidget *m_groupPanels[3] = {};
    TNumEdit *m_pastDays = nullptr;
    QSpinBox *m_pastDaysSpinner = nullptr;
    QRadioButton *m_viewDept = nullptr;
    QRadioButton *m_viewAll = nullptr;
};
