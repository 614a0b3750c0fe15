#pragma once

// Sizes in the program are designed for 96 pixels per inch and scaled to the screen through ScaleByDPI.
// The windows layer measures the screen once at start (InitScreenMetrics in forms/ScreenMetrics.h).

extern int ScreenDPI;   // horizontal pixels per inch of the screen

int ScaleByDPI(int value);         // value * ScreenDPI / 96, truncated
int UnscaleByDPI(int value);       // value * 96 / ScreenDPI, truncated
bool IsVistaOrLater();             // always true: the program takes the modern look everywhere
