/*
 * Decides after each verdict whether to save: a FAIL must last kHoldMs, is saved at most once per
 * unbroken run of FAIL, and saves stay kMinIntervalMs apart.
 */
#include "AutoSavePolicy.h"

namespace vistrel {

bool AutoSavePolicy::Due(bool failing, qint64 nowMs) {
    if (!failing) {
        failingSince_.reset();
        return false;
    }
    if (!failingSince_) {
        failingSince_ = nowMs;
        savedThisTurn_ = false;
    }
    if (savedThisTurn_ || nowMs - *failingSince_ < kHoldMs) return false;
    return !lastSave_ || nowMs - *lastSave_ >= kMinIntervalMs;
}

void AutoSavePolicy::Saved(qint64 nowMs) {
    savedThisTurn_ = true;
    lastSave_ = nowMs;
}

}  // namespace vistrel
