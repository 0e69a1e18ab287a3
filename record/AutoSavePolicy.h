#pragma once
// When a result is saved by itself ("Save every failing lens automatically"): on a turn
// to FAIL that held for kHoldMs, at most once in kMinIntervalMs. A noisy camera whose
// verdict flickers between PASS and FAIL would otherwise save a record at every flicker
// and fill the disk over a shift. A FAIL that is still there when the interval is over
// is saved then, so a failing lens that stays in view is recorded once all the same.
// (The station also stops automatic saving when the results folder's disk runs low:
// kMinFreeBytes.)

#include <QtGlobal>
#include <optional>

namespace vistrel {

class AutoSavePolicy {
public:
    static constexpr qint64 kHoldMs = 1000;
    static constexpr qint64 kMinIntervalMs = 5000;
    static constexpr qint64 kMinFreeBytes = qint64(256) * 1024 * 1024;

    // Every verdict, made at `nowMs` (a steady clock, in milliseconds): true when a result
    // is to be saved now.
    bool Due(bool failing, qint64 nowMs);
    // A result was saved automatically (or tried) at `nowMs`: the FAIL in force is done.
    void Saved(qint64 nowMs);
    // Detection stopped: a FAIL after it is a new turn.
    void Stopped() { failingSince_.reset(); }

private:
    std::optional<qint64> failingSince_;  // the start of the FAIL in force
    bool savedThisTurn_ = false;
    std::optional<qint64> lastSave_;
};

}  // namespace vistrel
