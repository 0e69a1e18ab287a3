#include "DetectorSchedule.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "HelperThreads.h"
#include "VectorKernels.h"

namespace vistrel {

namespace {

constexpr long kPixelsWorthThreading = 64 * 64;
// Pictures are painted and their gray levels worked out in chunks of this many rows.
constexpr int kRowsAtOnce = 64;

}  // namespace

// The units of one band. Its own thread takes them from the top; others take over the
// second half of what is left.
class DetectorSchedule::UnitQueue {
public:
    void Reset(int first, int end) { range_.store(Pack(first, end)); }

    // The first unit left, for the band's own thread.
    bool TakeFirst(int& unit) {
        std::uint64_t range = range_.load();
        for (;;) {
            const auto [first, end] = Unpack(range);
            if (first >= end) return false;
            if (range_.compare_exchange_weak(range, Pack(first + 1, end))) {
                unit = first;
                return true;
            }
        }
    }

    // The units left, as [first, end).
    std::pair<int, int> Left() const { return Unpack(range_.load()); }

    // The second half of the units left, if it holds at least `least` units; with
    // `least` 0, all of them.
    bool TakeLastHalf(int least, int& first, int& end) {
        std::uint64_t range = range_.load();
        for (;;) {
            const auto [left, right] = Unpack(range);
            const int half = least > 0 ? (right - left) / 2 : right - left;
            if (half < std::max(least, 1)) return false;
            if (range_.compare_exchange_weak(range, Pack(left, right - half))) {
                first = right - half, end = right;
                return true;
            }
        }
    }

private:
    static std::uint64_t Pack(int first, int end) { return std::uint64_t(std::uint32_t(first)) << 32 | std::uint32_t(end); }
    static std::pair<int, int> Unpack(std::uint64_t range) { return {int(range >> 32), int(std::uint32_t(range))}; }

    std::atomic<std::uint64_t> range_{0};
};

// Each in a cache line of its own: threads with nothing left to do keep reading the
// others' bands, which must not share a line with what their streams keep writing.
struct DetectorSchedule::ThreadShare {
    alignas(64) UnitQueue band;
    alignas(64) StreamOutcome outcome;
    alignas(64) StreamWorkspace workspace;  // of the slot's stream
};

// How long each unit took in the last call of the same shape, so that the next call cuts
// its bands to take about equally long. The marks of a picture may crowd into a few of
// its rows (a noisy top, a lens's rim), and their runs and regions cost more than the
// blur; bands of equal rows would leave one thread working alone at the end, since
// taking over only part of a band costs the blur rows above its start. A live camera's
// or a picture file's frames change little from one call to the next.
//
// The times alone do not tell what else makes one thread finish its band later than the
// next: a helper that wakes late, the blur rows above a band's start, a core shared with
// other work. So each cut between two bands also keeps a shift, moved after every call
// by part of the difference between the two threads' finishing times.
struct DetectorSchedule::UnitTimes {
    int width = 0, height = 0, stripRows = 0;
    bool measuring = false;
    std::vector<double> seconds;  // of each unit; 0 where unknown
    std::vector<double> shift;    // of each cut, in seconds of work taken from the band above it
    std::vector<double> ownDone;  // when each thread finished its own band; negative: it never came

    bool Fits(const DetectorJob& job, int stripRows_) const {
        return width == job.frame.width && height == job.frame.height && stripRows == stripRows_ &&
               measuring == (job.measurement != nullptr);
    }

    // The first unit of each thread's band (and the unit count last): cut at equal shares
    // of the last call's times, shifted, where they are known; else at equal numbers of
    // units. A unit that took far longer than the others was most likely held up by other
    // work on its core, so no unit counts for more than a few times the median.
    std::vector<int> CutBands(bool known, int unitCount, int threadCount) const {
        std::vector<int> starts(static_cast<std::size_t>(threadCount) + 1);
        for (int t = 0; t <= threadCount; ++t) starts[t] = unitCount * t / threadCount;
        if (!known || unitCount < threadCount) return starts;
        std::vector<double> sorted = seconds;
        std::nth_element(sorted.begin(), sorted.begin() + unitCount / 2, sorted.end());
        const double most = 4 * sorted[std::size_t(unitCount / 2)];
        if (!(most > 0)) return starts;
        double total = 0;
        for (double s : seconds) total += std::min(s, most);
        double sum = 0;
        int unit = 0;
        for (int t = 1; t < threadCount; ++t) {
            const double target = total * t / threadCount - shift[t];
            // Past the unit that crosses the target when most of it lies before it.
            while (unit < unitCount && sum + std::min(seconds[unit], most) / 2 < target)
                sum += std::min(seconds[unit++], most);
            starts[t] = std::clamp(unit, starts[t - 1], unitCount);
        }
        return starts;
    }

    // After a call: each cut moves by a quarter of the time its two threads finished apart
    // (half of what would have evened them out, so that one slow call does not swing it),
    // and never by more than a quarter of a band's share in all.
    void MoveCuts(int threadCount) {
        double total = 0;
        for (double s : seconds) total += s;
        const double most = total / threadCount / 4;
        for (int t = 1; t < threadCount; ++t) {
            if (ownDone[t - 1] < 0 || ownDone[t] < 0) continue;
            shift[t] = std::clamp(shift[t] + (ownDone[t - 1] - ownDone[t]) / 4, -most, most);
        }
    }
};

DetectorSchedule::DetectorSchedule() : times_(2) {}

DetectorSchedule::~DetectorSchedule() = default;

DetectorSchedule& DetectorSchedule::OfThisThread() {
    static thread_local DetectorSchedule schedule;  // DetectBlemishes is a free function: only the thread can hold it
    return schedule;
}

void DetectorSchedule::Begin(BitmapView frame) {
    pixelCount_ = std::size_t(frame.width) * std::size_t(frame.height);
    mostThreads_ = long(pixelCount_) >= kPixelsWorthThreading ? std::max(1, omp_get_max_threads()) : 1;
    threadCount_ = mostThreads_ > 1 && sharing_.ShareNext() ? mostThreads_ : 1;
    callStarted_ = Clock::now();
}

void DetectorSchedule::End() {
    if (mostThreads_ > 1)
        sharing_.Record(threadCount_ > 1, std::chrono::duration<double>(Clock::now() - callStarted_).count(),
                        double(pixelCount_));
}

const std::uint8_t* DetectorSchedule::GrayPicture(BitmapView frame) {
    const int width = frame.width, height = frame.height;
    grayPicture_.resize(pixelCount_);
    std::uint8_t* const gray = grayPicture_.data();
    auto grayRows = [&](int chunk) {
        for (int y = chunk * kRowsAtOnce; y < std::min(height, (chunk + 1) * kRowsAtOnce); ++y)
            GrayRow(frame.row(y), width, gray + std::size_t(y) * width);
    };
    const int chunks = (height + kRowsAtOnce - 1) / kRowsAtOnce;
    if (threadCount_ > 1)
        HelperThreads::Shared().ForEach(chunks, grayRows);
    else
        for (int chunk = 0; chunk < chunks; ++chunk) grayRows(chunk);
    return gray;
}

std::uint8_t* DetectorSchedule::GrayCopyBuffer() {
    grayPicture_.resize(pixelCount_);
    return grayPicture_.data();
}

void DetectorSchedule::FinishGrayCopy(BitmapView frame) {
    const std::size_t width = std::size_t(frame.width);
    for (int y : {0, frame.height - 1}) GrayRow(frame.row(y), frame.width, grayPicture_.data() + std::size_t(y) * width);
}

MarkedRows DetectorSchedule::MarkAllRows(const DetectorJob& job) {
    // Bands of slots no helper takes (more threads asked for than there are) are taken over.
    const int threadCount = threadCount_;
    if (int(shares_.size()) < threadCount) shares_ = std::vector<ThreadShare>(std::size_t(threadCount));
    MarkMeasurement* const measurement = job.measurement;
    if (measurement && int(measurement->labels.size()) < threadCount)
        measurement->labels.resize(std::size_t(threadCount));
    for (int t = 0; t < threadCount; ++t) shares_[t].outcome.labels = measurement ? &measurement->labels[t] : nullptr;
    UnitTimes& times = times_[threadCount > 1];

    const int height = job.frame.height;
    const int stripRows = DetectorStream::StripRows(job.plan);
    const int unitCount = (std::max(height - 2, 0) + stripRows - 1) / stripRows;
    auto unitTop = [&](int unit) { return 1 + unit * stripRows; };
    const bool known = times.Fits(job, stripRows) && int(times.seconds.size()) == unitCount &&
                       int(times.shift.size()) == threadCount + 1 &&
                       std::all_of(times.seconds.begin(), times.seconds.end(), [](double s) { return s > 0; });
    const std::vector<int> bands = times.CutBands(known, unitCount, threadCount);
    times.width = job.frame.width, times.height = height, times.stripRows = stripRows;
    times.measuring = measurement != nullptr;
    times.seconds.assign(static_cast<std::size_t>(unitCount), 0.0);
    if (!known) times.shift.assign(static_cast<std::size_t>(threadCount) + 1, 0.0);
    times.ownDone.assign(static_cast<std::size_t>(threadCount), -1.0);
    for (int t = 0; t < threadCount; ++t) {
        shares_[t].band.Reset(bands[t], bands[t + 1]);
        shares_[t].outcome.marked = 0;
        shares_[t].outcome.levels = LevelSums{};
        shares_[t].outcome.pending.clear();
    }
    // A stream of its own for a part no shorter than the blur rows a new start computes.
    const int worthTakingOver = (job.plan.reachBefore + job.plan.reachAfter + stripRows - 1) / stripRows;

    const Clock::time_point callStarted = Clock::now();
    std::vector<int> bandStarts(static_cast<std::size_t>(threadCount));
    for (int t = 0; t < threadCount; ++t) bandStarts[t] = shares_[t].band.Left().first;
    auto work = [&](int self) {
        ThreadShare& own = shares_[self];
        DetectorStream stream(job, own.outcome, &own.workspace);
        auto markUnits = [&](int first, int end) {
            const Clock::time_point begun = Clock::now();
            if (stream.next() != unitTop(first)) stream.Start(unitTop(first));
            stream.MarkRowsUpTo(unitTop(end));
            const double each = std::chrono::duration<double>(Clock::now() - begun).count() / (end - first);
            for (int unit = first; unit < end; ++unit) times.seconds[std::size_t(unit)] = each;
        };
        const Clock::time_point started = Clock::now();
        int unit = 0, ownUnits = 0;
        while (own.band.TakeFirst(unit)) markUnits(unit, unit + 1), ++ownUnits;
        times.ownDone[std::size_t(self)] = std::chrono::duration<double>(Clock::now() - callStarted).count();

        // Then the others' units. A thread that has not taken a unit for twice the time
        // this one needed for a unit is taken to be stalled (its core given to other
        // work, or it never came), and the rest of its band is taken over.
        const Clock::duration stalledAfter =
            ownUnits > 0 ? 2 * (Clock::now() - started) / ownUnits : std::chrono::microseconds(500);
        std::vector<std::pair<int, Clock::time_point>> lastSeen(static_cast<std::size_t>(threadCount));
        for (int t = 0; t < threadCount; ++t) lastSeen[t] = {bandStarts[t], callStarted};
        for (bool waiting = true; waiting;) {
            waiting = false;
            bool helped = false;
            for (int other = (self + 1) % threadCount; other != self; other = (other + 1) % threadCount) {
                const auto [left, right] = shares_[other].band.Left();
                if (left >= right) continue;
                waiting = true;
                const Clock::time_point now = Clock::now();
                if (left != lastSeen[other].first) lastSeen[other] = {left, now};
                const bool stalled = now - lastSeen[other].second > stalledAfter;
                int first = 0, end = 0;
                if (shares_[other].band.TakeLastHalf(stalled ? 0 : worthTakingOver, first, end)) {
                    markUnits(first, end);
                    helped = true;
                }
            }
            if (waiting && !helped) std::this_thread::yield();
        }
    };
    HelperThreads::Shared().Run(threadCount, work);
    times.MoveCuts(threadCount);

    MarkedRows found;
    for (int t = 0; t < threadCount; ++t) {
        found.marked += shares_[t].outcome.marked;
        found.levels.Add(shares_[t].outcome.levels);
    }
    marked_ = found.marked;
    return found;
}

void DetectorSchedule::PaintMarks(BitmapView frame) {
    // Shared out when there are many.
    constexpr long kMarksWorthSharing = 20000;
    auto paintPending = [&](int t) { PaintRuns(frame, shares_[t].outcome.pending); };
    if (threadCount_ > 1 && marked_ >= kMarksWorthSharing)
        HelperThreads::Shared().ForEach(threadCount_, paintPending);
    else
        for (int t = 0; t < threadCount_; ++t) paintPending(t);
}

void DetectorSchedule::PaintRunsWhile(BitmapView frame, const std::vector<std::vector<MarkRun>>& rows,
                                      const std::function<void()>& finish) {
    const int height = frame.height;
    const int chunks = (height + kRowsAtOnce - 1) / kRowsAtOnce;
    std::atomic<int> nextChunk{0};
    auto paintChunks = [&] {
        for (int chunk = nextChunk++; chunk < chunks; chunk = nextChunk++) {
            const int top = chunk * kRowsAtOnce, bottom = std::min(height, top + kRowsAtOnce);
            for (int y = top; y < bottom; ++y) PaintRuns(frame, y, rows[std::size_t(y)]);
        }
    };
    if (threadCount_ <= 1) {
        paintChunks();
        finish();
        return;
    }
    HelperThreads::Shared().Run(threadCount_, [&](int slot) {
        if (slot != 0) return paintChunks();
        // A failure here still leaves the frame painted whole: it is thrown on once this
        // thread has painted what the helpers left (Run carries it on).
        std::exception_ptr failure;
        try {
            finish();
        } catch (...) {
            failure = std::current_exception();
        }
        paintChunks();
        if (failure) std::rethrow_exception(failure);
    });
}

}  // namespace vistrel
