#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SharingChoice.h"

namespace {

using vistrel::SharingChoice;

constexpr double kFullHd = 1920.0 * 1080.0;

// Runs `calls` calls on 1920x1080 frames that take `shared` or `alone` seconds, and
// returns the kinds chosen, 'S' or 'A', one a call.
std::string Calls(SharingChoice& choice, int calls, double shared, double alone) {
    std::string kinds;
    for (int i = 0; i < calls; ++i) {
        const bool share = choice.ShareNext();
        choice.Record(share, share ? shared : alone, kFullHd);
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

// Each case: shared and alone times at the start, then under load; the calls under load
// (after the first 100) must go the quicker way but for the trials of the other.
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
    // The first shared trial that comes out quicker starts sharing again.
    const std::string idleAgain = Calls(choice, 300, 0.0025, 0.0045);
    const std::string settled = idleAgain.substr(SharingChoice::kTrySharedEvery + SharingChoice::kKeptTimes);
    EXPECT_LE(Count(settled, 'A'), 1) << idleAgain;
}

// Frames of mixed sizes (a batch of pictures) compare by their time per pixel.
TEST(SharingChoice, FramesOfMixedSizesCompareByPixel) {
    SharingChoice choice;
    const double sizes[] = {kFullHd, 2592.0 * 1944.0, 640.0 * 480.0, 3840.0 * 2160.0};
    std::string kinds;
    for (int i = 0; i < 1000; ++i) {
        const double pixels = sizes[i % 4];
        const bool share = choice.ShareNext();
        choice.Record(share, (share ? 0.0082 : 0.0062) * pixels / kFullHd, pixels);  // under load
        kinds += share ? 'S' : 'A';
    }
    EXPECT_GE(Count(kinds.substr(100), 'A'), 850) << kinds;
}

// Work that costs more per pixel for good (a larger blur, the measurement) becomes the
// usual: after a while the machine counts as idle again and alone is tried only rarely.
TEST(SharingChoice, LastingDearerWorkBecomesTheUsual) {
    SharingChoice choice;
    Calls(choice, 300, 0.0010, 0.0018);
    const std::string dearer = Calls(choice, 2000, 0.0025, 0.0045);
    // The old, quicker times alone look better at first, and the shared calls look slow
    // until the best has grown to them (about a hundred calls).
    EXPECT_LE(Count(dearer.substr(0, 120), 'A'), SharingChoice::kKeptTimes + 120 / SharingChoice::kTryAloneEvery)
        << dearer;
    EXPECT_LE(Count(dearer.substr(500), 'A'), 1500 / SharingChoice::kTryAloneRarelyEvery + 2) << dearer;
}

}  // namespace
