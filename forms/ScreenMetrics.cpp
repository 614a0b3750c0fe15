/*
 * Reads the primary screen's density and depth and the installed fonts, and restyles forms with
 * the result. InitScreenMetrics stores the density in ScreenDPI and picks the fallback font, which
 * ApplyFormFonts later uses to recognise labels still in the design font. The screen queries
 * return fixed defaults when there is no GUI application or screen.
 */
#include "forms/ScreenMetrics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "core/Globals.h"

namespace {

QString &FallbackFont()
{
    static QString name;
    return name;
}

// The cast gives null for a missing application object as well as for a console one, so both get
// 96.
int CurrentScreenDPI()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const int dpi = qRound(screen->logicalDotsPerInchX());
    return dpi > 0 ? dpi : 96;
}

} // namespace

void InitScreenMetrics()
{
    ScreenDPI = CurrentScreenDPI();
    FallbackFont() = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)
                         ? QStringLiteral("Tahoma")
                         : QStringLiteral("Arial");
}

// Measures the screen again instead of reading ScreenDPI, so it works before InitScreenMetrics.
bool IsScreen96DPI()
{
    return CurrentScreenDPI() == 96;
}

int GetColorDepth()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 32;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 32;
}

QString SystemFontName()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString FallbackFontName()
{
    // Empty means InitScreenMetrics has not run; the choice is made here once and kept.
    if (FallbackFont().isEmpty()) {
        FallbackFont() = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)
                             ? QStringLiteral("Tahoma")
                             : QStringLiteral("Arial");
    }
    return FallbackFont();
}

// Windows are designed in the small fallback font at 8 points; the system UI font reads best a point
// larger. A form already in the system font keeps its size, and so does any label whose font was chosen
// on purpose (anything but the fallback font).
void ApplyFormFonts(QWidget *form)
{
    if (!form)
        return;
    const QString systemName = SystemFontName();
    QFont formFont = form->font();
    if (formFont.family().compare(systemName, Qt::CaseInsensitive) != 0) {
        formFont.setFamily(systemName);
        // A font sized in pixels reports -1 here and changes family only; 8 points become 9.
        if (formFont.pointSizeF() > 0)
            formFont.setPointSizeF(formFont.pointSizeF() + 1);
        form->setFont(formFont);
    }
    const QString fallback = FallbackFontName();
    // Taken after the form's setFont, so labels that inherit its font already carry the system
    // family and are normally skipped below.
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        QFont font = label->font();
        if (font.family() != fallback)
            continue;
        font.setFamily(systemName);
        if (font.pointSize() == 8)
            font.setPointSize(9);
        label->setFont(font);
    }
}

int ScrollWidth()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 16;
}
