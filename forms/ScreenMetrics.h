#pragma once

#include <QString>

class QWidget;

// The screen and the windows' fonts, measured once the application exists.

void InitScreenMetrics();          // sets ScreenDPI (core/Globals.h) and the fallback font
bool IsScreen96DPI();
int GetColorDepth();               // bits per pixel of the screen
QString SystemFontName();          // the system UI font family, the windows' font
QString FallbackFontName();        // "Tahoma", or "Arial" when the font list has no "Tahoma"
void ApplyFormFonts(QWidget *form);
int ScrollWidth();                 // width in pixels of a vertical scroll bar
