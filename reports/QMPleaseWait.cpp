/*
 * Builds a small window with one centred message and no button of its own, kept on top of other
 * windows.
 */
#include "reports/QMPleaseWait.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "forms/ScreenMetrics.h"

TfrmWait::TfrmWait(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Save As PDF File"));
    resize(369, 73);
    auto *layout = new QVBoxLayout(this);
    lblWaitMsg = new QLabel(QStringLiteral("Your PDF file is being generated.  Please wait..."), this);
    lblWaitMsg->setObjectName(QStringLiteral("lblWaitMsg"));
    lblWaitMsg->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblWaitMsg);
    FinishCreate();
    ApplyFormFonts(this);
    // Starts from the font the label has after ApplyFormFonts and changes only its weight.
    QFont font = lblWaitMsg->font();
    font.setBold(true);
    lblWaitMsg->setFont(font);
}
