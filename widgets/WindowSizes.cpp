/*
 * Remembers a window's size and fits it to the screen the window opens on. RestoreWindowSize takes
 * the stored size, or the caller's when none is valid or reading throws, and passes it through
 * FitToArea with the area from AvailableArea. SaveWindowSize writes under the same key and name,
 * and a standard exception from the store ends here.
 */
#include "widgets/WindowSizes.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <exception>

#include "core/settings/AltRegistry.h"

namespace {

const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
// What a window manager's frame takes around the client area: the borders and the title bar.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 40;

} // namespace

QSize FitToArea(const QSize &size, const QSize &minimum, const QRect &available)
{
    QSize fitted = size.expandedTo(minimum);
    if (available.isEmpty())
        return fitted;
    // The minimum wins over the screen: an 800 x 600 area leaves 784 x 560, yet a minimum width of
    // 900 still gives 900.
    const QSize room(qMax(1, available.width() - FrameWidth), qMax(1, available.height() - FrameHeight));
    return fitted.boundedTo(room.expandedTo(minimum));
}

QRect AvailableArea(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void RestoreWindowSize(QWidget *window, const QString &name, const QSize &first)
{
    QSize size = first;
    try {
        const QSize remembered = ReadWindowSize(ProgramKey, name);
        if (remembered.isValid())
            size = remembered;
    } catch (const std::exception &) {
    }
    window->resize(FitToArea(size, window->minimumSizeHint(), AvailableArea(window)));
}

void SaveWindowSize(const QWidget *window, const QString &name)
{
    // A maximized size would replace the normal one, so the stored size is left alone.
    if (window->isMaximized() || window->isFullScreen())
        return;
    try {
        WriteWindowSize(ProgramKey, name, window->size());
    } catch (const std::exception &) {
    }
}
