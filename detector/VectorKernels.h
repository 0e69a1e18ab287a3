#pragma once
// The hot loops of the gray conversion and the blur, eight or more pixels at a time.
//
// They give exactly the bytes of ExactArithmetic.h, by a shortcut that never changes a
// result. A result byte is a real-valued sum rounded to the nearest whole number. The
// literal 32-bit float computation lands within 4e-4 of that real sum (at most a few
// dozen roundings of half a unit in the last place each, on values no larger than
// 255.0001), and so does the quicker computation here, which works on the levels
// 0..255 directly, lets the compiler fuse multiply-adds, and skips the divisions by
// 255. Both therefore round the same way unless the sum lies within 1e-3 of a halfway
// point x.5; there the pixel is recomputed literally.
//
// Two cases are closer, so their margins are smaller:
// - whole-number blur amounts: every term is w(k) * P(i). The literal sum stays below 1
//   (its additions and the roundings of w(k) * P(i) come to at most 3.1e-4 once scaled
//   by 255, and the scaling itself rounds by 7.6e-6); the quick one stays below 256 (19
//   roundings of 7.6e-6 for the sums, 1.5e-4, and without fused multiply-adds 19 of
//   9.5e-7 for the products, 1.8e-5). Together at most 4.9e-4, so the margin is 5e-4
//   and about one pixel in a thousand is recomputed;
// - the gray level, three terms: 2e-4; the tests check every colour there is.

#include <cstdint>

#include "BlurKernel.h"

namespace vistrel {

// Gray levels of one row of frame pixels (4 bytes each).
void GrayRow(const std::uint8_t* pixels, int width, std::uint8_t* gray);
// The same, also written as levels (whole numbers 0..255 as floats) for the blur. With
// `ahead` set, the width * 4 bytes there are asked for on the way, a cache line every
// few pixels: the next row, wanted soon. A burst of requests for a whole row at once
// would hold the processor up until enough of its lines have arrived.
void GrayRowWithLevels(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels,
                       const std::uint8_t* ahead = nullptr);

// One row of a blur pass over levels (whole numbers 0..255 as floats): lo[t] and hi[t]
// point at P(i) and P(i + 1) of pixel 0 for tap t. Results as levels (pass 1) or bytes.
void BlurRowToLevels(const BlurPlan& plan, const float* const* lo, const float* const* hi,
                     int width, float* out);
void BlurRowToBytes(const BlurPlan& plan, const float* const* lo, const float* const* hi,
                    int width, std::uint8_t* out);

// Pass 2 of a plan with whole-number offsets (plan.wholeOffsets), for kBlurGroup output
// rows spaced a apart: rows[r] (r < kBlurGroupRows) points at the level row
// y + (r - 8) * a, outs[j] receives output row y + j * a.
inline constexpr int kBlurGroup = 4;
inline constexpr int kBlurGroupRows = kBlurTapCount + kBlurGroup - 1;
void BlurRowGroupToBytes(const BlurPlan& plan, const float* const* rows, int width, std::uint8_t* const* outs);

// The same two kernels of pass 2 reading byte rows (pass 1's results kept as the bytes
// they are rounded to).
void BlurByteRowToBytes(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        int width, std::uint8_t* out);
void BlurByteRowGroupToBytes(const BlurPlan& plan, const std::uint8_t* const* rows, int width,
                             std::uint8_t* const* outs);

// The marked columns of a row, 64 to a word: bit i of masks[b] is set where the column
// sums columns[x - 1] + columns[x] + columns[x + 1] around x = 64b + i (the flags of the
// 3x3 block around pixel x) come to 5 or more, for every x in 0 .. width - 1 rounded up to
// whole words. columns[-1] and the 64 bytes from columns[width] on must be readable; bits
// of columns outside 1 .. width - 2 mean nothing.
inline constexpr int kMaskColumns = 64;
void MarkedColumnMasks(const std::uint8_t* columns, int width, std::uint64_t* masks);

}  // namespace vistrel
