#pragma once

#include <QString>
#include <memory>

#include "forms/FormBase.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TTipOfDayClass;

// The tip-of-the-day window. It owns a tip reader from creation to closing; closing frees the reader,
// which stores the position and the show-tips flag.
class TfrmTips : public TForm {
    Q_OBJECT
public:
    explicit TfrmTips(QWidget *owner = nullptr);
    ~TfrmTips() override;

    // The tips file's full path, handed to the reader before the window is shown.
    void SetTipsFile(const QString &path);

    // The reader while the window is open; nullptr after closing.
    TTipOfDayClass *TipReader() const { return m_tips.get(); }

    void cmdNextClick();
    void cmdPreviousClick();
    void chkShowTipsClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormDestroy() override;
    void done(int result) override;

private:
    void CloseReader();

    std::unique_ptr<TTipOfDayClass> m_tips;
    QLabel *m_background = nullptr;
    QLabel *m_tip = nullptr;
    QCheckBox *m_showTips = nullptr;
    bool m_loaded = false;
};

// "DAYSAWAY.TIP" in the program's folder.
QString DefaultTipsFile();

// What the main window shows at its deferred start. A first run ("FirstTime" missing or "Y") marks the
// user as seen ("FirstTime" "N", saved for the current user) and asks for the quick-start help; otherwise
// the tip of the day while "ShowTips" is missing or "0"; otherwise nothing.
enum class TStartupHelp { None, QuickStart, TipOfDay };
TStartupHelp DecideStartupHelp();

// Shows what DecideStartupHelp asks for: the quick start (the help's first-steps page), the tip of the
// day from `owner`, or nothing.
void ShowStartupHelp(TForm *owner, const QString &tipsFile = DefaultTipsFile());

// Opens the tip window modally from `owner` on `tipsFile` and releases it afterwards.
void ShowTipOfDay(TForm *owner, const QString &tipsFile = DefaultTipsFile());
