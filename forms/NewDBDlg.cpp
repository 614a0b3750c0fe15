/*
 * Lets the user choose a data folder and whether missing data files are created there or existing
 * ones used. The setters prepare the path and the starting choice, Execute runs the dialog, and
 * the caller then reads DataPath and CreateMode. While it is open, the path field writes through
 * to m_folder and a click on a radio button to m_createMode. OK accepts only after the folder
 * could be made or its tables passed the check; otherwise the dialog stays open for another try.
 */
#include "forms/NewDBDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/data/DADataMod.h"
#include "forms/ScreenMetrics.h"

namespace {

// Holds the replaceable folder browser. It starts empty, which makes spdBrowseClick fall back to
// DefaultBrowse.
TfrmNewDBDlg::FolderBrowser &Browser()
{
    static TfrmNewDBDlg::FolderBrowser browser;
    return browser;
}

QString DefaultBrowse(QWidget *parent, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

} // namespace

TfrmNewDBDlg::TfrmNewDBDlg(const QStringList &tableNames, QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_tableNames(tableNames)
{
    setObjectName(QStringLiteral("frmNewDBDlg"));
    setWindowTitle(QStringLiteral("Create Daysaway 2 Data Files"));

    lblMessage = new QLabel(QStringLiteral("Daysaway was unable to locate data files in the selected folder."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblLocation = new QLabel(QStringLiteral("Where are the data files located?"), this);
    lblLocation->setObjectName(QStringLiteral("lblLocation"));
    lblLocation->setVisible(false);
    btnCreate = new QRadioButton(QStringLiteral("Re-create the missing data files in the following folder:"), this);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    btnCreate->setChecked(true);
    btnFind = new QRadioButton(QStringLiteral("Use existing data files located in the following folder:"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    txtNewPath = new QLineEdit(this);
    txtNewPath->setObjectName(QStringLiteral("txtNewPath"));
    spdBrowse = new QToolButton(this);
    spdBrowse->setObjectName(QStringLiteral("spdBrowse"));
    spdBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(lblLocation);
    layout->addWidget(btnCreate);
    layout->addWidget(btnFind);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(txtNewPath, 1);
    pathRow->addWidget(spdBrowse);
    layout->addLayout(pathRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    resize(353, 153);

    connect(txtNewPath, &QLineEdit::textChanged, this, [this]() { txtNewPathChange(); });
    connect(spdBrowse, &QToolButton::clicked, this, [this]() { spdBrowseClick(); });
    // clicked does not fire on setChecked, so code that switches a button itself, as SetLocateOnly
    // and PreferExisting do, must also set m_createMode.
    connect(btnCreate, &QRadioButton::clicked, this, [this]() { btnDBPick(); });
    connect(btnFind, &QRadioButton::clicked, this, [this]() { btnDBPick(); });
    connect(cmdOK, &QPushButton::clicked, this, [this]() { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this]() { reject(); });

    // Must stay last: it runs FormCreate, which sets the fonts and widens the window, so the
    // controls and the base size have to exist by then.
    FinishCreate();
}

TfrmNewDBDlg::~TfrmNewDBDlg()
{
    RunFormDestroy();
}

TfrmNewDBDlg::FolderBrowser TfrmNewDBDlg::SetFolderBrowser(FolderBrowser browser)
{
    FolderBrowser previous = std::move(Browser());
    Browser() = std::move(browser);
    return previous;
}

void TfrmNewDBDlg::FormCreate()
{
    m_visible = false;
    ApplyFormFonts(this);
    if (IsVistaOrLater())
        resize(width() + ScaleByDPI(16), height());
}

// Marks the dialog as seen by the user before the base class runs the first activation. Until then
// CheckDataFiles answers silently, so a caller can test a folder without a message appearing.
void TfrmNewDBDlg::showEvent(QShowEvent *event)
{
    m_visible = true;
    TForm::showEvent(event);
}

void TfrmNewDBDlg::FormActivate()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Drops each hourglass still on the stack, since the user now has to work in the dialog.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    // Later activations (after a message box) keep the choice the radio buttons made.
    if (FirstActivation())
        m_createMode = btnCreate->isChecked();
}

// TForm::done asks this for OK and Cancel alike, so either one pushes a wait cursor. The dialog
// takes it back only if it is activated again.
bool TfrmNewDBDlg::FormCloseQuery()
{
    // The caller goes on with long work.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

void TfrmNewDBDlg::SetDataPath(const QString &folder)
{
    // Set directly as well as through textChanged, because setText sends no signal when the text
    // is unchanged.
    m_folder = folder;
    txtNewPath->setText(folder);
}

// Hiding the radio buttons does not take them out of use: cmdOKClick still reads btnCreate.
// Checking btnFind unchecks btnCreate, as the two share a parent, so OK takes the branch that
// checks for existing tables. A later call with false shows both buttons again but leaves btnFind
// checked, and the mode stays false.
void TfrmNewDBDlg::SetLocateOnly(bool locateOnly)
{
    lblLocation->setVisible(locateOnly);
    btnCreate->setVisible(!locateOnly);
    btnFind->setVisible(!locateOnly);
    if (locateOnly)
        btnFind->setChecked(true);
    m_createMode = !locateOnly && btnCreate->isChecked();
}

void TfrmNewDBDlg::PreferExisting()
{
    btnFind->setChecked(true);
    m_createMode = false;
}

int TfrmNewDBDlg::Execute()
{
    // The installed script can only be read by replacing it, so an empty one is swapped in and the
    // old one put straight back.
    ExecModalScript script = SetExecModalScript(ExecModalScript());
    SetExecModalScript(script);
    if (script) {
        // Not shown on screen, but the user is answering it: the check reports from now on.
        m_visible = true;
        // Without a show event nothing else would trigger the first activation, which takes
        // m_createMode from the radio buttons.
        RunActivate();
        return script(this);
    }
    return exec();
}

bool TfrmNewDBDlg::CheckDataFiles()
{
    // An empty list means the folder passes. With two tables missing, the message lists both names
    // separated by a comma, and focus returns to the path field.
    const QStringList missing = MissingTables(m_folder, m_tableNames);
    if (missing.isEmpty())
        return true;
    if (m_visible) {
        AppMessageDlg(QStringLiteral("Missing data file"),
                      QStringLiteral("The following data files were not located in the selected folder: ")
                          + QStringLiteral("\r\r") + missing.join(QStringLiteral(", ")) + QStringLiteral("\r\r")
                          + QStringLiteral("Please try") + QStringLiteral(" another folder."),
                      mtInformation, mbOK, 0);
        txtNewPath->setFocus();
    }
    return false;
}

void TfrmNewDBDlg::txtNewPathChange()
{
    m_folder = txtNewPath->text();
}

void TfrmNewDBDlg::spdBrowseClick()
{
    const FolderBrowser &browser = Browser();
    // The browser opens at the path now in the field. An empty answer means the user cancelled,
    // and the field keeps its text.
    const QString chosen = browser ? browser(this, txtNewPath->text()) : DefaultBrowse(this, txtNewPath->text());
    if (!chosen.isEmpty())
        txtNewPath->setText(QDir::toNativeSeparators(chosen));
}

void TfrmNewDBDlg::btnDBPick()
{
    m_createMode = btnCreate->isChecked();
}

void TfrmNewDBDlg::cmdOKClick()
{
    // Trimming serves only this test: a field holding just spaces counts as empty, while any other
    // path is kept exactly as typed.
    if (txtNewPath->text().trimmed().isEmpty()) {
        AppMessageDlg(QStringLiteral("Selection required"), QStringLiteral("Please select a folder for the Daysaway data files."),
                      mtInformation, mbOK, 0);
        txtNewPath->setFocus();
        return;
    }
    m_folder = txtNewPath->text();
    if (btnCreate->isChecked()) {
        // mkpath also succeeds when the folder already exists, so create mode accepts a folder
        // that holds data files. The tables are not checked on this branch.
        if (!QDir().mkpath(m_folder)) {
            AppMessageDlg(QStringLiteral("Data folder create error"),
                          QStringLiteral("Daysaway was unable to create the selected data folder.  Please check with your Network Administrator or try a different folder."),
                          mtInformation, mbOK, 0);
            txtNewPath->setFocus();
            return;
        }
    } else if (!CheckDataFiles()) {
        return;
    }
    accept();
}
