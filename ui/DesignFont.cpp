#include "DesignFont.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace vardel {
namespace {

constexpr int kDesignDpi = 96;
constexpr int kDesignFontPixels = 11;
constexpr auto kFontFile = "/usr/share/wine/fonts/tahoma.ttf";

double ScreenDpi(const QScreen& screen) {
    return screen.logicalDotsPerInchY() * screen.devicePixelRatio();
}

} // namespace

int DesignFontDevicePixels(double screenDpi) {
    return static_cast<int>(std::lround(kDesignFontPixels * screenDpi / kDesignDpi));
}

QString LoadDesignFontFamily() {
    if (QFile::exists(kFontFile)) {
        const QStringList families =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(kFontFile));
        if (!families.isEmpty()) {
            return families.front();
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont DesignFont(const QString& family, const QScreen& screen) {
    // Qt draws a font of p points at p x logical dpi / 72 x device pixel ratio device pixels.
    const double pixels = DesignFontDevicePixels(ScreenDpi(screen));
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pixels * 72.0 / ScreenDpi(screen));
    return font;
}

void KeepDesignFont(const QString& family, QWidget& window) {
    window.winId(); // creates the native window, so that its screen is known before it is shown
    QWindow& handle = *window.windowHandle();
    // Setting the application font re-polishes every widget: only when it really changes.
    const auto apply = [family, &handle] {
        const QFont font = DesignFont(family, *handle.screen());
        if (font != QApplication::font()) {
            QApplication::setFont(font);
        }
    };
    apply();
    QObject::connect(&handle, &QWindow::screenChanged, &window, apply);
    for (const QScreen* screen : QGuiApplication::screens()) {
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &window, apply);
    }
}

} // namespace vardel
