#pragma once
// Window placement on the desktop and the detection view's size in 1/96 inch. The
// screen values are parameters, so both can be computed for any desktop.

#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace vistrel {

struct ScreenMetrics {
    QSize desktop;                 // the virtual desktop, all monitors, in pixels
    double pixelsPerInch = 96;     // of the monitor that shows the window
    double devicePixelRatio = 1;   // device pixels per Qt pixel on that monitor
};

// The metrics of the screen that shows `window`.
ScreenMetrics QueryScreenMetrics(const QWidget& window);
using ScreenMetricsSource = std::function<ScreenMetrics(const QWidget&)>;

// Moves and cuts the window's outer rectangle `bounds` into the desktop 0,0 .. W,H:
// not left of 0, pulled left and up to fit, then cut to the desktop's right and bottom.
// A negative top stays unless the window had to move up.
QRect PlaceWindow(const QRect& bounds, const QSize& desktop);

// `pixels` divided by ppi / 96, each side rounded to the nearest, halves to even.
QSize ViewSizeFor(const QSize& pixels, double pixelsPerInch);

}  // namespace vistrel
