#pragma once
// Frames per second as measured over the frames of the last two seconds.

#include <QElapsedTimer>

#include <deque>

namespace vistrel {

class FrameRateMeter {
public:
    void Reset() {
        times_.clear();
        clock_.start();
    }
    // A frame arrived now.
    void Count() {
        if (!clock_.isValid()) clock_.start();
        const qint64 now = clock_.elapsed();
        times_.push_back(now);
        while (!times_.empty() && now - times_.front() > kWindowMs) times_.pop_front();
    }
    // The measured rate; 0 until two frames are known.
    double FramesPerSecond() const {
        if (times_.size() < 2 || times_.back() == times_.front()) return 0.0;
        return double(times_.size() - 1) * 1000.0 / double(times_.back() - times_.front());
    }

    static constexpr qint64 kWindowMs = 2000;

private:
    QElapsedTimer clock_;
    std::deque<qint64> times_;
};

}  // namespace vistrel
