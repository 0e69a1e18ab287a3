#include "SharingChoice.h"

#include <algorithm>

namespace vistrel {

void SharingChoice::Times::Add(double s) {
    seconds[next] = s;
    next = (next + 1) % kKeptTimes;
    count = std::min(count + 1, kKeptTimes);
}

double SharingChoice::Times::Median() const {
    double sorted[kKeptTimes] = {};
    std::copy(seconds, seconds + count, sorted);
    double* const middle = sorted + (count - 1) / 2;
    std::nth_element(sorted, middle, sorted + count);
    return *middle;
}

bool SharingChoice::SharedIsQuicker() const {
    return shared_.count < kKeptTimes || alone_.count == 0 || shared_.Median() <= alone_.Median();
}

bool SharingChoice::ShareNext() {
    if (shared_.count < kKeptTimes) return true;
    const bool sharedIsQuicker = SharedIsQuicker();
    const bool sharedAsAtBest = alone_.count > 0 && shared_.Median() <= kSlowdown * bestShared_;
    const int trialEvery = !sharedIsQuicker ? kTrySharedEvery : sharedAsAtBest ? kTryAloneRarelyEvery : kTryAloneEvery;
    if (++sinceTrial_ < trialEvery) return sharedIsQuicker;
    sinceTrial_ = 0;
    return !sharedIsQuicker;  // a trial of the other kind
}

void SharingChoice::Record(bool shared, double seconds, double pixels) {
    const double perPixel = seconds / pixels;
    if (!shared) {
        alone_.Add(perPixel);
        return;
    }
    // A trial while alone that came out quicker than alone: the load may have gone, so
    // the next calls share again until there are enough of them to judge.
    if (!SharedIsQuicker() && perPixel < alone_.Median()) shared_ = Times{};
    shared_.Add(perPixel);
    if (shared_.count == kKeptTimes) {
        const double median = shared_.Median();
        bestShared_ = bestShared_ == 0 ? median : std::min(median, bestShared_ * kBestDrift);
    }
}

}  // namespace vistrel
