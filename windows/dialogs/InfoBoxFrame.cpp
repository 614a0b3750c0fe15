/*
 * Builds the shared layout of an information box on the caller's dialog and hands back the icon
 * label and two empty columns for the caller to fill.
 */
#include "windows/dialogs/InfoBoxFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "forms/ScreenMetrics.h"
#include "windows/dialogs/Splash.h"

TInfoBoxFrame BuildInfoBoxFrame(QDialog *box, const QString &iconName)
{
    TInfoBoxFrame frame;
    frame.Icon = new QLabel(box);
    frame.Icon->setObjectName(iconName);
    frame.Icon->setPixmap(ProgramIconPixmap(48));
    frame.Icon->setFixedSize(48, 48);

    auto *ok = new QPushButton(QStringLiteral("OK"), box);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);

    frame.Texts = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(frame.Icon, 0, Qt::AlignTop);
    top->addSpacing(ScaleByDPI(12));
    top->addLayout(frame.Texts, 1);
    frame.Below = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    // This becomes the dialog's top-level layout, so the box must not have one yet. The box then
    // owns everything the returned pointers refer to, and they are valid only as long as it lives.
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(top);
    layout->addLayout(frame.Below);
    layout->addLayout(buttons);
    return frame;
}
