#pragma once
// Frames per second as the camera delivers them, measured over the last two seconds:
// the capture's streaming thread counts every frame (Count, safe from any thread), the
// GUI thread samples the count now and then (Sample) and reads the rate.

#include <QElapsedTimer>

#include <atomic>
#include <deque>
#include <utility>

namespace vistrel {

class FrameRateMeter {
public:
    void Reset() {
        delivered_ = 0;
        samples_.clear();
        clock_.start();
    }
    // A frame arrived (any thread).
    void Count() { delivered_.fetch_add(1, std::memory_order_relaxed); }
    // Notes the count at this moment (GUI thread).
    void Sample() {
        if (!clock_.isValid()) clock_.start();
        const qint64 now = clock_.elapsed();
        samples_.emplace_back(now, delivered_.load(std::memory_order_relaxed));
        while (samples_.size() > 2 && now - samples_[1].first >= kWindowMs) samples_.pop_front();
    }
    // The measured rate; 0 until two samples some time apart are known.
    double FramesPerSecond() const {
        if (samples_.size() < 2 || samples_.back().first == samples_.front().first) return 0.0;
        return double(samples_.back().second - samples_.front().second) * 1000.0 /
               double(samples_.back().first - samples_.front().first);
    }

    static constexpr qint64 kWindowMs = 2000;

private:
    std::atomic<quint64> delivered_{0};
    QElapsedTimer clock_;
    std::deque<std::pair<qint64, quint64>> samples_;  // (milliseconds, frames delivered)
};

}  // namespace vistrel
