#pragma once

#include <QString>

#include "forms/FormBase.h"

class QLabel;

// The about box. The main window sets the build flag before showing it modally.
class TAboutBox : public TForm {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *owner = nullptr);
    ~TAboutBox() override;

    // Sets the version the box shows (the program's file version by default).
    void ShowVersion(const QString &fileVersion);

    // A double-click on the program's icon: where the data files are.
    void ProgramIconDblClick();

    bool BuildFlag = false;

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_productName = nullptr;
    QLabel *m_edition = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_copyright = nullptr;
    QString m_versionLine;
    QString m_build;
};
