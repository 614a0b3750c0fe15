#include "reports/QMFormStatus.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "windows/ScreenMetrics.h"

TQMStatusForm::TQMStatusForm(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Report Status"));
    resize(361, 113);
    auto *layout = new QVBoxLayout(this);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(StatusLabel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
    FinishCreate();
    ApplyFormFonts(this);
    QFont font = StatusLabel->font();
    font.setBold(true);
    font.setPointSize(11);
    StatusLabel->setFont(font);
}

void TQMStatusForm::SetStatus(const QString &text)
{
    StatusLabel->setText(text);
}
