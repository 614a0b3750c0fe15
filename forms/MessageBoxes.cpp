#include "forms/MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <QPushButton>

namespace {

struct BoxButton {
    int bit;
    QMessageBox::StandardButton standard;   // NoButton: a button of our own
    const char *text;
    QMessageBox::ButtonRole role;
};

// In the layout order of ButtonOrder.
const BoxButton BoxButtons[] = {
    {mbYes, QMessageBox::Yes, nullptr, QMessageBox::YesRole},
    {mbNo, QMessageBox::No, nullptr, QMessageBox::NoRole},
    {mbOK, QMessageBox::Ok, nullptr, QMessageBox::AcceptRole},
    {mbCancel, QMessageBox::Cancel, nullptr, QMessageBox::RejectRole},
    {mbAbort, QMessageBox::Abort, nullptr, QMessageBox::RejectRole},
    {mbRetry, QMessageBox::Retry, nullptr, QMessageBox::AcceptRole},
    {mbIgnore, QMessageBox::Ignore, nullptr, QMessageBox::AcceptRole},
    {mbAll, QMessageBox::NoButton, "&All", QMessageBox::YesRole},
    {mbNoToAll, QMessageBox::NoToAll, nullptr, QMessageBox::NoRole},
    {mbYesToAll, QMessageBox::YesToAll, nullptr, QMessageBox::YesRole},
};

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// Messages often name a file of the data folder; a box as narrow as the toolkit makes it breaks such a
// path across lines. The text labels are made wide enough for a path of the default data folder (within
// what the screen allows).
void FitMessageWidth(QMessageBox &box)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Daysaway 2/Data/Daysaway2.before-repair.db");
    int limit = 1000;
    if (const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen()) {
        const int screenWidth = screen->availableGeometry().width();
        // The toolkit never makes a box wider than this; the icon takes its share of it.
        limit = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) - 100;
    }
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto *label = box.findChild<QLabel *>(QLatin1String(name)))
            label->setMinimumWidth(std::clamp(label->fontMetrics().horizontalAdvance(path) + 8, 0, std::max(limit, 0)));
    }
}

} // namespace

int ShowMessageBox(const MessageRequest &request)
{
    const int buttons = ShownButtons(request);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(CaptionOf(request));
    box.setIcon(request.kind == MessageRequest::Plain ? QMessageBox::NoIcon : IconOf(request.type));
    box.setText(request.instruction);
    if (!request.content.isEmpty())
        box.setInformativeText(request.content);
    FitMessageWidth(box);

    QList<QPair<QAbstractButton *, int>> results;
    for (const BoxButton &b : BoxButtons) {
        if (!(buttons & b.bit))
            continue;
        QAbstractButton *button = b.standard != QMessageBox::NoButton
                                      ? static_cast<QAbstractButton *>(box.addButton(b.standard))
                                      : box.addButton(QString::fromLatin1(b.text), b.role);
        results.append({button, ButtonResult(b.bit)});
    }
    QAbstractButton *help = (buttons & mbHelp) ? box.addButton(QMessageBox::Help) : nullptr;

    for (;;) {
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        if (clicked && clicked == help) {
            // Help answers nothing: show the topic and ask again.
            ShowMessageHelp(request.helpContext);
            continue;
        }
        for (const auto &[button, result] : results) {
            if (button == clicked)
                return result;
        }
        // Closed without a button (Escape with no Cancel, the window's close box).
        return (buttons & mbCancel) ? mrCancel : mrNone;
    }
}
