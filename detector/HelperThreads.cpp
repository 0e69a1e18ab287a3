#include "HelperThreads.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace vistrel {

HelperThreads& HelperThreads::Shared() {
    static HelperThreads helpers(std::max(1, int(std::thread::hardware_concurrency())) - 1);
    return helpers;
}

HelperThreads::HelperThreads(int count) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
}

HelperThreads::~HelperThreads() {
    {
        std::lock_guard<std::mutex> lock(running_);
        stopping_ = true;
        generation_.fetch_add(1);
        generation_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
}

void HelperThreads::Run(int slots, const std::function<void(int)>& work) {
    std::unique_lock<std::mutex> lock(running_, std::try_to_lock);
    if (!lock.owns_lock() || slots <= 1 || threads_.empty()) {
        work(0);
        return;
    }
    work_ = &work;
    slots_ = slots;
    nextSlot_.store(1);
    state_.store(kOpen);
    generation_.fetch_add(1);
    generation_.notify_all();

    // The helpers at work use `work` until they leave, so a failure here waits for them.
    std::exception_ptr failure;
    try {
        work(0);
    } catch (...) {
        failure = std::current_exception();
    }

    // Close the job to helpers not yet come, then wait for those at work.
    std::uint32_t state = state_.fetch_and(~kOpen) & ~kOpen;
    while (state != 0) {
        state_.wait(state);
        state = state_.load();
    }
    {
        std::lock_guard<std::mutex> guard(failureLock_);
        if (!failure) failure = helperFailure_;
        helperFailure_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

void HelperThreads::WakeAhead() {
    // A new generation with no job open: the helpers wake, find nothing and stay awake.
    generation_.fetch_add(1);
    generation_.notify_all();
}

void HelperThreads::ForEach(int count, const std::function<void(int)>& each) {
    std::atomic<int> next{0};
    Run(std::min(count, int(threads_.size()) + 1), [&](int) {
        for (int i = next++; i < count; i = next++) each(i);
    });
}

void HelperThreads::Serve() {
    std::uint64_t seen = 0;
    for (;;) {
        // Awake for a while after a job before sleeping, looking for the next one and
        // giving the core to any other thread ready to run. A thread put to sleep takes
        // the kernel tens of microseconds to wake, and in a virtual machine whose
        // processor went idle meanwhile often a millisecond or more: most of a call that
        // comes a little later, as detector calls on a camera's frames do.
        const auto awakeUntil = std::chrono::steady_clock::now() + kStayAwake;
        while (generation_.load() == seen && std::chrono::steady_clock::now() < awakeUntil)
            std::this_thread::yield();
        generation_.wait(seen);
        seen = generation_.load();
        if (stopping_) return;
        std::uint32_t state = state_.load();
        while (state & kOpen) {
            if (!state_.compare_exchange_weak(state, state + 1)) continue;
            // Joined: the job stays as it is until this helper leaves it.
            const int slot = nextSlot_.fetch_add(1);
            if (slot < slots_) {
                try {
                    (*work_)(slot);
                } catch (...) {  // thrown on by Run, on the calling thread
                    std::lock_guard<std::mutex> guard(failureLock_);
                    if (!helperFailure_) helperFailure_ = std::current_exception();
                }
            }
            if (state_.fetch_sub(1) - 1 == 0) state_.notify_one();  // the last, after the close
            break;
        }
    }
}

}  // namespace vistrel
