// The literal recomputation of the blur kernels' doubtful pixels, in every set of vector
// kernels this processor can run, on rows made to have far more of them than noise has;
// and the level sums of a span in every vector width.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "BlurKernel.h"
#include "ExactArithmetic.h"
#include "KernelSets.h"
#include "VectorKernelSet.h"
#include "VectorKernels.h"
#include "ZoneGeometry.h"

namespace {

using vistrel::BlurPlan;
using vistrel::kBlurTapCount;
using vistrel::VectorKernelSet;

using vistrel::kernel_sets::kSets;
using vistrel::kernel_sets::Taps;

class LiteralRecomputation : public vistrel::kernel_sets::KernelSetFixture {};

// A pattern of levels repeating every 7 pixels along a row, with a pixel x among
// shift .. shift + phases - 1 whose literal result differs from its sum rounded in double
// precision: a quick sum there, close to the real one, rounds the other way, so every 7th
// pixel of the row comes out wrong unless it is recomputed literally. Found by trying
// random patterns (7 is prime, so whatever the amount the taps fall on all its levels);
// empty when none was found. Whole-number amounts only.
std::vector<int> HalfwayPattern(const BlurPlan& plan, int shift, int phases) {
    std::mt19937 rng(3);
    std::vector<float> row(std::size_t(plan.reachBefore + shift + phases + plan.reachAfter));
    for (int attempt = 0; attempt < 200000; ++attempt) {
        std::vector<int> pattern(7);
        for (int& level : pattern) level = int(rng() % 256);
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = float(pattern[std::size_t((int(i) - plan.reachBefore + 700) % 7)]);
        const float* lo[kBlurTapCount];
        const float* hi[kBlurTapCount];
        Taps(plan, row.data() + plan.reachBefore, lo, hi);
        for (int x = shift; x < shift + phases; ++x) {
            double sum = 0;
            for (int t = 0; t < kBlurTapCount; ++t) sum += double(plan.taps[t].weight) * lo[t][x];
            if (vistrel::ExactBlurByte(plan, lo, hi, x) != std::nearbyint(sum)) return pattern;
        }
    }
    return {};
}

// Rows where a seventh of all pixels must be recomputed literally, far more than a row's
// batch of them: whatever is recomputed in between must still be written. Amounts 4 and
// 10 take the spaced first pass, 1 the plain one.
TEST_P(LiteralRecomputation, RowsOfManyHalfwayPixelsMatchTheLiteralArithmetic) {
    const int width = 1500;
    for (float amount : {1.0f, 4.0f, 10.0f}) {
        const BlurPlan plan = vistrel::MakeBlurPlan(amount);
        const std::vector<int> pattern = HalfwayPattern(plan, 0, 7);
        ASSERT_FALSE(pattern.empty()) << "amount " << amount;
        // Pixel p (p = -reachBefore ..) is at pattern[p mod 7].
        std::vector<std::uint8_t> bytes(std::size_t(plan.reachBefore + width + plan.reachAfter));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(pattern[std::size_t((int(i) - plan.reachBefore + 700) % 7)]);
        const std::vector<float> levels(bytes.begin(), bytes.end());
        const float* lo[kBlurTapCount];
        const float* hi[kBlurTapCount];
        Taps(plan, levels.data() + plan.reachBefore, lo, hi);
        const std::uint8_t* blo[kBlurTapCount];
        const std::uint8_t* bhi[kBlurTapCount];
        Taps(plan, bytes.data() + plan.reachBefore, blo, bhi);
        std::vector<float> toLevels(width);
        std::vector<std::uint8_t> toBytes(width), fromBytes(width);
        kernels().blurRowToLevels(plan, lo, hi, width, toLevels.data());
        kernels().blurRowToBytes(plan, lo, hi, width, toBytes.data());
        kernels().blurByteRowToBytes(plan, blo, bhi, width, fromBytes.data());
        long mismatches = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t expected = vistrel::ExactBlurByte(plan, lo, hi, x);
            if ((toLevels[x] != float(expected) || toBytes[x] != expected || fromBytes[x] != expected) && ++mismatches < 5)
                ADD_FAILURE() << "amount " << amount << " x " << x;
        }
        EXPECT_EQ(mismatches, 0) << "amount " << amount;
    }

    // The group kernels, on rows whose levels follow such a pattern down the group.
    // Output j's taps are the group's rows j .. j + 18: the pixels 8 + j of a row at
    // amount 1.
    const BlurPlan plan = vistrel::MakeBlurPlan(1.0f);
    const std::vector<int> pattern = HalfwayPattern(plan, 8, vistrel::kBlurGroup);
    ASSERT_FALSE(pattern.empty());
    std::vector<std::vector<float>> levelRows;
    std::vector<std::vector<std::uint8_t>> byteRows;
    for (int r = 0; r < vistrel::kBlurGroupRows; ++r) {
        levelRows.emplace_back(width, float(pattern[std::size_t(r % 7)]));
        byteRows.emplace_back(width, std::uint8_t(pattern[std::size_t(r % 7)]));
    }
    const float* levelRow[vistrel::kBlurGroupRows];
    const std::uint8_t* byteRow[vistrel::kBlurGroupRows];
    for (int r = 0; r < vistrel::kBlurGroupRows; ++r) levelRow[r] = levelRows[r].data(), byteRow[r] = byteRows[r].data();
    std::vector<std::vector<std::uint8_t>> fromLevels(vistrel::kBlurGroup, std::vector<std::uint8_t>(width));
    std::vector<std::vector<std::uint8_t>> fromBytes = fromLevels;
    std::uint8_t* levelOuts[vistrel::kBlurGroup];
    std::uint8_t* byteOuts[vistrel::kBlurGroup];
    for (int j = 0; j < vistrel::kBlurGroup; ++j) levelOuts[j] = fromLevels[j].data(), byteOuts[j] = fromBytes[j].data();
    kernels().blurRowGroupToBytes(plan, levelRow, width, levelOuts);
    kernels().blurByteRowGroupToBytes(plan, byteRow, width, byteOuts);
    long mismatches = 0;
    for (int j = 0; j < vistrel::kBlurGroup; ++j)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t expected = vistrel::ExactBlurByte(plan, levelRow + j, levelRow + j, x);
            if ((levelOuts[j][x] != expected || byteOuts[j][x] != expected) && ++mismatches < 5)
                ADD_FAILURE() << "group output " << j << " x " << x;
        }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(EverySet, LiteralRecomputation, testing::ValuesIn(kSets),
                         vistrel::kernel_sets::NameOf);

// Each vector width this processor has, on spans starting and ending anywhere within
// a vector, of rows full of 0, 1, 254 and 255 (the neighbours of the clipped levels).
TEST(SpanSums, EveryVectorWidthMatchesAPlainCount) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> row(300);
    for (auto& level : row) {
        const int pick = int(rng() % 6);
        level = std::uint8_t(pick < 4 ? std::array{0, 1, 254, 255}[pick] : int(rng() % 256));
    }
    for (int bits : {512, 256, 128}) {
        if (!vistrel::SpanSumsRunHere(bits)) continue;
        for (int begin : {0, 1, 15, 31, 63, 64, 100})
            for (int end : {begin, begin + 1, begin + 63, begin + 64, begin + 65, 300}) {
                std::uint32_t sum = 0, clipped = 0;
                for (int x = begin; x < end; ++x) sum += row[x], clipped += row[x] == 0 || row[x] == 255;
                const vistrel::SpanSums s = vistrel::SumSpanWith(bits, row.data(), begin, end);
                EXPECT_EQ(s.sum, sum) << bits << " bits, " << begin << ".." << end;
                EXPECT_EQ(s.clipped, clipped) << bits << " bits, " << begin << ".." << end;
            }
    }
}

}  // namespace
