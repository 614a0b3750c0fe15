#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "forms/FormBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The dialog shown when the data files are not in the expected folder: create the missing ones in a
// folder of the user's choice, or point to a folder that holds them. Before it is shown, the same
// object answers whether a folder holds every table.
class TfrmNewDBDlg : public TForm {
    Q_OBJECT
public:
    // tableNames: the tables that must all be in the data file of the folder.
    explicit TfrmNewDBDlg(const QStringList &tableNames, QWidget *parent = nullptr);
    ~TfrmNewDBDlg() override;

    void SetDataPath(const QString &folder);
    QString DataPath() const { return m_folder; }
    bool CreateMode() const { return m_createMode; }

    // True when the data file in the folder holds every table, or is there but cannot be listed (the
    // opening then meets the damage or the access problem); when the dialog is on screen a missing
    // table is reported to the user.
    bool CheckDataFiles();

    // Shows the dialog modally (or hands it to the test script of ExecModal); returns the result.
    int Execute();

    // Shows the lock-clearing variant's question instead of the create choice.
    void SetLocateOnly(bool locateOnly);
    // Starts on "Use existing data files" instead of the create choice.
    void PreferExisting();

    // The folder browser: start folder in, chosen folder out (empty when cancelled). Tests replace it;
    // an empty function restores QFileDialog. Returns the previous one.
    using FolderBrowser = std::function<QString(QWidget *parent, const QString &startFolder)>;
    static FolderBrowser SetFolderBrowser(FolderBrowser browser);

    // Handlers, public so tests and the lock-clearing program can drive them.
    void txtNewPathChange();
    void spdBrowseClick();
    void btnDBPick();
    void cmdOKClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_tableNames;
    QString m_folder;
    bool m_createMode = true;
    bool m_visible = false;

    QLabel *lblMessage = nullptr;
    QRadioButton *btnCreate = nullptr;
    QRadioButton *btnFind = nullptr;
    QLineEdit *txtNewPath = nullptr;
    QToolButton *spdBrowse = nullptr;
    QLabel *lblLocation = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};
