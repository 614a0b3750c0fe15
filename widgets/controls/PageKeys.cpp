/*
 * Wires keyboard navigation between the pages of a window. InstallPageKeys puts one event filter
 * on the page buttons for Up and Down and creates the shortcuts that pick a page by letter or step
 * through the pages. Each route ends in the caller's Show, which counts pages from 1, while the
 * button list counts from 0.
 */
#include "widgets/controls/PageKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "widgets/controls/FlatImage.h"

namespace {

// Up and Down on a page button open the page above or below, with the focus on its button.
class TPageButtonArrows : public QObject {
public:
    TPageButtonArrows(QObject *parent, TPageKeys keys) : QObject(parent), m_keys(std::move(keys)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return QObject::eventFilter(watched, event);
        const int index = m_keys.Buttons.indexOf(static_cast<TFlatImage *>(watched));
        int target = -1;
        if (key->key() == Qt::Key_Up)
            target = index - 1;
        else if (key->key() == Qt::Key_Down)
            target = index + 1;
        else
            return QObject::eventFilter(watched, event);
        if (index >= 0 && target >= 0 && target < m_keys.Buttons.size()) {
            // Down on the first button has index 0 and target 1, so it calls Show(2) and focuses
            // the second button.
            m_keys.Show(target + 1);
            m_keys.Buttons.at(target)->setFocus(Qt::TabFocusReason);
        }
        // Taken also at either end: the column holding the buttons must not scroll instead.
        return true;
    }

private:
    TPageKeys m_keys;
};

} // namespace

// Cuts first and escapes the pieces afterwards, so mnemonic counts in the plain caption; escaping
// "A&B" first would lengthen it and shift the B.
QString MnemonicCaption(const QString &caption, int mnemonic)
{
    return caption.left(mnemonic).toHtmlEscaped() + QStringLiteral("<u>") + caption.mid(mnemonic, 1).toHtmlEscaped()
           + QStringLiteral("</u>") + caption.mid(mnemonic + 1).toHtmlEscaped();
}

// Call it once for a window: a second set of the same shortcuts would make the keys ambiguous, and
// Qt then does not emit activated.
void InstallPageKeys(QWidget *window, const TPageKeys &keys)
{
    const int pages = int(keys.Buttons.size());
    // With no pages, step below would divide by zero.
    if (pages == 0)
        return;
    auto *arrows = new TPageButtonArrows(window, keys);
    for (int i = 0; i < pages; ++i) {
        keys.Buttons.at(i)->setFocusPolicy(Qt::StrongFocus);
        keys.Buttons.at(i)->installEventFilter(arrows);
        if (i < keys.Letters.size()) {
            const QKeySequence alt(QStringLiteral("Alt+") + keys.Letters.at(i).toUpper());
            QObject::connect(new QShortcut(alt, window), &QShortcut::activated, window, [show = keys.Show, i]() { show(i + 1); });
        }
    }
    // Adding pages keeps the dividend from going negative: with 5 pages, back from page 1 is (1 -
    // 1 - 1 + 5) % 5 + 1 = 5.
    const auto step = [keys, pages](int by) { keys.Show((keys.Current() - 1 + by + pages) % pages + 1); };
    for (const QKeySequence &next : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        QObject::connect(new QShortcut(next, window), &QShortcut::activated, window, [step]() { step(1); });
    // (Shift+Tab arrives as Backtab.)
    for (const QKeySequence &back : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        QObject::connect(new QShortcut(back, window), &QShortcut::activated, window, [step]() { step(-1); });
}
