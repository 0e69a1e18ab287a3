// Every set of vector kernels that this processor can run, not only the one the program
// picks, against the literal arithmetic: the sets differ in their lanes, their masks and
// how they pack bytes, and a machine with AVX-512 would otherwise never run the others.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "BlurKernel.h"
#include "ExactArithmetic.h"
#include "KernelSets.h"
#include "VectorKernelSet.h"
#include "VectorKernels.h"

namespace {

using vistrel::BlurPlan;
using vistrel::kBlurTapCount;
using vistrel::VectorKernelSet;

using vistrel::kernel_sets::kSets;
using vistrel::kernel_sets::Taps;

class KernelSet : public vistrel::kernel_sets::KernelSetFixture {};

// All 2^24 colours: no halfway case of the gray formula can hide.
TEST_P(KernelSet, GrayLevelsOfEveryColourMatchTheFormula) {
    const int width = 1 << 16;
    std::vector<std::uint8_t> row(std::size_t(width) * 4), gray(width), gray2(width);
    std::vector<float> levels(width);
    long mismatches = 0;
    for (int red = 0; red < 256; ++red) {
        for (int i = 0; i < width; ++i) {
            row[4 * i + vistrel::kBlue] = std::uint8_t(i & 0xFF);
            row[4 * i + vistrel::kGreen] = std::uint8_t(i >> 8);
            row[4 * i + vistrel::kRed] = std::uint8_t(red);
            row[4 * i + vistrel::kAlpha] = 255;
        }
        kernels().grayRow(row.data(), width, gray.data());
        kernels().grayRowWithLevels(row.data(), width, gray2.data(), levels.data(), nullptr);
        for (int i = 0; i < width; ++i) {
            const int expected = vistrel::ExactGrayLevel(std::uint8_t(red), std::uint8_t(i >> 8), std::uint8_t(i & 0xFF));
            const bool wrong = gray[i] != expected || gray2[i] != expected || levels[i] != float(expected);
            if (wrong && ++mismatches < 5) ADD_FAILURE() << "r=" << red << " g=" << (i >> 8) << " b=" << (i & 0xFF);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Rows of noise with their borders, as levels and as bytes, and the tap pointers of a plan
// into them.
struct NoiseRows {
    int width;
    int reachBefore, reachAfter;
    std::vector<std::vector<float>> levels;
    std::vector<std::vector<std::uint8_t>> bytes;

    NoiseRows(int width, int count, const BlurPlan& plan, std::uint32_t seed)
        : width(width), reachBefore(plan.reachBefore), reachAfter(plan.reachAfter) {
        std::mt19937 rng(seed);
        for (int r = 0; r < count; ++r) {
            std::vector<std::uint8_t> row(std::size_t(reachBefore + width + reachAfter));
            for (auto& b : row) b = std::uint8_t(rng());
            levels.emplace_back(row.begin(), row.end());
            bytes.push_back(std::move(row));
        }
    }
};

// Whole-number amounts of 3 and more are summed in spaced groups of vectors, their own
// code for each amount: every one of them is here, with widths below, at and beyond
// one group's reach (121 pixels for 3 with sixteen lanes).
const float kAmounts[] = {0.01f, 0.77f, 1.0f, 2.0f, 3.0f, 3.14159f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
const int kWidths[] = {1, 7, 33, 121, 517, 1500};

// The row kernels of both passes: levels in, levels or bytes out, and bytes in.
TEST_P(KernelSet, BlurRowsMatchTheLiteralArithmetic) {
    for (float amount : kAmounts) {
        const BlurPlan plan = vistrel::MakeBlurPlan(amount);
        for (int width : kWidths) {
            const NoiseRows rows(width, width < 100 ? 40 : 120, plan, std::uint32_t(width * 31 + amount * 100));
            std::vector<float> toLevels(width);
            std::vector<std::uint8_t> toBytes(width), fromBytes(width);
            long mismatches = 0;
            for (std::size_t r = 0; r < rows.levels.size(); ++r) {
                const float* lo[kBlurTapCount];
                const float* hi[kBlurTapCount];
                Taps(plan, rows.levels[r].data() + plan.reachBefore, lo, hi);
                const std::uint8_t* blo[kBlurTapCount];
                const std::uint8_t* bhi[kBlurTapCount];
                Taps(plan, rows.bytes[r].data() + plan.reachBefore, blo, bhi);
                kernels().blurRowToLevels(plan, lo, hi, width, toLevels.data());
                kernels().blurRowToBytes(plan, lo, hi, width, toBytes.data());
                kernels().blurByteRowToBytes(plan, blo, bhi, width, fromBytes.data());
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t expected = vistrel::ExactBlurByte(plan, lo, hi, x);
                    const bool wrong = toLevels[x] != float(expected) || toBytes[x] != expected || fromBytes[x] != expected;
                    if (wrong && ++mismatches < 5)
                        ADD_FAILURE() << "amount " << amount << " width " << width << " row " << r << " x " << x;
                }
            }
            EXPECT_EQ(mismatches, 0) << "amount " << amount << " width " << width;
        }
    }
}

// The group kernels of the second pass (whole-number amounts): kBlurGroup output rows at
// once, each from its own 19 rows of the group's.
TEST_P(KernelSet, BlurRowGroupsMatchTheLiteralArithmetic) {
    for (float amount : {1.0f, 3.0f, 10.0f}) {
        const BlurPlan plan = vistrel::MakeBlurPlan(amount);
        for (int width : kWidths) {
            const NoiseRows rows(width, vistrel::kBlurGroupRows * 6, plan, std::uint32_t(width + amount));
            long mismatches = 0;
            for (int group = 0; group < 6; ++group) {
                const float* levelRows[vistrel::kBlurGroupRows];
                const std::uint8_t* byteRows[vistrel::kBlurGroupRows];
                for (int r = 0; r < vistrel::kBlurGroupRows; ++r) {
                    levelRows[r] = rows.levels[std::size_t(group * vistrel::kBlurGroupRows + r)].data();
                    byteRows[r] = rows.bytes[std::size_t(group * vistrel::kBlurGroupRows + r)].data();
                }
                std::vector<std::vector<std::uint8_t>> fromLevels(vistrel::kBlurGroup, std::vector<std::uint8_t>(width));
                std::vector<std::vector<std::uint8_t>> fromBytes = fromLevels;
                std::uint8_t* levelOuts[vistrel::kBlurGroup];
                std::uint8_t* byteOuts[vistrel::kBlurGroup];
                for (int j = 0; j < vistrel::kBlurGroup; ++j) {
                    levelOuts[j] = fromLevels[std::size_t(j)].data();
                    byteOuts[j] = fromBytes[std::size_t(j)].data();
                }
                kernels().blurRowGroupToBytes(plan, levelRows, width, levelOuts);
                kernels().blurByteRowGroupToBytes(plan, byteRows, width, byteOuts);
                for (int j = 0; j < vistrel::kBlurGroup; ++j) {
                    // Output j reads the group's rows j .. j + 18, one per tap.
                    for (int x = 0; x < width; ++x) {
                        const std::uint8_t expected = vistrel::ExactBlurByte(plan, levelRows + j, levelRows + j, x);
                        const bool wrong = levelOuts[j][x] != expected || byteOuts[j][x] != expected;
                        if (wrong && ++mismatches < 5)
                            ADD_FAILURE() << "amount " << amount << " width " << width << " output " << j << " x " << x;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0) << "amount " << amount << " width " << width;
        }
    }
}

// The marked columns as bits, a bit per column of the row, for widths on and off whole
// words: column sums of 0..3 as the detector makes them, few and many.
TEST_P(KernelSet, MarkedColumnMasksHoldBlocksOfFiveFlagsOrMore) {
    std::mt19937 rng(5);
    for (int width : {1, 2, 3, 63, 64, 65, 130, 1920}) {
        for (int round = 0; round < 20; ++round) {
            // The sums with a byte before them and a mask word after them.
            std::vector<std::uint8_t> buffer(std::size_t(1 + width + vistrel::kMaskColumns));
            for (auto& b : buffer) b = std::uint8_t(round < 10 ? rng() % 4 : (rng() % 3 == 0 ? 1 + rng() % 3 : 0));
            const std::uint8_t* columns = buffer.data() + 1;
            std::vector<std::uint64_t> masks(std::size_t((width + vistrel::kMaskColumns - 1) / vistrel::kMaskColumns));
            kernels().markedColumnMasks(columns, width, masks.data());
            for (int x = 0; x < width; ++x) {
                const bool expected = columns[x - 1] + columns[x] + columns[x + 1] >= 5;
                const bool got = (masks[std::size_t(x / 64)] >> (x % 64)) & 1;
                ASSERT_EQ(got, expected) << "width " << width << " round " << round << " x " << x;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, KernelSet, testing::ValuesIn(kSets),
                         vistrel::kernel_sets::NameOf);

}  // namespace
