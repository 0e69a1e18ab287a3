#pragma once
// Tuning from sample pictures: the OK and NG pictures read from their files and put
// through every run of a TuningSweep (Tuning.h) on a few workers. The batch inspector's
// `tune` and the window's "Tune from samples..." both run it.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PictureLoader.h"
#include "Tuning.h"

namespace vistrel {

struct TuningPicture {
    QString file;
    bool ok = true;
    std::string error;                        // it could not be read (or inspected)
    std::vector<std::string> invalidReasons;  // the picture check refused it
};

struct SampleTuningOptions {
    int jobs = 1;                                // pictures inspected at once
    qint64 maxPixels = kDefaultMaxPicturePixels;  // the loader's pixel budget
    // What a picture that cannot be read does: stop the whole run (nothing is tuned), or
    // be left out of the sweep (TuningSweep::Leave) while the others go on.
    bool stopAtUnreadable = true;
};

class SampleTuning {
public:
    // The pictures are numbered OK ones first, in the order given.
    SampleTuning(const InspectionSettings& base, const TuningGrid& grid, const QStringList& ok, const QStringList& ng);
    ~SampleTuning();

    const std::vector<TuningPicture>& Pictures() const { return pictures_; }
    int OkCount() const { return okCount_; }
    const std::vector<TuningRun>& Runs() const { return sweep_->Runs(); }

    // Reads and inspects every picture, every OK one before any NG one. `progress` is
    // called on the calling thread with the pictures done, whenever that number grows.
    // `cancel`, when set (from any thread), stops the run after the detector run under
    // way on each worker. Returns true when every picture was done (read or left out).
    bool Run(const SampleTuningOptions& options, const std::function<void(int done)>& progress,
             const std::atomic<bool>* cancel = nullptr);

    // Whether Run stopped at a picture that could not be read (stopAtUnreadable).
    bool StoppedAtUnreadable() const { return stoppedAtUnreadable_; }
    // The pictures that could not be read, in order.
    std::vector<int> Unreadable() const;
    // Whether each side has a picture that was read: what Finish needs.
    bool BothSidesRead() const;

    // The sweep's choice; only after a Run that did every picture, with BothSidesRead.
    TuningOutcome Finish();

private:
    std::vector<TuningPicture> pictures_;
    int okCount_ = 0;
    std::unique_ptr<TuningSweep> sweep_;
    bool stoppedAtUnreadable_ = false;
};

}  // namespace vistrel
