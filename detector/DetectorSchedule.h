#pragma once
// How a detector call shares its rows among threads, and what a thread's calls keep
// from one to the next: whether to share, how long each part of the frame took, and the
// streams' working memory.
//
// The rows to mark, 1 .. height - 2, are cut into units of one strip each, and the units
// into one band per thread (where: see UnitTimes in DetectorSchedule.cpp). A thread marks
// its own band from the top, unit after unit, as one stream. Once done, it takes the
// second half of what is left of another band and marks that as a stream of its own, so
// a thread that is late (its core busy with other work) is helped instead of waited for.
// A new stream first computes the blur rows its start needs, so only a part large enough
// to be worth that is taken over, unless the band's thread has stopped taking units (or
// never came: see HelperThreads). Once every stream is done, the marks are painted,
// shared out again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Bitmap.h"
#include "DetectorStream.h"
#include "MarkRun.h"
#include "SharingChoice.h"
#include "ZoneGeometry.h"

namespace vistrel {

// What the streams of one call found, together.
struct MarkedRows {
    long marked = 0;
    LevelSums levels;  // of the marked rows, while measuring
};

class DetectorSchedule {
public:
    // The schedule of the calling thread's detector calls. DetectBlemishes is a free
    // function that any thread may call, so what its calls learn and reuse is kept per
    // calling thread.
    static DetectorSchedule& OfThisThread();

    DetectorSchedule();
    ~DetectorSchedule();
    DetectorSchedule(const DetectorSchedule&) = delete;
    DetectorSchedule& operator=(const DetectorSchedule&) = delete;

    // Starts a call on `frame` (not empty): decides whether it is shared with the helper
    // threads, unless the frame is small or the last calls' times say it is quicker alone.
    void Begin(BitmapView frame);
    // The gray levels of the whole frame, rows packed, worked out by the call's threads
    // into memory the schedule keeps until the next call.
    const std::uint8_t* GrayPicture(BitmapView frame);
    // Memory for the frame's gray picture that the streams fill as they mark its rows
    // (DetectorJob::grayCopy); FinishGrayCopy adds the rows no stream marks, the first and
    // the last.
    std::uint8_t* GrayCopyBuffer();
    void FinishGrayCopy(BitmapView frame);
    // Marks rows 1 .. height - 2 of the job's frame. While measuring, the stream of slot t
    // labels its runs into measurement->labels[t].
    MarkedRows MarkAllRows(const DetectorJob& job);
    // Paints the marks MarkAllRows found (calls that do not measure).
    void PaintMarks(BitmapView frame);
    // Paints the measured runs of each row of the frame, and calls `finish` on this
    // thread, while helpers paint when the call is shared: `finish` must not touch the
    // frame. What `finish` throws is thrown on once the frame is painted whole.
    void PaintRunsWhile(BitmapView frame, const std::vector<std::vector<MarkRun>>& rows,
                        const std::function<void()>& finish);
    // Ends the call: its time goes into the choice of the next calls.
    void End();

private:
    class UnitQueue;
    struct UnitTimes;
    struct ThreadShare;
    using Clock = std::chrono::steady_clock;

    SharingChoice sharing_;                 // of this thread's calls
    int mostThreads_ = 1;                   // of the call: 1 for a small frame
    int threadCount_ = 1;                   // of the call: mostThreads_ if shared, else 1
    std::size_t pixelCount_ = 0;            // of the call's frame
    Clock::time_point callStarted_;
    long marked_ = 0;                       // of the call
    std::vector<ThreadShare> shares_;       // one for each slot, kept for their memory
    std::vector<UnitTimes> times_;          // of the calls alone [0] and shared [1]
    std::vector<std::uint8_t> grayPicture_;
};

}  // namespace vistrel
