/*
 * Computes where the main window goes on the virtual desktop and the detection view's size in 1/96
 * inch, from screen metrics read off the window's screen or passed in. PlaceWindow works on 64-bit
 * bounds so sums of stored 32-bit values cannot overflow; UsableWindowRect grows a placed window
 * to its minimum size and runs PlaceWindow again.
 */
#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vistrel {

ScreenMetrics QueryScreenMetrics(const QWidget& window) {
    ScreenMetrics metrics;
    // With no screen at all the defaults come back: 96 ppi, ratio 1 and an empty desktop.
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return metrics;
    metrics.devicePixelRatio = screen->devicePixelRatio();
    // Device pixels per inch: 96 logical dpi at ratio 2 gives 192.
    metrics.pixelsPerInch = screen->logicalDotsPerInch() * metrics.devicePixelRatio;
    metrics.desktop = screen->virtualGeometry().size();
    return metrics;
}

WindowBounds PlaceWindow(const WindowBounds& bounds, const QSize& desktop) {
    const qint64 w = desktop.width();
    const qint64 h = desktop.height();
    WindowBounds placed = bounds;
    if (placed.left < 0) placed.left = 0;
    // On a 1920-wide desktop, left 1500 with width 600 moves left to 1320; width 2500 gives left
    // 0, and the width is then cut to 1920.
    if (placed.left + placed.width > w) placed.left = std::max<qint64>(w - placed.width, 0);
    if (placed.top + placed.height > h) placed.top = std::max<qint64>(h - placed.height, 0);
    placed.width = std::min(placed.width, w - placed.left);
    placed.height = std::min(placed.height, h - placed.top);
    return placed;
}

QRect PlaceWindow(const QRect& bounds, const QSize& desktop) {
    const WindowBounds placed = PlaceWindow(WindowBounds{bounds.x(), bounds.y(), bounds.width(), bounds.height()}, desktop);
    return {int(placed.left), int(placed.top), int(placed.width), int(placed.height)};
}

QRect UsableWindowRect(const WindowBounds& placed, const QSize& desktop, const QSize& minimum) {
    WindowBounds usable = placed;
    usable.width = std::max<qint64>(usable.width, std::min(minimum.width(), desktop.width()));
    usable.height = std::max<qint64>(usable.height, std::min(minimum.height(), desktop.height()));
    usable.top = std::max<qint64>(usable.top, 0);
    // The same steps again: the larger window is pulled and cut into the desktop, which
    // no longer moves it above 0 and leaves it at least `minimum` within the desktop.
    usable = PlaceWindow(usable, desktop);
    return {int(usable.left), int(usable.top), int(usable.width), int(usable.height)};
}

namespace {
int RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5) return int(floor) + 1;
    if (fraction < 0.5) return int(floor);
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return std::fmod(floor, 2.0) == 0 ? int(floor) : int(floor) + 1;
}
}  // namespace

QSize ViewSizeFor(const QSize& pixels, double pixelsPerInch) {
    if (pixelsPerInch <= 0) pixelsPerInch = 96;
    // At 144 ppi the factor is 1.5, so 300 by 201 pixels gives 200 by 134.
    const double factor = pixelsPerInch / 96;
    return {RoundHalfEven(pixels.width() / factor), RoundHalfEven(pixels.height() / factor)};
}

}  // namespace vistrel
