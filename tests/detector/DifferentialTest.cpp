// The fast filters and detector against the plain reference, byte for byte.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BlemishDetector.h"
#include "DetectorStream.h"
#include "Filter.h"
#include "ReferenceDetector.h"
#include "TestPictures.h"

using vistrel::Bitmap;

namespace {

struct Size {
    int w, h;
};
const std::vector<Size> kSizes = {{1, 1}, {2, 2}, {3, 3}, {1, 9}, {9, 1}, {5, 7},
                                  {17, 3}, {31, 29}, {67, 45}, {130, 70}};
const std::vector<float> kAmounts = {0.0f, 0.01f, 0.37f, 1.0f, 2.5f, 3.0f, 7.3f, 10.0f, 300.0f, -1.0f};

// The index of the first differing byte, or -1.
long FirstDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            if (a.view().row(y)[x] != b.view().row(y)[x]) return long(y) * a.width() * 4 + x;
    return -1;
}

Bitmap Copy(const Bitmap& b) {
    Bitmap c;
    c.assign(b.view());
    return c;
}

std::vector<Bitmap> Pictures(Size s, std::uint32_t seed) {
    std::vector<Bitmap> v;
    v.push_back(testpictures::Noise(s.w, s.h, seed));
    v.push_back(testpictures::SpottedField(s.w, s.h, seed + 1));
    return v;
}

}  // namespace

TEST(Differential, FiltersMatchReference) {
    std::uint32_t seed = 1;
    for (Size s : kSizes) {
        for (const Bitmap& picture : Pictures(s, seed++)) {
            auto mono = vistrel::FilterByName("Monochrome");
            mono->SetValueBitmap("input", picture.view());
            Bitmap fast;
            fast.assign(mono->ValueBitmap("output"));
            ASSERT_EQ(FirstDifference(fast, reference::Monochrome(picture.view())), -1)
                << "Monochrome " << s.w << "x" << s.h;

            for (float amount : kAmounts) {
                auto blur = vistrel::FilterByName("GaussianBlur");
                blur->SetValueFloat("BlurAmount", amount);
                blur->SetValueBitmap("input", picture.view());
                fast.assign(blur->ValueBitmap("output"));
                ASSERT_EQ(FirstDifference(fast, reference::GaussianBlur(picture.view(), amount)), -1)
                    << "GaussianBlur " << s.w << "x" << s.h << " amount " << amount;
            }
        }
    }
}

TEST(Differential, DetectorMatchesReference) {
    const int blurs[] = {0, 1, 2, 3, 5, 10, 11, 251, 300};
    std::uint32_t seed = 100;
    for (Size s : kSizes) {
        for (const Bitmap& picture : Pictures(s, seed++)) {
            for (int blur : blurs) {
                for (int threshold = -10; threshold <= 10; threshold += (s.w * s.h > 500 ? 3 : 1)) {
                    Bitmap fast = Copy(picture), slow = Copy(picture);
                    const long fastMarks = vistrel::DetectBlemishes(fast.view(), blur, threshold);
                    const long slowMarks = reference::DetectBlemishes(slow.view(), blur, threshold);
                    ASSERT_EQ(fastMarks, slowMarks) << s.w << "x" << s.h << " blur " << blur << " threshold " << threshold;
                    ASSERT_EQ(FirstDifference(fast, slow), -1)
                        << s.w << "x" << s.h << " blur " << blur << " threshold " << threshold;
                }
            }
        }
    }
}

// Thresholds at the ends of the difference's range -255..255 and beyond it, on a
// picture whose lone black and white pixels differ from their blur by nearly 255.
TEST(Differential, ExtremeThresholdsMatchReference) {
    const int w = 97, h = 61;
    Bitmap picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool whiteHalf = x < w / 2;
            const bool lone = (x % 11 == 5) && (y % 7 == 3);
            const std::uint8_t level = (whiteHalf != lone) ? 255 : 0;
            std::uint8_t* p = picture.view().row(y) + x * 4;
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    std::vector<int> thresholds = {std::numeric_limits<int>::min(), -1000, std::numeric_limits<int>::max(), 1000};
    for (int t = 0; t <= 20; ++t) thresholds.insert(thresholds.end(), {-256 + t, -10 + t, 236 + t});
    for (int blur : {3, 251}) {
        for (int threshold : thresholds) {
            Bitmap fast = Copy(picture), slow = Copy(picture);
            const long fastMarks = vistrel::DetectBlemishes(fast.view(), blur, threshold);
            const long slowMarks = reference::DetectBlemishes(slow.view(), blur, threshold);
            ASSERT_EQ(fastMarks, slowMarks) << "blur " << blur << " threshold " << threshold;
            ASSERT_EQ(FirstDifference(fast, slow), -1) << "blur " << blur << " threshold " << threshold;
        }
    }
}

// Large enough for the threaded paths and every vector width, with a frame whose rows
// are padded (as a wrapped QImage may be).
TEST(Differential, LargePaddedFrameMatchesReference) {
    const int w = 333, h = 211;
    Bitmap picture = testpictures::SpottedField(w, h, 7);
    for (int blur : {0, 3, 251}) {
        std::vector<std::uint8_t> padded(std::size_t(w * 4 + 12) * h, 0xEE);
        vistrel::BitmapView view{padded.data(), w, h, w * 4 + 12};
        for (int y = 0; y < h; ++y) std::memcpy(view.row(y), picture.view().row(y), w * 4);
        Bitmap slow = Copy(picture);
        const long slowMarks = reference::DetectBlemishes(slow.view(), blur, 2);
        const long fastMarks = vistrel::DetectBlemishes(view, blur, 2);
        if (blur == 251) {
            EXPECT_GT(slowMarks, 0) << "the field should have blemishes";
        }
        ASSERT_EQ(fastMarks, slowMarks);
        Bitmap fast(w, h);
        for (int y = 0; y < h; ++y) std::memcpy(fast.view().row(y), view.row(y), w * 4);
        ASSERT_EQ(FirstDifference(fast, slow), -1) << "blur " << blur;
        for (int y = 0; y < h; ++y)
            for (int i = w * 4; i < w * 4 + 12; ++i) ASSERT_EQ(view.row(y)[i], 0xEE) << "row padding touched";
    }
}

// The detector cuts the rows into one band per thread. Bands thinner than the blur's
// reach, and marks right on their seams (threshold -1 marks most of the picture), must
// give the same bytes as one band; so must marks painted by several threads at the end.
TEST(Differential, AnyNumberOfBandsMatchesReference) {
    const int w = 300, h = 160;
    const Bitmap picture = testpictures::SpottedField(w, h, 11);
    const int threadsBefore = omp_get_max_threads();
    for (int blur : {0, 3, 251})
        for (int threshold : {-1, 2}) {
            Bitmap slow = Copy(picture);
            const long slowMarks = reference::DetectBlemishes(slow.view(), blur, threshold);
            for (int threads : {1, 2, 3, 5, 16}) {
                omp_set_num_threads(threads);
                Bitmap fast = Copy(picture);
                const long fastMarks = vistrel::DetectBlemishes(fast.view(), blur, threshold);
                EXPECT_EQ(fastMarks, slowMarks) << threads << " threads, blur " << blur << " threshold " << threshold;
                EXPECT_EQ(FirstDifference(fast, slow), -1)
                    << threads << " threads, blur " << blur << " threshold " << threshold;
            }
        }
    omp_set_num_threads(threadsBefore);
}

// The bands of a call are cut by how long each strip of rows took in the call before on
// a frame of the same size. Frames whose marks crowd into their top, then their bottom,
// then nowhere, each cut by the times of the one before, must all give the same bytes.
TEST(Differential, BandsCutByTheLastCallsTimesMatchReference) {
    const int w = 240, h = 400;
    const Bitmap noise = testpictures::Noise(w, h, 5);
    const Bitmap spotted = testpictures::SpottedField(w, h, 6);
    auto crowded = [&](int top, int bottom) {  // noise in rows top..bottom-1, spots elsewhere
        Bitmap picture = Copy(spotted);
        for (int y = top; y < bottom; ++y) std::memcpy(picture.view().row(y), noise.view().row(y), std::size_t(w) * 4);
        return picture;
    };
    const std::vector<Bitmap> pictures = {crowded(0, 60), crowded(330, 400), crowded(0, 60), spotted,
                                          crowded(150, 170)};
    const int threadsBefore = omp_get_max_threads();
    for (int threads : {2, 3, 16}) {
        omp_set_num_threads(threads);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            Bitmap slow = Copy(pictures[i]), fast = Copy(pictures[i]);
            const long slowMarks = reference::DetectBlemishes(slow.view(), 3, 2);
            EXPECT_EQ(vistrel::DetectBlemishes(fast.view(), 3, 2), slowMarks) << threads << " threads, picture " << i;
            EXPECT_EQ(FirstDifference(fast, slow), -1) << threads << " threads, picture " << i;
        }
    }
    omp_set_num_threads(threadsBefore);
}

// A thread that helps another takes over the rest of its band at some strip and starts
// a new stream there. Rows marked by streams started anywhere, in any order, some going
// on where they stopped, must give the same bytes.
TEST(Differential, StreamsStartedAnywhereMatchReference) {
    const int w = 97, h = 211;
    const Bitmap picture = testpictures::SpottedField(w, h, 23);
    for (int blur : {0, 3, 251})
        for (int threshold : {-1, 2}) {
            Bitmap slow = Copy(picture);
            const long slowMarks = reference::DetectBlemishes(slow.view(), blur, threshold);

            Bitmap fast = Copy(picture);
            vistrel::DetectorJob job;
            job.frame = fast.view();
            job.plan = vistrel::MakeBlurPlan(vistrel::LimitBlurAmount(float(blur)));
            job.threshold = threshold;
            vistrel::StreamOutcome outcome;
            vistrel::DetectorStream stream(job, outcome);
            // Parts [cuts[i], cuts[i + 1]) taken bottom part first; the two top parts by one stream.
            const std::vector<int> cuts = {1, 2, 40, 41, 100, 170, h - 1};
            for (std::size_t i = cuts.size() - 2; i >= 2; --i) {
                stream.Start(cuts[i]);
                stream.MarkRowsUpTo(cuts[i + 1]);
            }
            stream.Start(cuts[0]);
            stream.MarkRowsUpTo(cuts[1]);
            stream.MarkRowsUpTo(cuts[2]);
            vistrel::PaintRuns(fast.view(), outcome.pending);

            EXPECT_EQ(outcome.marked, slowMarks) << "blur " << blur << " threshold " << threshold;
            EXPECT_EQ(FirstDifference(fast, slow), -1) << "blur " << blur << " threshold " << threshold;
        }
}
