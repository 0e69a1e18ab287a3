#pragma once
// The hand-over of camera frames from the capture pipeline's streaming thread to the
// GUI thread. The streaming thread converts every frame that reaches the sink into a
// frame bitmap as it arrives, so the GUI thread's grab takes a finished bitmap without
// copying or converting; a frame the GUI has not taken yet is replaced by a newer one.
// The GUI thread gives the bitmaps it no longer shows back, and the next frame is
// converted into one of them instead of fresh memory.

#include <gst/gst.h>

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "FrameConversion.h"
#include "GstRef.h"

namespace vistrel {

// A camera frame: the sample as the sink received it and, when it was converted in the
// streaming thread, its frame bitmap, not handed out before.
struct CameraFrame {
    GstSamplePtr Sample;
    QImage Bitmap;  // null when the frame could not be converted
    explicit operator bool() const { return Sample != nullptr; }
};

class FrameHandOver {
public:
    // Streaming thread: a new frame reached the sink; it becomes the newest.
    void Deliver(GstSamplePtr sample);
    // Streaming thread: the end of the stream reached the sink.
    void EndOfStream();

    // GUI thread: the newest frame, once; empty when none arrived since the last call.
    // With `waitForConversion`, a frame the streaming thread is converting right now is
    // waited for, that long at most: a frame that comes in just after the GUI's tick
    // would otherwise miss it, and the tick would show the frame before again.
    CameraFrame Take(std::chrono::milliseconds waitForConversion = std::chrono::milliseconds(0));
    // Whether the streaming thread is converting a frame now.
    bool Converting();
    // GUI thread: waits until the end of the stream has reached the sink or
    // `deadlineUs` (g_get_monotonic_time) has passed; true when it has.
    bool WaitForEnd(gint64 deadlineUs);
    // GUI thread: a bitmap that is no longer shown, for a later frame to reuse.
    void GiveBack(QImage bitmap);

private:
    std::mutex lock_;
    std::condition_variable ended_;
    std::condition_variable delivered_;
    CameraFrame newest_;
    bool converting_ = false;
    QImage spare_;
    bool end_ = false;
    FrameConverter converter_;  // used by the streaming thread only
};

}  // namespace vistrel
