/*
 * Runs a tuning sweep over sample pictures: each picture is loaded once and inspected once for
 * every blur and threshold run of the TuningSweep, and each result goes to the sweep under the
 * picture's index. pictures_ holds the OK files first, so indexes below okCount_ are OK ones. Run
 * handles the OK indexes and then the NG ones; in each phase worker threads take indexes from a
 * shared counter while the calling thread reports progress. A picture that cannot be read keeps
 * its message in error, which Unreadable, BothSidesRead and Finish read afterwards.
 */
#include "SampleTuning.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <omp.h>
#include <thread>

#include "Inspection.h"

namespace vistrel {

SampleTuning::SampleTuning(const InspectionSettings& base, const TuningGrid& grid, const QStringList& ok,
                           const QStringList& ng)
    : okCount_(int(ok.size())) {
    // OK files come first, matching the OK and NG counts handed to the sweep.
    for (const QString& file : ok) pictures_.push_back({file, true, {}, {}});
    for (const QString& file : ng) pictures_.push_back({file, false, {}, {}});
    sweep_ = std::make_unique<TuningSweep>(base, grid, okCount_, int(ng.size()));
}

SampleTuning::~SampleTuning() = default;

bool SampleTuning::Run(const SampleTuningOptions& options, const std::function<void(int)>& progress,
                       const std::atomic<bool>* cancel) {
    const InspectionSettings runSettings = sweep_->RunSettings();
    const std::vector<TuningRun>& runs = sweep_->Runs();
    const int count = int(pictures_.size());
    const auto cancelled = [&] { return cancel && cancel->load(); };
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0, shown = 0;
    bool stop = false;  // under `mutex`
    // Each worker takes the pictures in turn: all OK ones before any NG one, which the
    // sweep needs (Tuning.h).
    const auto runPhase = [&](int first, int last) {
        std::atomic<int> next{first};
        // Example: 8 jobs over 3 pictures start 3 threads; an empty phase still starts one worker,
        // which finds nothing to take.
        const int jobs = std::max(1, std::min(options.jobs, last - first));
        std::vector<std::thread> workers;
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back([&] {
                // The workers share the cores: the detector's own threads would only
                // contend with them.
                if (jobs > 1) omp_set_num_threads(1);
                QImage frame;
                const auto stopped = [&] {
                    std::lock_guard lock(mutex);
                    return stop || cancelled();
                };
                // stop is written under the mutex, so it is read under it too; next++ hands each
                // index to exactly one worker.
                for (int i; !stopped() && (i = next++) < last;) {
                    TuningPicture& picture = pictures_[std::size_t(i)];
                    bool complete = false;
                    try {
                        const QImage loaded = LoadPicture(picture.file, options.maxPixels);
                        std::size_t run = 0;
                        for (; run < runs.size() && !cancelled(); ++run) {
                            // Each run gets a fresh copy of the picture as loaded, whatever the
                            // run before did to its writable frame.
                            frame = loaded.copy();
                            InspectionResult result =
                                InspectFrame(ViewOfImage(frame), runs[run].blur, runs[run].threshold, runSettings);
                            if (result.verdict == Verdict::Invalid) picture.invalidReasons = result.reasons;
                            sweep_->Add(i, int(run), std::move(result));
                        }
                        // A cancel in the middle of a picture leaves it uncounted, so Run then
                        // returns false.
                        complete = run == runs.size();
                    } catch (const std::bad_alloc&) {
                        picture.error = "not enough memory to inspect this picture";
                    } catch (const std::exception& e) {
                        picture.error = e.what();
                    }
                    // Without stopAtUnreadable, the picture counts as done through Leave; with it,
                    // stop ends both phases.
                    if (!picture.error.empty() && !options.stopAtUnreadable) {
                        sweep_->Leave(i);  // takes the place of the runs it had
                        complete = true;
                    }
                    std::lock_guard lock(mutex);
                    if (!picture.error.empty() && options.stopAtUnreadable) stop = true, stoppedAtUnreadable_ = true;
                    if (complete) ++done;
                    changed.notify_all();
                }
            });
        {
            // A cancel from another thread is seen at the next wake-up.
            std::unique_lock lock(mutex);
            // Cancel is only polled, so the wait wakes every 100 ms; progress is called with the
            // lock released so that workers can still report while it runs.
            while (true) {
                const bool over = stop || cancelled() || done >= last;
                if (done != shown) {
                    shown = done;
                    if (progress) {
                        lock.unlock();
                        progress(shown);
                        lock.lock();
                    }
                }
                if (over) break;
                changed.wait_for(lock, std::chrono::milliseconds(100),
                                 [&] { return stop || cancelled() || done >= last || done != shown; });
            }
        }
        for (std::thread& worker : workers) worker.join();
        // Pictures finished after the loop broke are reported once all workers have joined.
        if (done != shown && progress) progress(done);
        shown = done;
    };
    runPhase(0, okCount_);
    if (!stoppedAtUnreadable_ && !cancelled()) runPhase(okCount_, count);
    // done carries over from the first phase to the second; example: 3 OK and 2 NG pictures all
    // read gives 5, which equals count.
    return done == count;
}

std::vector<int> SampleTuning::Unreadable() const {
    std::vector<int> unreadable;
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        if (!pictures_[i].error.empty()) unreadable.push_back(int(i));
    return unreadable;
}

bool SampleTuning::BothSidesRead() const {
    bool ok = false, ng = false;
    for (const TuningPicture& picture : pictures_)
        if (picture.error.empty()) (picture.ok ? ok : ng) = true;
    return ok && ng;
}

TuningOutcome SampleTuning::Finish() { return sweep_->Finish(); }

}  // namespace vistrel
