// The helper threads share out every piece of a job exactly once, whether they were
// woken ahead of it, are still awake from the last job or come from sleep, and with
// several threads offering jobs at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "HelperThreads.h"

namespace {

using vistrel::HelperThreads;

// Runs ForEach over `count` pieces and tells whether each was done exactly once.
bool EachPieceOnce(int count) {
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(count));
    HelperThreads::Shared().ForEach(count, [&](int i) { done[std::size_t(i)]++; });
    for (const auto& d : done)
        if (d.load() != 1) return false;
    return true;
}

TEST(HelperThreads, WokenAheadTheyShareTheNextJob) {
    HelperThreads::Shared().WakeAhead();
    EXPECT_TRUE(EachPieceOnce(1000));
}

TEST(HelperThreads, WakingAheadWithNoJobComingLosesNothing) {
    for (int round = 0; round < 50; ++round) HelperThreads::Shared().WakeAhead();
    std::this_thread::sleep_for(HelperThreads::kStayAwake * 2);  // back to sleep by now
    EXPECT_TRUE(EachPieceOnce(257));
    EXPECT_TRUE(EachPieceOnce(1));  // straight after a job, the helpers still awake
}

TEST(HelperThreads, JobsOfferedFromSeveralThreadsAtOnceAllFinish) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                if (round % 3 == 0) HelperThreads::Shared().WakeAhead();
                if (!EachPieceOnce(1 + round % 17)) wrong++;
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

// On the calling thread: gives a helper the time to join the job (on a busy machine it
// may never come).
void AwaitHelper(const std::atomic<bool>& came) {
    for (int i = 0; i < 1000 && !came; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

TEST(HelperThreads, AFailureOnTheCallingThreadWaitsForTheHelpersAtWork) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> helperBegun{false}, helperDone{false};
        bool helperDoneAtTheFailure = false;
        try {
            HelperThreads::Shared().WakeAhead();
            HelperThreads::Shared().Run(2, [&](int slot) {
                if (slot != 0) {
                    helperBegun = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    helperDone = true;
                    return;
                }
                AwaitHelper(helperBegun);
                throw std::runtime_error("calling thread");
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error&) {
            helperDoneAtTheFailure = helperDone;
        }
        EXPECT_EQ(helperDoneAtTheFailure, helperBegun.load()) << "round " << round;
    }
    EXPECT_TRUE(EachPieceOnce(100));  // and the next job runs as usual
}

TEST(HelperThreads, AFailureOnAHelperIsThrownOnTheCallingThread) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> helperCame{false};
        bool thrown = false;
        try {
            HelperThreads::Shared().WakeAhead();
            HelperThreads::Shared().Run(2, [&](int slot) {
                if (slot != 0) {
                    helperCame = true;
                    throw std::runtime_error("helper");
                }
                AwaitHelper(helperCame);
            });
        } catch (const std::runtime_error& e) {
            thrown = true;
            EXPECT_STREQ(e.what(), "helper");
        }
        EXPECT_EQ(thrown, helperCame.load()) << "round " << round;
    }
    EXPECT_TRUE(EachPieceOnce(100));  // and the next job runs as usual
}

}  // namespace
