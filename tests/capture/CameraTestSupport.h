#pragma once
// Helpers of the camera tests: waiting for frames and failures while the event loop
// runs, and the colour each listed device paints.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdint>
#include <functional>

#include "CameraControls.h"
#include "untUSBCamera.h"

namespace vistrel::testing {

// Runs grabs and pending events until `done` holds or the time is up; the result of
// `done` at the end. The bound only keeps a broken camera from hanging the test.
inline bool GrabUntil(CameraControls& controls, const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents();
        controls.Button2Click();
        QThread::msleep(5);
    }
    return true;
}

// Waits for `frames` more frames than the grabs have taken so far.
inline bool WaitForFrames(CameraControls& controls, int frames = 1) {
    const quint64 target = controls.FramesTaken() + quint64(frames);
    return GrabUntil(controls, [&] { return controls.FramesTaken() >= target; });
}

// The background colour (0xRRGGBB) of the n-th video device in the monitor's order.
inline std::uint32_t ColourOfDevice(int n) {
    auto devices = EnumerateVideoDevices();
    if (n < 0 || n >= int(devices.size())) return 0xFFFFFFFF;
    GstStructure* properties = gst_device_get_properties(devices[n].get());
    guint colour = 0xFFFFFFFF;
    if (properties) {
        gst_structure_get_uint(properties, "vistrel.colour", &colour);
        gst_structure_free(properties);
    }
    return colour;
}

// The colour of a bitmap pixel as 0xRRGGBB.
inline std::uint32_t RgbAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// True when two 0xRRGGBB colours differ by at most `tolerance` in every channel.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

}  // namespace vistrel::testing
