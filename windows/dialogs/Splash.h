#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

#include "forms/FormBase.h"

class QLabel;

// --- The program's version line, shared by the splash window and the about box --------------------------

// The file version of the program's own version information ("major.minor.release.build").
QString ProgramFileVersion();
// "Version " + major + "." + minor, then "." + release when the release is above 0; empty for an empty
// version.
QString VersionLineText(const QString &fileVersion);
// The build: the text after the third point, at most 15 characters; empty when the version has none.
QString VersionBuildText(const QString &fileVersion);

// The program's picture, drawn at the asked size (the about box, the tip window's band).
QPixmap ProgramIconPixmap(int size);

// --- The splash window ------------------------------------------------------------------------------------

// Shown while the program starts and the data modules open. In its start-up role the build flag is off.
class TfrmSplash : public TForm {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *owner = nullptr);
    ~TfrmSplash() override;

    // Sets the version the labels show (the program's file version by default).
    void ShowVersion(const QString &fileVersion);
    QString BuildText() const { return m_build; }

    // When set before activation, the version line also shows the build.
    bool BuildFlag = false;

    // The design size of the picture; the client area is exactly its size.
    static constexpr int PictureWidth = 366;
    static constexpr int PictureHeight = 221;

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    void PlaceLabels();

    QLabel *m_image = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_edition = nullptr;
    QString m_versionLine;
    QString m_build;
};

// The start-up sequence's splash: created without owner, shown and painted at once. Released by the data
// module on its failure paths or by the main window at its deferred start, whichever comes first; a second
// release does nothing.
TfrmSplash *ShowStartupSplash();
TfrmSplash *StartupSplash();        // nullptr once released
void RepaintStartupSplash();
void ReleaseStartupSplash();
