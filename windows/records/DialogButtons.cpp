/*
 * Builds the button row and wires Cancel; the caller puts Row into its own layout.
 */
#include "windows/records/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TDialogButtons AddDialogButtons(QWidget *dialog, bool withHelp)
{
    TDialogButtons buttons;
    const auto make = [dialog](const QString &text, const char *name) {
        auto *button = new QPushButton(text, dialog);
        button->setObjectName(QLatin1String(name));
        // With auto-default on, a focused Cancel or Help button would take over as the default and
        // Enter would no longer mean OK.
        button->setAutoDefault(false);
        return button;
    };
    buttons.OK = make(QStringLiteral("OK"), "cmdOK");
    buttons.OK->setDefault(true);
    buttons.Cancel = make(QStringLiteral("Cancel"), "cmdCancel");
    buttons.Row = new QHBoxLayout;
    buttons.Row->addStretch(1);
    buttons.Row->addWidget(buttons.OK);
    buttons.Row->addWidget(buttons.Cancel);
    if (withHelp) {
        buttons.Help = make(QStringLiteral("Help"), "cmdHelp");
        buttons.Row->addWidget(buttons.Help);
    }
    // A parent that is no QDialog still gets the buttons, just without the reject connection.
    if (auto *form = qobject_cast<QDialog *>(dialog))
        QObject::connect(buttons.Cancel, &QPushButton::clicked, form, &QDialog::reject);
    return buttons;
}
