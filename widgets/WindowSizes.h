#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The size the user gave a window, remembered per user under the window's name (core/AltRegistry.h keeps
// it beside the column layouts), and the size a window opens at.

// `size` within the free area of a screen: no smaller than `minimum`, no larger than `available` less the
// room of the window's frame.
QSize FitToArea(const QSize &size, const QSize &minimum, const QRect &available);
// The free area of the screen the window is on (the primary screen before it is shown); empty without one.
QRect AvailableArea(const QWidget *window);
// Resizes the window to its remembered size, or to `first` when it has none, fitted to its screen.
void RestoreWindowSize(QWidget *window, const QString &name, const QSize &first);
// Remembers the window's size. Layout memory is a convenience: a settings store that cannot be written
// is ignored.
void SaveWindowSize(const QWidget *window, const QString &name);
