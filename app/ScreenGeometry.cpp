#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vistrel {

ScreenMetrics QueryScreenMetrics(const QWidget& window) {
    ScreenMetrics metrics;
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return metrics;
    metrics.devicePixelRatio = screen->devicePixelRatio();
    metrics.pixelsPerInch = screen->logicalDotsPerInch() * metrics.devicePixelRatio;
    metrics.desktop = screen->virtualGeometry().size();
    return metrics;
}

QRect PlaceWindow(const QRect& bounds, const QSize& desktop) {
    const int w = desktop.width();
    const int h = desktop.height();
    int left = bounds.x();
    int top = bounds.y();
    int width = bounds.width();
    int height = bounds.height();
    if (left < 0) left = 0;
    if (left + width > w) left = std::max(w - width, 0);
    if (top + height > h) top = std::max(h - height, 0);
    width = std::min(width, w - left);
    height = std::min(height, h - top);
    return {left, top, width, height};
}

namespace {
int RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5) return int(floor) + 1;
    if (fraction < 0.5) return int(floor);
    return std::fmod(floor, 2.0) == 0 ? int(floor) : int(floor) + 1;
}
}  // namespace

QSize ViewSizeFor(const QSize& pixels, double pixelsPerInch) {
    if (pixelsPerInch <= 0) pixelsPerInch = 96;
    const double factor = pixelsPerInch / 96;
    return {RoundHalfEven(pixels.width() / factor), RoundHalfEven(pixels.height() / factor)};
}

}  // namespace vistrel
