#pragma once
// Helper threads for the detector that nobody waits for.
//
// Run(slots, work) calls work(0) on the calling thread and work(1), work(2), ... on the
// helper threads that wake up while it runs, and returns once the calling thread and
// every helper that came are done. A helper that comes late (its core busy with other
// work) finds the job closed and goes back to sleep: the calling thread never waits for
// a helper to arrive, only for work a helper has already begun. So `work` must be able
// to finish everything from slot 0 alone; helpers only share it. After a job, helpers
// stay awake for a short while before they sleep, so that the next job finds them ready.
//
// OpenMP's parallel regions are not used here because every thread of a team must reach
// the region's end before the caller may go on, however late it started.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel {

class HelperThreads {
public:
    // How long a helper stays awake after a job (or a WakeAhead), waiting for the next.
    static constexpr std::chrono::microseconds kStayAwake{2000};

    // The process-wide helpers: one fewer than the processor's cores.
    static HelperThreads& Shared();

    ~HelperThreads();

    // Slots 1 .. slots - 1 are offered to helpers. While another thread runs a job, this
    // one runs work(0) alone. What work(0) throws, or else the first thing a helper's
    // part throws, is thrown on here once the helpers at work have left the job.
    void Run(int slots, const std::function<void(int)>& work);

    // Calls each(i) for every i in 0 .. count - 1, on this thread and the helpers that
    // come, each taking the next i not yet taken.
    void ForEach(int count, const std::function<void(int)>& each);

    // Wakes the helpers for a job about to come: they stay awake for it (kStayAwake).
    void WakeAhead();

    int count() const { return int(threads_.size()); }

private:
    explicit HelperThreads(int count);
    void Serve();

    static constexpr std::uint32_t kOpen = 1u << 31;  // beside the number of helpers at work

    std::vector<std::thread> threads_;
    std::mutex running_;                       // one job at a time
    std::atomic<std::uint64_t> generation_{0};  // counts the jobs offered; helpers sleep on it
    std::atomic<std::uint32_t> state_{0};
    std::atomic<int> nextSlot_{1};
    const std::function<void(int)>* work_ = nullptr;
    std::mutex failureLock_;
    std::exception_ptr helperFailure_;  // the first a helper's part of the job threw
    int slots_ = 0;
    bool stopping_ = false;
};

}  // namespace vistrel
