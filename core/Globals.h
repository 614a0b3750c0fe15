#pragma once

#include <QString>

class QWidget;

// Screen measurements and window fonts. Sizes in the program are designed for 96 pixels per inch and
// scaled to the screen through ScaleByDPI.

extern int ScreenDPI;   // horizontal pixels per inch of the screen, set once by InitScreenMetrics

void InitScreenMetrics();          // call once after the QApplication exists
int ScaleByDPI(int value);         // value * ScreenDPI / 96, truncated
int UnscaleByDPI(int value);       // value * 96 / ScreenDPI, truncated
bool IsScreen96DPI();
int GetColorDepth();               // bits per pixel of the screen
bool IsVistaOrLater();             // always true: the program takes the modern look everywhere

QString SystemFontName();          // the system UI font family, the windows' font
QString FallbackFontName();        // "Tahoma", or "Arial" when the font list has no "Tahoma"
void ApplyFormFonts(QWidget *form);

// The hourglass over long work, and back to the normal cursor however many hourglasses were set.
// Both do nothing without a GUI application.
void SetHourglass();
void ResetCursor();
