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

// A window's outer rectangle as the settings file may hold it: any four 32-bit numbers,
// computed with in 64 bits so that no sum overflows.
struct WindowBounds {
    qint64 left = 0;
    qint64 top = 0;
    qint64 width = 0;
    qint64 height = 0;
    bool operator==(const WindowBounds&) const = default;
};

// Moves and cuts the window's outer rectangle `bounds` into the desktop 0,0 .. W,H:
// not left of 0, pulled left and up to fit, then cut to the desktop's right and bottom.
// A negative top stays unless the window had to move up.
WindowBounds PlaceWindow(const WindowBounds& bounds, const QSize& desktop);
QRect PlaceWindow(const QRect& bounds, const QSize& desktop);

// A placement the operator can use, after PlaceWindow: at least `minimum` (the window's
// design size, cut to the desktop), and wholly on the desktop, title bar included
// (the top is not above 0). A placement that already is so stays as it is.
QRect UsableWindowRect(const WindowBounds& placed, const QSize& desktop, const QSize& minimum);

// `pixels` divided by ppi / 96, each side rounded to the nearest, halves to even.
QSize ViewSizeFor(const QSize& pixels, double pixelsPerInch);

}  // namespace vistrel
