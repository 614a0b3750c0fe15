#pragma once

class QDialog;
class QLabel;
class QString;
class QVBoxLayout;

// The frame the information boxes (About, reporting problems) share: the program's icon at the top
// left beside a column of texts, whatever goes under both, and a centred OK button that closes the box.
struct TInfoBoxFrame {
    QLabel *Icon = nullptr;
    QVBoxLayout *Texts = nullptr; // the column beside the icon
    QVBoxLayout *Below = nullptr; // under the icon and the texts, above the button
};

// Lays the frame out on `box`; `iconName` names the icon's label.
TInfoBoxFrame BuildInfoBoxFrame(QDialog *box, const QString &iconName);
