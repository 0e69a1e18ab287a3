// Blemish objects, the inspection zone, the picture's levels and the verdict.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

#include "BlemishDetector.h"
#include "BlemishObjects.h"
#include "ImageCircle.h"
#include "Inspection.h"
#include "ReferenceDetector.h"
#include "TestPictures.h"
#include "ZoneGeometry.h"

using namespace vistrel;

namespace {

// A pixel counts as marked only when all four of its bytes equal kMarkBytes. The detectors paint
// into the frame in place, so the tests read marks back from the pixels themselves.
bool IsMarked(ConstBitmapView b, int x, int y) { return std::memcmp(b.pixel(x, y), kMarkBytes, 4) == 0; }

// Gives a separate bitmap with the same pixels. Each test can then run one picture through two
// paths and compare their painted bytes, while the original picture stays unchanged.
Bitmap Copy(const Bitmap& b) {
    Bitmap c;
    c.assign(b.view());
    return c;
}

// ---------------------------------------------------------------------------------
// Objects from hand-made runs: what connects, and the measures of each region.

MarkMeasurement Runs(std::vector<std::vector<MarkRun>> rows) {
    // Only the rows of runs are filled in; zone and labels keep their defaults. BlemishesOf can
    // therefore group hand-written runs without any picture behind them.
    MarkMeasurement m;
    m.rows = std::move(rows);
    return m;
}

// Each run reads first column, last column (inclusive), largest contrast, contrast sum, and its
// row is its index in the outer vector. Runs in adjacent rows join when their column ranges
// overlap or meet at a corner. In the U, rows 0 and 1 hold columns 1 and 5 and row 2 spans 1..5,
// giving 2 + 2 + 5 = 9. In the last case, 0..9 (10 px) and the three runs below it make 13, while
// 20..21 stands alone with 2.
TEST(BlemishObjects, ConnectivityOfRuns) {
    struct Case {
        const char* what;
        std::vector<std::vector<MarkRun>> rows;
        std::vector<long> areas;  // largest first
    };
    const std::vector<Case> cases = {
        {"two pixels touching at a corner are one region", {{{3, 3, 5, 5}}, {{4, 4, 5, 5}}}, {2}},
        {"the other diagonal too", {{{4, 4, 5, 5}}, {{3, 3, 5, 5}}}, {2}},
        {"a gap of one pixel in a row makes two", {{{3, 3, 5, 5}, {5, 5, 5, 5}}}, {1, 1}},
        {"a gap of one pixel across rows makes two", {{{3, 3, 5, 5}}, {}, {{3, 3, 5, 5}}}, {1, 1}},
        {"diagonal two columns apart does not touch", {{{3, 3, 5, 5}}, {{5, 5, 5, 5}}}, {1, 1}},
        {"a U joins its arms through the bottom",
         {{{1, 1, 5, 5}, {5, 5, 5, 5}}, {{1, 1, 5, 5}, {5, 5, 5, 5}}, {{1, 5, 5, 25}}},
         {9}},
        {"long runs overlapping several below",
         {{{0, 9, 5, 50}}, {{0, 0, 5, 5}, {4, 4, 5, 5}, {9, 9, 5, 5}}, {{20, 21, 5, 10}}},
         {13, 2}},
    };
    for (const Case& c : cases) {
        // With default settings, regions smaller than the minimum area are still returned, only
        // not counted. So the list of areas holds every region, in the detector's order.
        const std::vector<Blemish> blemishes = BlemishesOf(Runs(c.rows), InspectionSettings{});
        std::vector<long> areas;
        for (const Blemish& b : blemishes) areas.push_back(b.area);
        EXPECT_EQ(areas, c.areas) << c.what;
    }
}

TEST(BlemishObjects, MeasuresOfHandComputedRegions) {
    // Row 10: columns 4..6 (contrasts 3, 5, 4); row 11: column 7 (contrast 9) touches at
    // the corner; row 20: a lone pixel at column 2 with contrast -1.
    std::vector<std::vector<MarkRun>> rows(21);
    // Contrasts 3, 5 and 4 give a largest of 5 and a sum of 12.
    rows[10] = {{4, 6, 5, 12}};
    // Column 7 on row 11 touches column 6 on row 10 at a corner, so this pixel joins that region
    // and makes it 4 pixels.
    rows[11] = {{7, 7, 9, 9}};
    rows[20] = {{2, 2, -1, -1}};
    InspectionSettings settings;
    // A minimum area of 2 splits the two regions: the 4-pixel one counts and the lone pixel does
    // not.
    settings.criteria.minArea = 2;
    const std::vector<Blemish> b = BlemishesOf(Runs(rows), settings);
    ASSERT_EQ(b.size(), 2u);

    EXPECT_EQ(b[0].area, 4);
    // Centres: (4.5 + 5.5 + 6.5 + 7.5) / 4 = 6, (10.5 * 3 + 11.5) / 4 = 10.75.
    EXPECT_DOUBLE_EQ(b[0].x, 6.0);
    EXPECT_DOUBLE_EQ(b[0].y, 10.75);
    EXPECT_EQ(b[0].left, 4);
    EXPECT_EQ(b[0].top, 10);
    // Bounds are inclusive: columns 4..7 give a width of 4 and rows 10..11 a height of 2.
    EXPECT_EQ(b[0].width, 4);
    EXPECT_EQ(b[0].height, 2);
    EXPECT_EQ(b[0].contrastMax, 9);
    // Mean contrast is the sum of both runs over the area: (12 + 9) / 4.
    EXPECT_DOUBLE_EQ(b[0].contrastMean, 21.0 / 4);
    EXPECT_TRUE(b[0].counted);
    // Without a zone every region falls in the picture region, not the centre or outer one.
    EXPECT_EQ(b[0].region, BlemishRegion::Picture);

    EXPECT_EQ(b[1].area, 1);
    EXPECT_DOUBLE_EQ(b[1].x, 2.5);
    EXPECT_DOUBLE_EQ(b[1].y, 20.5);
    EXPECT_EQ(b[1].contrastMax, -1);
    EXPECT_FALSE(b[1].counted) << "smaller than the smallest area that counts";
}

TEST(BlemishObjects, RegionsOfTheZone) {
    // A hundred empty rows, with the zone set directly on the measurement, so no picture or zone
    // search is involved.
    MarkMeasurement m = Runs(std::vector<std::vector<MarkRun>>(100));
    m.zone = ZoneCircle{50, 50, 40};
    // Rows 49 and 50 at columns 69..70 make one 4-pixel square. Its centroid is ((69.5 + 70.5) /
    // 2, (49.5 + 50.5) / 2) = (70, 50), which tests that a distance equal to the centre radius
    // still counts as centre.
    m.rows[49] = {{69, 70, 5, 10}};
    m.rows[50] = {{49, 49, 5, 5}, {69, 70, 5, 10}};
    m.rows[60] = {{72, 72, 5, 5}};
    InspectionSettings settings;
    settings.centreFraction = 0.5;  // centre region: within 20 px
    const std::vector<Blemish> b = BlemishesOf(m, settings);
    // The two single pixels tie on area; they are expected in top-to-bottom order after the larger
    // region.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].area, 4);  // centroid (70, 50): exactly 20 from the centre
    EXPECT_EQ(b[0].region, BlemishRegion::Centre);
    EXPECT_EQ(b[1].region, BlemishRegion::Centre);  // column 49: half a pixel off the centre
    EXPECT_EQ(b[2].region, BlemishRegion::Outer);   // (72.5, 60.5): 24.9 away
}

// The detector labels the rows in stretches, one per stretch of rows a thread marks, in
// whatever order the threads get to them. Cut anywhere and made in any order, stretches
// must give the regions of one stretch over all rows, in the same order.
TEST(BlemishObjects, StretchesCutAnywhereGiveTheRegionsOfOneStretch) {
    // A fixed seed keeps the random runs and cuts the same on every run of the test.
    std::mt19937 rng(11);
    constexpr int kRows = 40;
    // Random runs, dense enough for regions to wind across many rows and seams.
    std::vector<std::vector<MarkRun>> rows(kRows);
    // Each run starts at least two columns past the end of the one before it. Runs in one row
    // therefore never touch, and rows join only through the rows above and below.
    for (auto& runs : rows)
        for (int x = int(rng() % 3); x < 60; x += 2 + int(rng() % 4)) {
            const int x1 = x + int(rng() % 3);
            runs.push_back({x, x1, int(rng() % 20), int(rng() % 50)});
            x = x1;
        }
    // Each region's sums are flattened into eight numbers in the order ForEachRegion visits them.
    // Comparing the vectors checks both the sums and the order of regions.
    auto regionsOf = [](const MarkMeasurement& m) {
        std::vector<std::array<long, 8>> regions;
        m.regions.ForEachRegion(m.labels, [&](const RegionSums& s) {
            regions.push_back({s.area, long(s.twiceSumX), long(s.twiceSumY), s.left, s.right, s.top, s.bottom,
                               long(s.contrastSum)});
        });
        return regions;
    };
    MarkMeasurement whole = Runs(rows);
    whole.labels.assign(1, ThreadLabels{});
    // The reference labels every row in order with a single ThreadLabels and no Open call, which
    // is the one-stretch result that every cut must reproduce.
    for (int y = 0; y < kRows; ++y) whole.labels[0].LabelRow(whole.rows, y);
    whole.regions.Join(whole.labels, whole.rows);
    const auto expected = regionsOf(whole);
    // More than ten regions make sure the comparison has many regions winding across seams to get
    // wrong.
    ASSERT_GT(expected.size(), 10u);

    for (int trial = 0; trial < 50; ++trial) {
        // Cuts at random rows; stretches dealt to three threads and labelled in a shuffled order.
        std::vector<int> cuts = {0, kRows};
        // One to eight cuts are added, depending on the trial. Sorting and removing duplicates
        // keeps 0 and kRows as the ends, so stretch k covers rows cuts[k] to cuts[k + 1] - 1 and
        // none is empty.
        for (int i = 0; i < 1 + trial % 8; ++i) cuts.push_back(int(rng() % kRows));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<std::size_t> order(cuts.size() - 1);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        MarkMeasurement cut = Runs(rows);
        cut.labels.assign(3, ThreadLabels{});
        for (std::size_t k : order) {
            // Stretches go to a random one of three threads. One thread may hold several stretches
            // that are not adjacent and come in shuffled order, and another may get none; Open
            // starts each new stretch at its first row.
            ThreadLabels& thread = cut.labels[rng() % 3];
            thread.Open(cuts[k]);
            for (int y = cuts[k]; y < cuts[k + 1]; ++y) thread.LabelRow(cut.rows, y);
        }
        cut.regions.Join(cut.labels, cut.rows);
        EXPECT_EQ(regionsOf(cut), expected) << "trial " << trial;
    }
}

// ---------------------------------------------------------------------------------
// Against a plain computation: the marks of the reference detector, limited to the
// zone, grouped by a flood fill.

struct PlainBlemish {
    // Sums of pixel centres; the centroid is each sum divided by the area.
    long area = 0;
    double sumX = 0, sumY = 0;
    // Start values that the first pixel's coordinates always replace in the min and max below.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    // Below any difference of two 8-bit levels, which ranges from -255 to 255.
    int contrastMax = -1000;
    long contrastSum = 0;
};

std::vector<PlainBlemish> PlainBlemishes(const Bitmap& picture, int blur, int threshold,
                                         const std::optional<ZoneCircle>& zone, Bitmap& marked) {
    // Pipeline of the reference: gray levels, a blur with the given amount, a pixel flagged when
    // the blurred level exceeds its own level by more than the threshold, then marks and a flood
    // fill.
    const Bitmap gray = reference::Monochrome(picture.view());
    const Bitmap blurred = reference::GaussianBlur(gray.view(), float(blur));
    const int w = picture.width(), h = picture.height();
    auto level = [](const Bitmap& b, int x, int y) { return int(b.view().pixel(x, y)[0]); };
    // A negative threshold also flags pixels as bright as their surroundings; -1 flags any pixel
    // whose blurred level is at least its own, which makes huge regions.
    auto flagged = [&](int x, int y) { return level(blurred, x, y) - level(gray, x, y) > threshold; };
    std::vector<char> mark(std::size_t(w) * h, 0);
    marked.assign(picture.view());
    // The first and last rows and columns are never marked, since their 3×3 neighbourhood would
    // leave the picture.
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) count += flagged(x + dx, y + dy);
            // The zone test uses the pixel's centre and includes the rim.
            const bool inside = !zone || std::hypot(x + 0.5 - zone->cx, y + 0.5 - zone->cy) <= zone->radius;
            if (count >= 5 && inside) {
                mark[std::size_t(y) * w + x] = 1;
                std::memcpy(marked.view().pixel(x, y), kMarkBytes, 4);
            }
        }
    std::vector<PlainBlemish> found;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // mark holds 0 for unmarked, 1 for marked and not yet visited, and 2 for taken into a
            // region. Only a 1 starts a new region, so each region starts at its first pixel in
            // raster order.
            if (mark[std::size_t(y) * w + x] != 1) continue;
            PlainBlemish b;
            std::deque<std::pair<int, int>> queue{{x, y}};
            // Set to 2 before queueing, so no pixel can be queued twice through two neighbours.
            mark[std::size_t(y) * w + x] = 2;
            while (!queue.empty()) {
                auto [px, py] = queue.front();
                queue.pop_front();
                const int contrast = level(blurred, px, py) - level(gray, px, py);
                ++b.area, b.sumX += px + 0.5, b.sumY += py + 0.5;
                b.left = std::min(b.left, px), b.right = std::max(b.right, px);
                b.top = std::min(b.top, py), b.bottom = std::max(b.bottom, py);
                b.contrastMax = std::max(b.contrastMax, contrast), b.contrastSum += contrast;
                // All eight neighbours are followed, matching the corner joins the detector makes.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || mark[std::size_t(ny) * w + nx] != 1) continue;
                        mark[std::size_t(ny) * w + nx] = 2;
                        queue.push_back({nx, ny});
                    }
            }
            found.push_back(b);
        }
    // Largest area first; stable sorting keeps regions of equal area in the raster order of their
    // first pixels, the order the detector must also give.
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.area > b.area; });
    return found;
}

void ExpectSameBlemishes(const std::vector<PlainBlemish>& plain, const std::vector<Blemish>& fast,
                         const std::string& what) {
    // An ASSERT in this helper returns from the helper only; the caller goes on to compare the
    // painted bytes.
    ASSERT_EQ(plain.size(), fast.size()) << what;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const PlainBlemish& p = plain[i];
        const Blemish& f = fast[i];
        EXPECT_EQ(f.area, p.area) << what << " #" << i;
        // Doubles are compared within 1e-9 because the two sides sum in different orders.
        EXPECT_NEAR(f.x, p.sumX / p.area, 1e-9) << what << " #" << i;
        EXPECT_NEAR(f.y, p.sumY / p.area, 1e-9) << what << " #" << i;
        EXPECT_EQ(f.left, p.left) << what << " #" << i;
        EXPECT_EQ(f.top, p.top) << what << " #" << i;
        EXPECT_EQ(f.width, p.right - p.left + 1) << what << " #" << i;
        EXPECT_EQ(f.height, p.bottom - p.top + 1) << what << " #" << i;
        EXPECT_EQ(f.contrastMax, p.contrastMax) << what << " #" << i;
        EXPECT_NEAR(f.contrastMean, double(p.contrastSum) / p.area, 1e-9) << what << " #" << i;
    }
}

TEST(InspectFrame, ObjectsAndMarksMatchAPlainFloodFill) {
    struct Case {
        int w, h, blur, threshold;
        ZoneSettings zone;
    };
    // A default ZoneSettings, used as the case with no zone.
    const ZoneSettings off;
    ZoneSettings circle;
    // Centre and radius are given as fractions; CircleOfSettings turns them into pixels for each
    // picture size.
    circle.mode = ZoneMode::Circle, circle.centreX = 0.45, circle.centreY = 0.55, circle.radius = 0.8;
    const std::vector<Case> cases = {
        {97, 61, 251, 2, off}, {97, 61, 3, 1, off}, {120, 90, 5, -1, off},  // threshold -1: huge regions
        {97, 61, 251, 2, circle}, {120, 90, 2, 0, circle}, {2, 2, 251, -5, off}, {3, 40, 251, -1, circle},
        // Tall enough to be cut into several stretches of rows, with regions across the seams.
        {400, 300, 5, -1, off}, {400, 300, 2, 0, circle},
        // One region far larger than there are regions: sorted by comparison, not counting.
        {640, 360, 3, -2, off},
    };
    // omp_set_num_threads changes the setting for every later test in the process, so it is
    // restored at the end.
    const int threadsBefore = omp_get_max_threads();
    for (std::size_t i = 0; i < cases.size() * 3; ++i) {
        // Each case in one band, and cut into bands by several threads.
        const Case& c = cases[i % cases.size()];
        // The first pass over the cases runs on 1 thread, the second on 2 and the third on 7.
        const int threads = std::array{1, 2, 7}[i / cases.size()];
        omp_set_num_threads(threads);
        const std::string what = "case " + std::to_string(i % cases.size()) + ", " + std::to_string(threads) + " threads";
        // The seed grows with i, so each thread count also sees different pictures.
        const Bitmap picture = testpictures::SpottedField(c.w, c.h, 7 + std::uint32_t(i));
        std::optional<ZoneCircle> zone;
        if (c.zone.mode == ZoneMode::Circle) zone = CircleOfSettings(c.zone, c.w, c.h);
        Bitmap expected;
        const std::vector<PlainBlemish> plain = PlainBlemishes(picture, c.blur, c.threshold, zone, expected);

        Bitmap frame = Copy(picture);
        InspectionSettings settings;
        settings.zone = c.zone;
        const InspectionResult result = InspectFrame(frame.view(), c.blur, c.threshold, settings);
        ExpectSameBlemishes(plain, result.blemishes, what);
        // Compares every byte of the frame, alpha included, with the reference's painted copy.
        EXPECT_EQ(0, std::memcmp(frame.view().data, expected.view().data, std::size_t(c.w) * c.h * 4)) << what;
        long area = 0;
        for (const PlainBlemish& p : plain) area += p.area;
        // Every marked pixel lies in exactly one region, so the marked count equals the sum of the
        // reference's areas.
        EXPECT_EQ(result.marked, area) << what;
    }
    omp_set_num_threads(threadsBefore);
}

// With default settings InspectFrame must paint and count exactly what DetectBlemishes does, over
// three pictures.
TEST(InspectFrame, ZoneOffMarksTheSameBytesAsTheDetector) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const Bitmap picture = testpictures::SpottedField(211, 143, seed);
        Bitmap plain = Copy(picture), measured = Copy(picture);
        const long count = DetectBlemishes(plain.view(), 251, 2);
        const InspectionResult result = InspectFrame(measured.view(), 251, 2, InspectionSettings{});
        EXPECT_EQ(result.marked, count);
        EXPECT_EQ(0, std::memcmp(plain.view().data, measured.view().data, std::size_t(211) * 143 * 4));
    }
}

// The objects and the verdict are worked out while other threads paint the marks: the
// work alongside runs once, on the calling thread, with the measurement finished, and a
// failure in it reaches the caller only after the frame is painted whole.
TEST(DetectBlemishes, WorkAlongsidePaintingSeesTheFinishedMeasurement) {
    const int threadsBefore = omp_get_max_threads();
    // Pictures are compared by size first. Bytes are compared only when the picture is not empty,
    // so the 0 × 0 picture never reaches memcmp.
    auto sameBytes = [](const Bitmap& a, const Bitmap& b) {
        return a.width() == b.width() && a.height() == b.height() &&
               (a.empty() || std::memcmp(a.view().data, b.view().data, std::size_t(a.width()) * a.height() * 4) == 0);
    };
    for (int threads : {1, 2}) {
        omp_set_num_threads(threads);
        // The 0 × 0 picture checks that the work alongside still runs once on an empty frame.
        for (const auto& [w, h] : {std::pair{0, 0}, std::pair{211, 143}, std::pair{640, 480}}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << w << " x " << h);
            const Bitmap picture = w > 0 ? testpictures::SpottedField(w, h, 4) : Bitmap();
            Bitmap plain = Copy(picture), measured = Copy(picture), failing = Copy(picture);
            const long count = DetectBlemishes(plain.view(), 251, 2);
            MarkMeasurement m;
            int calls = 0;
            bool finished = false;
            std::thread::id where;
            // The callback records how often it runs and on which thread. It also records whether
            // the measurement is done by then: rows labelled, the full marked count, and a mean
            // level above zero exactly when the picture has pixels.
            const long returned = DetectBlemishes(measured.view(), 251, 2, ZoneSettings{}, m, [&] {
                ++calls;
                where = std::this_thread::get_id();
                finished = m.labelled && m.marked == count && (m.levels.mean > 0) == (w > 0);
            });
            EXPECT_EQ(returned, count);
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(finished);
            EXPECT_EQ(where, std::this_thread::get_id());
            EXPECT_TRUE(sameBytes(measured, plain));

            // The measurement from the call above is reused. The thrown error must reach the
            // caller, and the next line checks that the frame was still painted exactly like the
            // plain call's.
            EXPECT_THROW(DetectBlemishes(failing.view(), 251, 2, ZoneSettings{}, m,
                                         [] { throw std::runtime_error("alongside"); }),
                         std::runtime_error);
            EXPECT_TRUE(sameBytes(failing, plain));
        }
    }
    omp_set_num_threads(threadsBefore);
}

// ---------------------------------------------------------------------------------
// The zone.

// A lens on a light box: a bright disc with vignetting and a few dark spots, on a dark
// surround that has dark spots of its own.
Bitmap LensOnLightBox(int w, int h, double cx, double cy, double r) {
    // Inside the disc the level falls from 215 at the centre to 170 at the rim; the surround is
    // 25. Noise of -2..2 is added to both.
    Bitmap b(w, h);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            int level = d <= r ? int(215 - 45 * (d / r) * (d / r)) : 25;
            level += int(rng() % 5) - 2;
            std::uint8_t* p = b.view().pixel(x, y);
            // Equal bytes in the first three places make the pixel gray whatever the channel
            // order; the fourth byte is 255.
            p[0] = p[1] = p[2] = std::uint8_t(std::clamp(level, 0, 255)), p[3] = 255;
        }
    // Three 5 × 5 spots darkened to two thirds of their level. The first two lie inside the disc,
    // while the one at (20, 20) lies in the surround for every case below.
    for (auto [sx, sy] : {std::pair{cx + 10, cy - 20}, {cx - r * 0.7, cy + 5}, {20.0, 20.0}})
        for (int y = int(sy) - 2; y <= int(sy) + 2; ++y)
            for (int x = int(sx) - 2; x <= int(sx) + 2; ++x) {
                std::uint8_t* p = b.view().pixel(x, y);
                p[0] = p[1] = p[2] = std::uint8_t(p[0] * 2 / 3);
            }
    return b;
}

TEST(Zone, AutoFindsTheImageCircleAndMarksNothingOutside) {
    struct Case {
        int w, h;
        double cx, cy, r;
    };
    // The last two discs are larger than the picture's height: cut at the top and bottom.
    for (const Case c : {Case{400, 300, 200, 150, 120}, Case{640, 480, 300, 250, 200}, Case{300, 300, 140, 160, 100},
                         Case{640, 360, 320, 180, 200}, Case{960, 540, 470, 280, 330}}) {
        Bitmap frame = LensOnLightBox(c.w, c.h, c.cx, c.cy, c.r);
        InspectionSettings settings;
        settings.zone.mode = ZoneMode::Auto;
        settings.zone.margin = 0.05;
        const InspectionResult result = InspectFrame(frame.view(), 251, 2, settings);
        ASSERT_TRUE(result.zone) << c.w;
        EXPECT_FALSE(result.zoneNotFound);
        // With a margin of 0.05 the zone is expected to be 95 % of the circle found, so dividing
        // by 0.95 recovers it. For r = 120 the zone is about 114 px, and 2 % of r allows 2.4 px of
        // error.
        const double found = result.zone->radius / 0.95;
        EXPECT_NEAR(found, c.r, 0.02 * c.r) << c.w;
        EXPECT_NEAR(result.zone->cx, c.cx, 0.02 * c.r) << c.w;
        EXPECT_NEAR(result.zone->cy, c.cy, 0.02 * c.r) << c.w;
        // Every pixel whose centre lies outside the zone must keep its own bytes, including the
        // dark spot in the surround.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                if (std::hypot(x + 0.5 - result.zone->cx, y + 0.5 - result.zone->cy) > result.zone->radius) {
                    ASSERT_FALSE(IsMarked(frame.view(), x, y)) << "mark outside the zone at " << x << "," << y;
                }
            }
        EXPECT_GE(result.counted, 2) << "the two spots inside the disc";
    }
}

TEST(Zone, AutoWithoutADarkSurroundFallsBackToTheWholePicture) {
    // Neither picture has a dark surround: a spotted field and a flat mid-gray. Auto must then
    // report the zone as not found and work on the whole picture.
    for (const Bitmap& picture : {testpictures::SpottedField(200, 150, 3), testpictures::Uniform(64, 64, 128, 128, 128)}) {
        Bitmap frame = Copy(picture), plain = Copy(picture);
        InspectionSettings settings;
        settings.zone.mode = ZoneMode::Auto;
        const InspectionResult result = InspectFrame(frame.view(), 251, 2, settings);
        EXPECT_FALSE(result.zone);
        EXPECT_TRUE(result.zoneNotFound);
        DetectBlemishes(plain.view(), 251, 2);
        // The frame must match DetectBlemishes on the whole picture byte for byte.
        EXPECT_EQ(0, std::memcmp(frame.view().data, plain.view().data, std::size_t(picture.width()) * picture.height() * 4));
    }
}

TEST(Zone, RowSpansHoldExactlyThePixelCentresInsideTheCircle) {
    // Circles inside the picture, at fractional centres, at the corner, far larger than the rows,
    // and one of radius 0.4. No pixel centre lies within 0.4 of (5, 5), since the nearest is 0.71
    // away, so every span of that circle must be empty.
    for (const ZoneCircle circle : {ZoneCircle{10, 10, 5}, ZoneCircle{10.3, 7.9, 6.25}, ZoneCircle{0, 0, 3},
                                    ZoneCircle{30, 5, 50}, ZoneCircle{5, 5, 0.4}}) {
        // Rows above and below the 20 columns' circles are included, where the span must hold no
        // column.
        for (int y = -2; y < 25; ++y) {
            const RowSpan span = CircleRowSpan(circle, y, 20);
            for (int x = 0; x < 20; ++x) {
                const double dx = x + 0.5 - circle.cx, dy = y + 0.5 - circle.cy;
                // Squared distances are compared, so the check does not depend on the rounding of
                // a square root.
                const bool inside = dx * dx + dy * dy <= circle.radius * circle.radius;
                EXPECT_EQ(inside, x >= span.begin && x < span.end) << x << "," << y << " r=" << circle.radius;
            }
        }
    }
}

// ---------------------------------------------------------------------------------
// The picture's levels.

TEST(Levels, MeanClippedAndShadingOfTheWholePicture) {
    // 100 x 80: half the shorter side is 40, so the border band is 4 pixels wide and the
    // centre disc has a radius of 4 around (50, 40).
    Bitmap b = testpictures::Uniform(100, 80, 200, 200, 200);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (x < 4 || y < 4 || x >= 96 || y >= 76) std::memset(b.view().pixel(x, y), 100, 3);
    // One white pixel and one black pixel: 2 clipped pixels out of 8000, or 0.025 %. Both lie
    // outside the border band and the centre disc.
    std::memset(b.view().pixel(10, 10), 255, 3);
    std::memset(b.view().pixel(11, 10), 0, 3);
    const InspectionResult r = InspectFrame(b.view(), 251, 100, InspectionSettings{});
    // 8000 - 6624 = 1376 pixels in the band.
    const double band = 100.0 * 80 - 92.0 * 72;
    // (1376 × 100 + 6622 × 200 + 255 + 0) / 8000 = 182.781875.
    EXPECT_NEAR(r.level.mean, (band * 100 + (92.0 * 72 - 2) * 200 + 255) / 8000, 1e-9);
    EXPECT_NEAR(r.level.clippedPercent, 100.0 * 2 / 8000, 1e-9);
    ASSERT_TRUE(r.level.shadingPercent);
    // The border band at 100 against the centre disc at 200 gives 100 × 100 / 200 = 50 %.
    EXPECT_NEAR(*r.level.shadingPercent, 50.0, 1e-9);
}

// Rows of every length, many levels at 0 or 255, and zone edges anywhere within a vector
// of pixels: the mean and the clipped share against a plain count over the zone's pixels.
TEST(Levels, MeanAndClippedShareMatchAPlainCount) {
    std::mt19937 rng(5);
    for (const auto& [w, h] : {std::pair{517, 61}, std::pair{33, 47}, std::pair{64, 9}, std::pair{2, 7}}) {
        Bitmap b = testpictures::Uniform(w, h, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int pick = int(rng() % 8);
                // One pixel in eight is set to 0 and one in eight to 255, so clipped pixels are
                // common; the rest are random levels.
                const int level = pick == 0 ? 0 : pick == 1 ? 255 : int(rng() % 256);
                std::memset(b.view().pixel(x, y), level, 3);
            }
        ZoneSettings circle;
        circle.mode = ZoneMode::Circle, circle.centreX = 0.37, circle.centreY = 0.6, circle.radius = 0.9;
        for (const ZoneSettings& zone : {ZoneSettings{}, circle}) {
            const bool inCircle = zone.mode == ZoneMode::Circle;
            // The circle is computed even with the zone off, but it is used only when the zone is
            // a circle.
            const ZoneCircle c = CircleOfSettings(circle, w, h);
            double sum = 0, count = 0, clipped = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (inCircle && std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy) > c.radius) continue;
                    const int level = b.view().pixel(x, y)[0];
                    sum += level, count += 1, clipped += level == 0 || level == 255;
                }
            Bitmap frame = Copy(b);
            InspectionSettings settings;
            settings.zone = zone;
            // A threshold of 1000 lies beyond any difference of 8-bit levels, so no pixel is
            // flagged or painted and the levels are measured on the picture as made.
            const InspectionResult r = InspectFrame(frame.view(), 251, 1000, settings);
            const std::string what = std::to_string(w) + " x " + std::to_string(h) + (inCircle ? ", circle" : "");
            ASSERT_GT(count, 0) << what;
            EXPECT_NEAR(r.level.mean, sum / count, 1e-9) << what;
            EXPECT_NEAR(r.level.clippedPercent, 100.0 * clipped / count, 1e-9) << what;
        }
    }
}

TEST(Levels, ZoneLevelsLeaveTheSurroundOut) {
    Bitmap b = LensOnLightBox(400, 300, 200, 150, 120);
    InspectionSettings settings;
    // With the zone limited to the bright disc, the surround at 25 is left out, which keeps the
    // mean above 170.
    settings.zone.mode = ZoneMode::Circle;  // the disc itself, well inside the bright part
    settings.zone.radius = 0.7;
    const InspectionResult r = InspectFrame(b.view(), 251, 2, settings);
    EXPECT_GT(r.level.mean, 170);
    ASSERT_TRUE(r.level.shadingPercent);
    // Ring at 0.9..1 of 105 px: 215 - 45 * (0.95 * 105 / 120)^2 ≈ 184 against 215.
    EXPECT_NEAR(*r.level.shadingPercent, 100.0 * 184 / 215, 2.0);
}

// ---------------------------------------------------------------------------------
// The verdict.

Blemish Made(long area, BlemishRegion region, bool counted = true) {
    // Only area, region and counted are set, the fields the verdict cases below vary.
    Blemish b;
    b.area = area, b.region = region, b.counted = counted;
    return b;
}

TEST(Verdict, Rules) {
    using R = BlemishRegion;
    struct Case {
        const char* what;
        bool zone;
        std::vector<Blemish> blemishes;
        InspectionCriteria criteria;
        double mean, clipped;
        Verdict verdict;
        std::vector<std::string> reasons;
    };
    InspectionCriteria defaults;
    InspectionCriteria lenient = defaults;
    // The defaults allow no blemish in the centre; lenient allows 1 in the centre and 3 in the
    // outer region, and areaLimit adds a largest area of 20 px.
    lenient.maxCentre = 1, lenient.maxOuter = 3;
    InspectionCriteria areaLimit = lenient;
    areaLimit.maxArea = 20;
    // The level limits are 30 and 235 with at most 1 % clipped, all inclusive. An invalid picture
    // lists only its level reasons, not blemish counts. A value is written with just enough digits
    // to read above its limit, so 240.26 shows as 240.3 but 235.04 keeps both decimals. Level
    // reasons come before clipping reasons.
    const std::vector<Case> cases = {
        {"clean", true, {}, defaults, 128, 0, Verdict::Pass, {}},
        {"one in the centre", true, {Made(3, R::Centre)}, defaults, 128, 0, Verdict::Fail,
         {"1 blemish in the centre, at most 0 allowed"}},
        {"within the limits", true, {Made(3, R::Centre), Made(2, R::Outer), Made(2, R::Outer), Made(1, R::Outer)},
         lenient, 128, 0, Verdict::Pass, {}},
        {"too many in both", true,
         {Made(3, R::Centre), Made(3, R::Centre), Made(2, R::Outer), Made(2, R::Outer), Made(2, R::Outer),
          Made(1, R::Outer)},
         lenient, 128, 0, Verdict::Fail,
         {"2 blemishes in the centre, at most 1 allowed", "4 blemishes in the outer region, at most 3 allowed"}},
        {"uncounted ones are listed, not judged", true, {Made(1, R::Centre, false)}, defaults, 128, 0, Verdict::Pass, {}},
        {"too large", true, {Made(41, R::Outer), Made(5, R::Centre)}, areaLimit, 128, 0, Verdict::Fail,
         {"largest blemish 41 px, at most 20 px allowed"}},
        {"without a zone the stricter limit holds", false, {Made(2, R::Picture), Made(2, R::Picture)}, lenient, 128, 0,
         Verdict::Fail, {"2 blemishes, at most 1 allowed"}},
        {"over-exposed never passes", true, {}, defaults, 240.26, 0, Verdict::Invalid,
         {"mean gray level 240.3 above 235"}},
        {"too dark", true, {Made(3, R::Centre)}, defaults, 12, 0, Verdict::Invalid, {"mean gray level 12 below 30"}},
        {"clipped", false, {}, defaults, 128, 2.5, Verdict::Invalid, {"2.5 % of the pixels clipped, at most 1 % allowed"}},
        {"exactly at the limits passes", true, {}, defaults, 235, 1, Verdict::Pass, {}},
        {"just above reads above", true, {}, defaults, 235.04, 1.001, Verdict::Invalid,
         {"mean gray level 235.04 above 235", "1.001 % of the pixels clipped, at most 1 % allowed"}},
    };
    for (const Case& c : cases) {
        InspectionResult r;
        // Whether a zone is present decides which limits apply. Without one, the two blemishes are
        // judged against the smaller of the two limits, 1.
        if (c.zone) r.zone = ZoneCircle{50, 50, 40};
        r.blemishes = c.blemishes;
        r.level.mean = c.mean;
        r.level.clippedPercent = c.clipped;
        Judge(r, c.criteria);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        EXPECT_EQ(r.reasons, c.reasons) << c.what;
    }
}

TEST(Verdict, ACameraSettingDriftMakesThePictureInvalid) {
    InspectionResult r;
    r.level.mean = 128;
    // Any reason passed in from outside makes the picture invalid, even with good levels and no
    // blemishes, and it becomes the only reason listed.
    Judge(r, InspectionCriteria{}, {"camera settings changed"});
    EXPECT_EQ(r.verdict, Verdict::Invalid);
    EXPECT_EQ(r.reasons, std::vector<std::string>{"camera settings changed"});
}

TEST(Verdict, AnOverExposedPictureIsInvalidEndToEnd) {
    Bitmap white = testpictures::SpottedField(120, 90, 4);
    // The left half of the 120 × 90 picture becomes white, 50 % clipped, far above the 1 %
    // allowed. Since clipping reasons come after any level reason, the last one must mention
    // clipping.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 60; ++x) std::memset(white.view().pixel(x, y), 255, 3);
    const InspectionResult r = InspectFrame(white.view(), 251, 2, InspectionSettings{});
    EXPECT_EQ(r.verdict, Verdict::Invalid);
    ASSERT_FALSE(r.reasons.empty());
    EXPECT_NE(r.reasons.back().find("clipped"), std::string::npos);
}

TEST(Settings, CheckRefusesWhatCannotBeUsed) {
    auto problem = [](auto change) {
        InspectionSettings s;
        change(s);
        // An empty string means the settings can be used; each lambda below changes a single field
        // from the defaults.
        return std::string(CheckInspectionSettings(s));
    };
    EXPECT_EQ(problem([](InspectionSettings&) {}), "");
    EXPECT_NE(problem([](InspectionSettings& s) { s.zone.radius = 0; }), "");
    // A NaN radius must be refused as well; every comparison with NaN is false, so it cannot be
    // caught by range checks that only look for values out of range.
    EXPECT_NE(problem([](InspectionSettings& s) { s.zone.radius = std::nan(""); }), "");
    EXPECT_NE(problem([](InspectionSettings& s) { s.zone.margin = 1; }), "");
    EXPECT_NE(problem([](InspectionSettings& s) { s.centreFraction = 1.5; }), "");
    EXPECT_NE(problem([](InspectionSettings& s) { s.criteria.minArea = 0; }), "");
    // A lowest level above the highest leaves no mean that could pass.
    EXPECT_NE(problem([](InspectionSettings& s) { s.criteria.levelMin = 200, s.criteria.levelMax = 100; }), "");
    EXPECT_NE(problem([](InspectionSettings& s) { s.criteria.maxClippedPercent = -1; }), "");
    EXPECT_NE(problem([](InspectionSettings& s) { s.criteria.maxArea = 0; }), "");
}

}  // namespace
