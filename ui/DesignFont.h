#pragma once

#include <QFont>
#include <QString>

class QScreen;
class QWidget;

namespace vardel {

// The window is designed for 96 pixels per inch with an 11-pixel font. On a screen of another
// density the font is 11 x dpi / 96 device pixels, rounded, like every other measure of the window.
int DesignFontDevicePixels(double screenDpi);

// Registers the window's font from the installed font files; returns the family to use, or the
// system's sans-serif family when the file is absent.
QString LoadDesignFontFamily();

// The design font for a screen, sized in points so that it comes out at whole device pixels.
QFont DesignFont(const QString& family, const QScreen& screen);

// Makes the design font the application's font (so that message boxes share it) for the screen
// of `window`, and again whenever the window moves to another screen or the density changes.
void KeepDesignFont(const QString& family, QWidget& window);

} // namespace vardel
