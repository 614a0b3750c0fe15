#pragma once

#include "reports/PrinterRender.h"
#include "forms/FormBase.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The print setup window shown before every printer job: the chosen printer, the page range (all, a
// selection text or from/to pages), copies, collation and duplex.
class TQMSetupForm : public TForm {
    Q_OBJECT
public:
    explicit TQMSetupForm(QWidget *parent = nullptr);

    // The printer shown ("" when none is installed), the job's page count and the settings to start with.
    void Setup(const QString &printerName, int pageCount, const TPrintOptions &options);
    // The settings chosen; pages always lie between 1 and the page count.
    TPrintOptions Options() const { return m_options; }
    // The printer shown; the printer's setup may have switched to another installed one.
    QString PrinterName() const { return m_printerName; }

    // "&Setup": the chosen printer's own setup dialog. What it chose shows in the copies, collate and
    // duplex controls and stays in the options; a printer picked there becomes the one shown.
    void SetupClick();

    // The help topic F1 opens: the program's own help when it is installed, else the built-in one.
    int HelpContext() const override;

    QLabel *PrinterLabel = nullptr;
    QRadioButton *AllRB = nullptr;
    QRadioButton *SelectionRB = nullptr;
    QRadioButton *PagesRB = nullptr;
    QLineEdit *SelectionEdit = nullptr;
    QLabel *FromLabel = nullptr;
    QLineEdit *FromEdit = nullptr;
    QLabel *ToLabel = nullptr;
    QLineEdit *ToEdit = nullptr;
    QLineEdit *CopiesEdit = nullptr;
    QCheckBox *CollateCK = nullptr;
    QCheckBox *DuplexCK = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *SetupBtn = nullptr;

protected:
    void FormCreate() override;

private:
    void RangeChanged();
    void OKClick();

    void ShowPrinter();

    int m_pageCount = 1;
    bool m_hasPrinter = false;
    QString m_printerName;
    TPrintOptions m_options;
};
