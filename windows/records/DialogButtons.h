#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

// The button row at the foot of the record dialogs: OK (the default button), Cancel and, when asked
// for, Help, right-aligned and named cmdOK, cmdCancel and cmdHelp. Cancel rejects the dialog; the
// dialog connects OK and Help itself.
struct TDialogButtons {
    QPushButton *OK = nullptr;
    QPushButton *Cancel = nullptr;
    QPushButton *Help = nullptr;
    QHBoxLayout *Row = nullptr;
};
TDialogButtons AddDialogButtons(QWidget *dialog, bool withHelp);
