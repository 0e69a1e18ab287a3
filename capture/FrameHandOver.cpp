/*
 * Deliver converts each sample outside the lock into a spare bitmap the GUI gave back, then
 * publishes it as the newest frame. Take hands that frame out once. One condition variable wakes a
 * Take waiting on a conversion, the other a WaitForEnd waiting for the end of the stream.
 */
#include "FrameHandOver.h"

#include <chrono>
#include <utility>

namespace vistrel {

void FrameHandOver::Deliver(GstSamplePtr sample) {
    QImage bitmap;
    {
        std::lock_guard guard(lock_);
        bitmap = std::move(spare_);
        // Set before converting, so that a Take finding no newest frame knows one is on its way
        // and may wait for it.
        converting_ = true;
    }
    // A bitmap still shared elsewhere is left alone: the conversion writes into fresh
    // memory then.
    if (!bitmap.isNull() && !bitmap.isDetached()) bitmap = QImage();
    // The conversion runs without the lock, so the GUI thread can take or give back meanwhile. A
    // failed conversion still publishes the sample, with a null bitmap.
    if (!converter_.Convert(sample.get(), bitmap)) bitmap = QImage();
    {
        std::lock_guard guard(lock_);
        // A frame not taken in time is dropped; its bitmap serves the next one.
        if (!newest_.Bitmap.isNull() && spare_.isNull()) spare_ = std::move(newest_.Bitmap);
        newest_ = CameraFrame{std::move(sample), std::move(bitmap)};
        converting_ = false;
    }
    delivered_.notify_all();
}

void FrameHandOver::EndOfStream() {
    {
        std::lock_guard guard(lock_);
        end_ = true;
    }
    ended_.notify_all();
}

CameraFrame FrameHandOver::Take(std::chrono::milliseconds waitForConversion) {
    std::unique_lock guard(lock_);
    if (!newest_ && converting_ && waitForConversion.count() > 0)
        delivered_.wait_for(guard, waitForConversion, [this] { return bool(newest_) || !converting_; });
    return std::exchange(newest_, CameraFrame{});
}

bool FrameHandOver::Converting() {
    std::lock_guard guard(lock_);
    return converting_;
}

bool FrameHandOver::WaitForEnd(gint64 deadlineUs) {
    std::unique_lock guard(lock_);
    // Turns the GLib monotonic deadline into a steady_clock time point. A deadline already passed
    // gives a time point in the past, so only the current end_ is returned.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(deadlineUs - g_get_monotonic_time());
    return ended_.wait_until(guard, deadline, [this] { return end_; });
}

void FrameHandOver::GiveBack(QImage bitmap) {
    if (bitmap.isNull()) return;
    std::lock_guard guard(lock_);
    spare_ = std::move(bitmap);
}

}  // namespace vistrel
