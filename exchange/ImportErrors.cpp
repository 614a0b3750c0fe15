/*
 * Shows the records an import refused in a read-only text box and lets the user write that text to
 * a file. ShowErrors fills the box from the run's error list, and SaveToFile later takes its text
 * from the box, so ShowErrors has to come before a save. cmdSaveClick asks for the file name, has
 * SaveToFile write it and then stores the folder as a preference. ImportErrorFolder reads that
 * preference back to choose where the next save dialog opens.
 */
#include "exchange/ImportErrors.h"

#include "plugins/common/FileWrites.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/SharedServices.h"
#include "core/WaitCursor.h"
#include "core/settings/TPrefer.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/help/HelpContext.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Reader and writer must use this key with the same preference type, 1; a change on one side alone
// loses the remembered folder.
const QString ImportErrorKey = QStringLiteral("ImportError");

} // namespace

QString ImportErrorFolder()
{
    // The preference holds the folder the last list went to; a file path some earlier version left
    // there still yields its folder.
    TPreferenceRecClass preference;
    preference.SetPreferType(1);
    preference.SetKey(ImportErrorKey);
    const QString stored = preference.Load() ? preference.PreferValue() : QString();
    if (!stored.isEmpty()) {
        const QFileInfo info(stored);
        if (info.isDir())
            return info.absoluteFilePath();
        // This also serves a folder deleted since: with "D:/Lists/May" gone, "D:/Lists" is
        // returned if it still exists.
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    return GetSpecialFolder(SpecialFolderKind::Personal);
}

TfrmImportErrors::TfrmImportErrors(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("frmImportErrors"));
    setWindowTitle(QStringLiteral("Data Import Errors"));
    SetHelpContext(1350);
    lblHeading = new QLabel(QStringLiteral("The following errors were encountered while importing data into Daysaway.  "
                                           "These records were not imported."),
                            this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);
    memErrors = new QPlainTextEdit(this);
    memErrors->setObjectName(QStringLiteral("memErrors"));
    // SaveToFile writes what the box holds, so the user must not be able to alter it.
    memErrors->setReadOnly(true);
    memErrors->setLineWrapMode(QPlainTextEdit::NoWrap);
    memErrors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdSave = new QPushButton(QStringLiteral("Save to File"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(memErrors, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addStretch(1);
    buttons->addWidget(cmdHelp);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    resize(620, 420);

    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdHelp, &QPushButton::clicked, this, &TfrmImportErrors::cmdHelpClick);
    connect(cmdSave, &QPushButton::clicked, this, &TfrmImportErrors::cmdSaveClick);
    // FormCreate uses memErrors, so it must not run before the widgets above exist.
    FinishCreate();
}

TfrmImportErrors::~TfrmImportErrors()
{
    RunFormDestroy();
}

void TfrmImportErrors::FormCreate()
{
    ApplyFormFonts(this);
    // Set after ApplyFormFonts so the list ends up in fixed pitch; the style hint asks for a
    // typewriter face where Courier New is not installed.
    QFont fixed(QStringLiteral("Courier New"), 10);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    memErrors->setFont(fixed);
}

void TfrmImportErrors::FormActivate()
{
    ResetCursor();
}

void TfrmImportErrors::ShowErrors(const QList<TErrorRecClass> &errors)
{
    QStringList lines;
    // Errors m1 on record A and m2 on record B give the lines A, "** m1", empty, B, "** m2",
    // empty; the last one is then dropped. An empty list has no line to drop, hence the check.
    for (const TErrorRecClass &error : errors)
        lines << error.SourceRecord << QStringLiteral("** ") + error.Message << QString();
    if (!lines.isEmpty())
        lines.removeLast();
    memErrors->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmImportErrors::cmdHelpClick()
{
    ShowHelpContext(HelpContext());
}

bool TfrmImportErrors::SaveToFile(const QString &fileName)
{
    TWaitCursor wait;
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(fileName);
    QString text = memErrors->toPlainText();
    // The box returns its line breaks as LF. The file is opened without the Text flag, which on
    // Windows would turn this CR LF into CR CR LF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Unbuffered and whole: a write that fails must fail here with its reason, not in a flush whose error
    // the commit would lose, nor as a short count the commit would keep.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !ei::WriteWhole(file, text.toUtf8()) || !file.commit()) {
        const QString reason = file.errorString();
        AppMessageDlg(QStringLiteral("File busy error"),
                      QStringLiteral("Unable to save the file ") + fileName + QStringLiteral(".\r\r") + reason, mtWarning, mbOK);
        return false;
    }
    return true;
}

void TfrmImportErrors::cmdSaveClick()
{
    QString fileName;
    int filterIndex = 1;
    const bool chosen = ShowFileDialog(this, QStringLiteral("txt"),
                                       QStringLiteral("Daysaway Import Errors (*.txt)|*.txt|All Files (*.*)|*.*"),
                                       ImportErrorFolder(), QStringLiteral("Save Daysaway Import Errors"), fileName,
                                       filterIndex, false, true, false, false, false);
    ResetCursor();
    // A cancelled dialog or a failed write leaves the remembered folder unchanged.
    if (!chosen || !SaveToFile(fileName))
        return;
    TPreferenceRecClass preference;
    preference.SetPreferType(1);
    preference.SetKey(ImportErrorKey);
    // Only the folder is kept: saving "D:/Lists/may.txt" stores "D:/Lists".
    preference.SetPreferValue(QFileInfo(fileName).absolutePath());
    preference.Save(CurrentUserName);
}
