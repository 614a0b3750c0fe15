#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TFlatImage;

// The keys of a window whose pages are chosen by a column of page buttons (flat image buttons "P1",
// "P2", ...): Alt and the caption's marked letter opens that page, Ctrl+Tab and Ctrl+PgDn the next and
// Ctrl+Shift+Tab and Ctrl+PgUp the previous, round the end; on a page button Up and Down open the page
// above or below and take the focus to its button, and Space opens its own page.

// A page button's caption with its mnemonic letter (at `mnemonic`) underlined, as rich text.
QString MnemonicCaption(const QString &caption, int mnemonic);

struct TPageKeys {
    QList<TFlatImage *> Buttons;   // the offered pages, page 1 first
    QList<QChar> Letters;          // each page's letter for Alt
    std::function<int()> Current;  // the page shown, from 1
    std::function<void(int)> Show; // shows a page chosen by key (from 1)
};
// Installs the keys on `window`; the buttons take the focus.
void InstallPageKeys(QWidget *window, const TPageKeys &keys);
