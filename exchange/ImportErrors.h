#pragma once

#include "exchange/ImportRun.h"
#include "forms/FormBase.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Data Import Errors": the records an import could not take, each with its message, and a way to keep
// them as a text file.
class TfrmImportErrors : public TForm {
    Q_OBJECT
public:
    explicit TfrmImportErrors(QWidget *owner = nullptr);
    ~TfrmImportErrors() override;

    QLabel *lblHeading = nullptr;
    QPlainTextEdit *memErrors = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdSave = nullptr;

    // Per error: the record text, "** " and the message, an empty line; the last empty line dropped.
    void ShowErrors(const QList<TErrorRecClass> &errors);
    void cmdSaveClick();
    void cmdHelpClick();
    // Writes the list; false (after saying why) when the file could not be written.
    bool SaveToFile(const QString &fileName);

protected:
    void FormCreate() override;
    void FormActivate() override;
};

// The folder the save dialog starts in: the one the last error list was saved to, else the user's
// documents folder.
QString ImportErrorFolder();
