#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SharingChoice.h"

namespace {

using vistrel::SharingChoice;

// Runs `calls` calls on 1920x1080 frames that take `shared` or `alone` seconds, and
// returns the kinds chosen, 'S' or 'A', one a call.
std::string Calls(SharingChoice& choice, int calls, double shared, double alone) {
    std::string kinds;
    for (int i = 0; i < calls; ++i) {
        const bool share = choice.ShareNext(1920, 1080, false);
        choice.Record(share, share ? shared : alone);
        kinds += share ? 'S' : 'A';
    }
    return kinds;
}

long Count(const std::string& kinds, char kind) { return long(std::count(kinds.begin(), kinds.end(), kind)); }

TEST(SharingChoice, IdleMachineSharesAndRarelyTriesAlone) {
    SharingChoice choice;
    const std::string kinds = Calls(choice, 2000, 0.0025, 0.0045);
    EXPECT_EQ(kinds.substr(0, SharingChoice::kKeptTimes), std::string(SharingChoice::kKeptTimes, 'S'));
    EXPECT_GE(Count(kinds, 'A'), 1) << "a program started on a busy machine must find out";
    EXPECT_LE(Count(kinds, 'A'), 2000 / SharingChoice::kTryAloneRarelyEvery + 2) << kinds;
}

// Each case: shared and alone times at the start, then under load; the share of calls
// under load (after the first 100) that went the quicker way.
struct LoadCase {
    const char* name;
    double idleShared, idleAlone, loadedShared, loadedAlone;
    char quickerUnderLoad;
};

TEST(SharingChoice, UnderLoadGoesTheQuickerWay) {
    const LoadCase cases[] = {
        {"1080p, sharing slower than alone", 0.0025, 0.0045, 0.0082, 0.0062, 'A'},
        {"4K, sharing slower than at best but still quicker", 0.0091, 0.017, 0.021, 0.026, 'S'},
        {"started under load", 0.0082, 0.0062, 0.0082, 0.0062, 'A'},
    };
    for (const LoadCase& c : cases) {
        SharingChoice choice;
        Calls(choice, 300, c.idleShared, c.idleAlone);
        const std::string loaded = Calls(choice, 1000, c.loadedShared, c.loadedAlone).substr(100);
        const long other = long(loaded.size()) - Count(loaded, c.quickerUnderLoad);
        EXPECT_GT(other, 0) << c.name << ": the other way must still be tried now and then";
        EXPECT_LE(other, long(loaded.size()) / SharingChoice::kTryAloneEvery + 1) << c.name << "\n" << loaded;
    }
}

TEST(SharingChoice, SharesAgainOnceTheLoadHasGone) {
    SharingChoice choice;
    Calls(choice, 300, 0.0025, 0.0045);
    const std::string loaded = Calls(choice, 300, 0.0082, 0.0062);
    ASSERT_GE(Count(loaded.substr(100), 'A'), 190) << loaded;
    // Two shared trials bring the shared median below alone's.
    const std::string idleAgain = Calls(choice, 300, 0.0025, 0.0045);
    const std::string settled = idleAgain.substr(3 * SharingChoice::kTrySharedEvery);
    EXPECT_LE(Count(settled, 'A'), 1) << idleAgain;
}

TEST(SharingChoice, ANewShapeStartsAfresh) {
    SharingChoice choice;
    Calls(choice, 300, 0.0082, 0.0062);  // going alone on 1080p
    for (int i = 0; i < SharingChoice::kKeptTimes; ++i) {
        EXPECT_TRUE(choice.ShareNext(3840, 2160, false)) << "call " << i;
        choice.Record(true, 0.009);
    }
    EXPECT_TRUE(choice.ShareNext(1920, 1080, true)) << "measuring calls are a shape of their own";
}

}  // namespace
