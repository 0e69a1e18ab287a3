// The bodies of the vector kernels, compiled once for each instruction set (which code
// belongs here: see the rule at the kernel dispatch, VectorKernels.cpp). The file that
// includes this one defines
//   VISTREL_KERNEL_SET        4 (x86-64-v4, AVX-512), 3 (x86-64-v3, AVX2 and FMA) or 0
//   VISTREL_KERNEL_TARGET     the target the functions are compiled for (none: baseline)
//   VISTREL_KERNEL_NAMESPACE  the namespace of that set's functions
//   VISTREL_KERNEL_LANES, VISTREL_KERNEL_ROW_VECTORS, VISTREL_KERNEL_GROUP_VECTORS
//                             lanes of a vector, and how many vectors are summed at once
//                             by the row kernels and by the group kernels (which keep
//                             kBlurGroup times as many sums in registers)
// Each set lives in its own namespace, so no function of one set is ever linked in place
// of another's. GCC does not define the instruction sets' macros (__AVX512F__, ...)
// under a target pragma in C++, hence VISTREL_KERNEL_SET.
//
// No include guard: each set's source file includes it once.

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Bitmap.h"
#include "BlurKernel.h"
#include "ExactArithmetic.h"
#include "VectorKernelSet.h"
#include "VectorKernels.h"

// Only what follows is compiled for the set's target; the headers above are not, so no
// copy of a library function built for a wider set can be linked in for everyone.
#define VISTREL_STRINGIZE(text) #text
#define VISTREL_TARGET_PRAGMA(isa) _Pragma(VISTREL_STRINGIZE(GCC target(isa)))
#pragma GCC push_options
#ifdef VISTREL_KERNEL_TARGET
VISTREL_TARGET_PRAGMA(VISTREL_KERNEL_TARGET)
#endif

namespace vistrel::VISTREL_KERNEL_NAMESPACE {

namespace {

// Everything below is inlined into the per-instruction-set kernels at the end, so that
// it is compiled for the registers of each.
#define VISTREL_INLINE inline __attribute__((always_inline))
#define VISTREL_LAMBDA_INLINE __attribute__((always_inline))

// How close to a halfway point a quick result may come before the pixel is recomputed
// literally (see VectorKernels.h for why these are safe).
constexpr float kHalfwayMargin = 1e-3f;
constexpr float kWholeOffsetsHalfwayMargin = 5e-4f;  // blur sums of w(k) * P(i) alone
constexpr float kGrayHalfwayMargin = 2e-4f;

// Vectors of N lanes through GCC's vector extensions: element-wise arithmetic that the
// compiler maps to whatever registers the function is compiled for.
template <int N>
struct Lanes {
    static constexpr int kCount = N;
    typedef float Float __attribute__((vector_size(4 * N)));
    typedef int Int __attribute__((vector_size(4 * N)));
    typedef unsigned UInt __attribute__((vector_size(4 * N)));
    typedef unsigned char Byte __attribute__((vector_size(N)));
    typedef unsigned char Byte4 __attribute__((vector_size(4 * N)));
};

template <typename V>
VISTREL_INLINE V Load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
VISTREL_INLINE void Store(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// N levels from N samples: floats as they are, bytes widened.
template <typename L>
VISTREL_INLINE typename L::Float LoadLevels(const float* p) {
    return Load<typename L::Float>(p);
}

// Written as a loop into whole-number lanes: GCC turns that into one widening load
// (vpmovzxbd), where converting a byte vector directly comes out one lane at a time.
template <typename L>
VISTREL_INLINE typename L::Float LoadLevels(const std::uint8_t* p) {
    typename L::Int whole;
#pragma GCC unroll 16
    for (int i = 0; i < L::kCount; ++i) whole[i] = p[i];
    return __builtin_convertvector(whole, typename L::Float);
}

// The sums below need no clamping to 0..255: every weight is positive and each set of
// weights adds up to 1 within a few units in the last place, so a sum of levels 0..255
// lies within 0 .. 255.001 and rounds to a level.
constexpr bool WeightsKeepLevelsInRange() {
    float blurSum = 0.0f;
    for (float w : kBlurWeights) {
        if (!(w > 0.0f)) return false;
        blurSum += w;
    }
    return blurSum < 1.000004f && 0.2126f + 0.7152f + 0.0722f < 1.000004f;
}
static_assert(WeightsKeepLevelsInRange());

// Bit i set where lane i of v is above limit, and whole numbers 0..255 held as floats
// as bytes: each instruction set has its own instructions for these two.
#if VISTREL_KERNEL_SET == 4
VISTREL_INLINE unsigned LanesAbove(Lanes<16>::Float v, float limit) {
    return _mm512_cmp_ps_mask(__m512(v), _mm512_set1_ps(limit), _CMP_GT_OQ);
}

VISTREL_INLINE Lanes<16>::Byte ToBytes(Lanes<16>::Float levels) {
    return __builtin_convertvector(__builtin_convertvector(levels, Lanes<16>::Int), Lanes<16>::Byte);  // vpmovdb
}
#else
#if VISTREL_KERNEL_SET == 3
VISTREL_INLINE unsigned LanesAbove(Lanes<8>::Float v, float limit) {
    return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(__m256(v), _mm256_set1_ps(limit), _CMP_GT_OQ)));
}
#else
VISTREL_INLINE unsigned LanesAbove(Lanes<8>::Float v, float limit) {
    typedef float Half __attribute__((vector_size(16)));
    const Half low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    const Half high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    const __m128 bound = _mm_set1_ps(limit);
    return unsigned(_mm_movemask_ps(_mm_cmpgt_ps(__m128(low), bound)) |
                    (_mm_movemask_ps(_mm_cmpgt_ps(__m128(high), bound)) << 4));
}
#endif

// The low byte of every 32-bit lane.
VISTREL_INLINE Lanes<8>::Byte ToBytes(Lanes<8>::Float levels) {
    const auto lanes = reinterpret_cast<Lanes<8>::Byte4>(__builtin_convertvector(levels, Lanes<8>::Int));
    return __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12, 16, 20, 24, 28);
}
#endif

// Nearest whole numbers (ties to even) of sums of levels; bit i of `doubtful` is set
// where lane i lies too close to a halfway point to trust the quick sum.
template <typename L>
VISTREL_INLINE typename L::Float RoundLevels(typename L::Float level, float margin, unsigned& doubtful) {
    constexpr float kRoundingBias = 12582912.0f;  // 1.5 * 2^23: x + bias - bias rounds x
    const typename L::Float whole = (level + kRoundingBias) - kRoundingBias;
    typename L::Float offset = level - whole;  // -0.5 .. 0.5
    offset = offset < 0.0f ? -offset : offset;
    doubtful = LanesAbove(offset, 0.5f - margin);
    return whole;
}

// The same as bytes.
template <typename L>
VISTREL_INLINE typename L::Byte RoundToBytes(typename L::Float level, float margin, unsigned& doubtful) {
#if VISTREL_KERNEL_SET == 4
    // AVX-512 has the distance to the nearest whole number in one instruction (vreduceps),
    // and the low byte of level + 1.5 * 2^23 is that whole number (the levels lie within
    // 0 .. 255.001), so no conversion to integers is needed.
    const __m512 sum = __m512(level);
    const __m512 offset = _mm512_abs_ps(_mm512_reduce_ps(sum, _MM_FROUND_TO_NEAREST_INT));
    doubtful = _mm512_cmp_ps_mask(offset, _mm512_set1_ps(0.5f - margin), _CMP_GT_OQ);
    const __m512i biased = _mm512_castps_si512(_mm512_add_ps(sum, _mm512_set1_ps(12582912.0f)));
    return typename L::Byte(_mm512_cvtepi32_epi8(biased));
#else
    return ToBytes(RoundLevels<L>(level, margin, doubtful));
#endif
}

// Calls fix(i) for every lane i set in `lanes`.
template <typename Fix>
VISTREL_INLINE void ForEachLane(unsigned lanes, Fix fix) {
    for (; lanes != 0; lanes &= lanes - 1) fix(std::countr_zero(lanes));
}

// Pixels whose quick sums came too close to a halfway point, kept to be recomputed
// literally a few at a time (ExactBlurBytes) rather than one by one as they are found;
// fix(x, byte) writes each result. A pixel's vector may be stored again after the pixel
// was added (overlapping vectors at a row's end), but then it is added again too: only
// the results written last, by the final Flush, must be right.
template <typename Sample, typename Fix>
class LiteralFixes {
public:
    LiteralFixes(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi, Fix fix)
        : plan_(plan), lo_(lo), hi_(hi), fix_(fix) {}

    VISTREL_INLINE void Add(int x) {
        if (count_ == kCapacity) Flush();
        xs_[count_++] = x;
    }

    void Flush() {
        std::uint8_t bytes[kCapacity];
        ExactBlurBytes(plan_, lo_, hi_, xs_, count_, bytes);
        for (int i = 0; i < count_; ++i) fix_(xs_[i], bytes[i]);
        count_ = 0;
    }

private:
    static constexpr int kCapacity = 64;
    const BlurPlan& plan_;
    const Sample* const* lo_;
    const Sample* const* hi_;
    Fix fix_;
    int xs_[kCapacity];
    int count_ = 0;
};

// Quick tap sums, in levels, of kVectors * N neighbouring pixels from x on. Each lane
// adds its 19 terms one after the other, so several independent vectors are summed at
// once to keep the floating-point units busy. kWholeOffsets: every tap's fraction is 0,
// the case of every whole-number blur amount.
template <typename L, int kVectors, bool kWholeOffsets, typename Sample>
VISTREL_INLINE void SumLevels(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi,
                              int x, typename L::Float* sums) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) sums[v] = F{};
    for (int t = 0; t < kBlurTapCount; ++t) {
        const BlurTap& tap = plan.taps[t];
        const float w = tap.weight;
        const Sample* a = lo[t] + x;
        if (kWholeOffsets || tap.fraction == 0.0f) {
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v) sums[v] += w * LoadLevels<L>(a + v * n);
        } else {
            const float f = tap.fraction;
            const float g = tap.oneMinusFraction;
            const Sample* b = hi[t] + x;
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                sums[v] += w * (g * LoadLevels<L>(a + v * n) + f * LoadLevels<L>(b + v * n));
        }
    }
}

// Pass 1 of a whole-number amount a no larger than a vector, on kGroup output vectors
// at x, x + s, x + 2s, ... with s = kSpread * a, the most whole steps of a that fit in a
// vector. Then the samples at x + m * a are tap m of output vector 0, tap m - kSpread of
// vector 1, and so on: each vector loaded feeds up to kGroup sums, where summing
// neighbouring vectors loads every sample vector for one tap each (and almost every such
// load straddles two cache lines). Vectors overlap where s is less than their lanes;
// the overlap is worked out twice, the same way. Each lane still adds its terms in the
// order k = -8..+10. `base` points at the first tap's sample of pixel 0. Returns where
// the row's rest begins.
template <typename L, int kA, typename StoreLevels, typename Fix>
VISTREL_INLINE int BlurSpacedVectorsOf(const BlurPlan& plan, const float* base, int width, StoreLevels store,
                                       Fix fix) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
    constexpr int kSpread = n / kA;
    constexpr int s = kSpread * kA;
    constexpr int kGroup = 8;
    constexpr int kLoads = kBlurTapCount + (kGroup - 1) * kSpread;
    constexpr unsigned kOwned = s >= 32 ? ~0u : (1u << s) - 1u;  // lanes no later vector works out again
    constexpr int kReach = (kGroup - 1) * s + n;                     // pixels a group writes
    auto group = [&](int x) VISTREL_LAMBDA_INLINE {
        const float* samples = base + x;
        F sums[kGroup] = {};
#pragma GCC unroll 128
        for (int m = 0; m < kLoads; ++m) {
            F v = Load<F>(samples + m * kA);
            // Into a register once: GCC would otherwise fold the load into every
            // multiply-add that uses it, loading the same vector up to kGroup times.
            __asm__("" : "+v"(v));
#pragma GCC unroll 8
            for (int j = 0; j < kGroup; ++j) {
                const int t = m - j * kSpread;
                if (t >= 0 && t < kBlurTapCount) sums[j] += plan.taps[t].weight * v;
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < kGroup; ++j) {
            const int at = x + j * s;
            const unsigned doubtful = store(at, sums[j], kWholeOffsetsHalfwayMargin) & (j + 1 < kGroup ? kOwned : ~0u);
            ForEachLane(doubtful, [&](int i) VISTREL_LAMBDA_INLINE { fix(at + i); });
        }
    };
    if (width < kReach) return 0;
    int x = 0;
    for (; x + kReach <= width; x += kGroup * s) group(x);
    // The rest as one more group that ends at the row's end, working out again some
    // pixels already done, rather than one vector or pixel at a time.
    if (x < width) group(width - kReach);
    return width;
}

// BlurSpacedVectorsOf for the amounts where it saves loads: a of 3 up to a vector's lanes.
// Returns 0, leaving the whole row to the plain loop, for the others.
template <typename L, typename StoreLevels, typename Fix>
VISTREL_INLINE int BlurSpacedVectors(const BlurPlan& plan, const float* base, int width, StoreLevels store, Fix fix) {
    const int a = plan.taps[1 - kFirstBlurTap].offset;
    switch (a) {
        case 3: return BlurSpacedVectorsOf<L, 3>(plan, base, width, store, fix);
        case 4: return BlurSpacedVectorsOf<L, 4>(plan, base, width, store, fix);
        case 5: return BlurSpacedVectorsOf<L, 5>(plan, base, width, store, fix);
        case 6: return BlurSpacedVectorsOf<L, 6>(plan, base, width, store, fix);
        case 7: return BlurSpacedVectorsOf<L, 7>(plan, base, width, store, fix);
        case 8: return BlurSpacedVectorsOf<L, 8>(plan, base, width, store, fix);
        case 9: if constexpr (L::kCount >= 9) return BlurSpacedVectorsOf<L, 9>(plan, base, width, store, fix); else return 0;
        case 10: if constexpr (L::kCount >= 10) return BlurSpacedVectorsOf<L, 10>(plan, base, width, store, fix); else return 0;
        default: return 0;
    }
}

// One row of a pass: store(x, sum, margin) rounds the sums of every N pixels, stores them
// and returns the lanes too close to a halfway point; fix(x, byte) for pixels that had
// to be recomputed and for the few left over at the end. kWide vectors are summed
// at once in the main loop.
template <typename L, int kWide, bool kWholeOffsets, typename Sample, typename StoreLevels, typename Fix>
VISTREL_INLINE void BlurRowWith(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi,
                                int width, StoreLevels store, Fix fix) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
    F sums[kWide];
    LiteralFixes literal(plan, lo, hi, fix);
    auto finish = [&](int x, F sum) VISTREL_LAMBDA_INLINE {
        const unsigned doubtful = store(x, sum, kWholeOffsets ? kWholeOffsetsHalfwayMargin : kHalfwayMargin);
        ForEachLane(doubtful, [&](int j) VISTREL_LAMBDA_INLINE { literal.Add(x + j); });
    };
    int x = 0;
    // Not in the baseline set, whose vectors are two registers each.
    if constexpr (kWholeOffsets && std::is_same_v<Sample, float> && VISTREL_KERNEL_SET != 0)
        x = BlurSpacedVectors<L>(plan, lo[0], width, store, [&](int at) VISTREL_LAMBDA_INLINE { literal.Add(at); });
    for (; x + kWide * n <= width; x += kWide * n) {
        SumLevels<L, kWide, kWholeOffsets>(plan, lo, hi, x, sums);
#pragma GCC unroll 8
        for (int v = 0; v < kWide; ++v) finish(x + v * n, sums[v]);
    }
    for (; x + n <= width; x += n) {
        SumLevels<L, 1, kWholeOffsets>(plan, lo, hi, x, sums);
        finish(x, sums[0]);
    }
    // The last few pixels as one more vector that ends at the row's end, working out
    // again some pixels already done (the same way), rather than literally one by one.
    if (x < width && width >= n) {
        SumLevels<L, 1, kWholeOffsets>(plan, lo, hi, width - n, sums);
        finish(width - n, sums[0]);
        x = width;
    }
    for (; x < width; ++x) literal.Add(x);
    literal.Flush();
}

template <typename L, int kWide, typename Sample, typename StoreLevels, typename Fix>
VISTREL_INLINE void BlurRow(const BlurPlan& plan, const Sample* const* lo, const Sample* const* hi,
                            int width, StoreLevels store, Fix fix) {
    if (plan.wholeOffsets)
        BlurRowWith<L, kWide, true>(plan, lo, hi, width, store, fix);
    else
        BlurRowWith<L, kWide, false>(plan, lo, hi, width, store, fix);
}

template <typename L, int kWide>
VISTREL_INLINE void BlurRowToLevelsWith(const BlurPlan& plan, const float* const* lo,
                                        const float* const* hi, int width, float* out) {
    BlurRow<L, kWide>(
        plan, lo, hi, width,
        [out](int x, typename L::Float sum, float margin) VISTREL_LAMBDA_INLINE {
            unsigned doubtful;
            Store(out + x, RoundLevels<L>(sum, margin, doubtful));
            return doubtful;
        },
        [out](int x, std::uint8_t byte) VISTREL_LAMBDA_INLINE { out[x] = float(byte); });
}

template <typename L, int kWide, typename Sample>
VISTREL_INLINE void BlurRowToBytesWith(const BlurPlan& plan, const Sample* const* lo,
                                       const Sample* const* hi, int width, std::uint8_t* out) {
    BlurRow<L, kWide>(
        plan, lo, hi, width,
        [out](int x, typename L::Float sum, float margin) VISTREL_LAMBDA_INLINE {
            unsigned doubtful;
            Store(out + x, RoundToBytes<L>(sum, margin, doubtful));
            return doubtful;
        },
        [out](int x, std::uint8_t byte) VISTREL_LAMBDA_INLINE { out[x] = byte; });
}

// kVectors * N columns from x on of a group of pass 2 (below); literal(j, x) has column
// x of output j recomputed literally.
template <typename L, int kVectors, typename Sample, typename Literal>
VISTREL_INLINE void BlurGroupColumns(const BlurPlan& plan, const Sample* const* rows, int x,
                                     std::uint8_t* const* outs, Literal literal) {
    using F = typename L::Float;
    constexpr int n = L::kCount;
    F sums[kBlurGroup][kVectors] = {};
#pragma GCC unroll 32
    for (int r = 0; r < kBlurGroupRows; ++r) {
        F samples[kVectors];
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) samples[v] = LoadLevels<L>(rows[r] + x + v * n);
#pragma GCC unroll 8
        for (int j = 0; j < kBlurGroup; ++j) {
            const int t = r - j;  // tap index of this row for output j
            if (t < 0 || t >= kBlurTapCount) continue;
            const float w = plan.taps[t].weight;
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v) sums[j][v] += w * samples[v];
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < kBlurGroup; ++j) {
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) {
            unsigned doubtful;
            Store(outs[j] + x + v * n, RoundToBytes<L>(sums[j][v], kWholeOffsetsHalfwayMargin, doubtful));
            ForEachLane(doubtful, [&](int i) VISTREL_LAMBDA_INLINE { literal(j, x + v * n + i); });
        }
    }
}

// Pass 2 for a whole-number amount a, on kBlurGroup output rows y, y + a, y + 2a, ... at
// once. Output row j reads the rows y + (j + k) * a, so the group reads kBlurGroupRows
// rows instead of 19 for each output, and every row it loads feeds up to kBlurGroup
// sums. For each output the terms still arrive in the order k = -8..+10.
// rows[r] is the row at y + (r - 8) * a; outs[j] receives output row j.
template <typename L, int kWide, typename Sample>
VISTREL_INLINE void BlurRowGroupToBytesWith(const BlurPlan& plan, const Sample* const* rows, int width,
                                            std::uint8_t* const* outs) {
    constexpr int n = L::kCount;
    // Output j's taps are the rows j .. j + 18.
    auto writer = [](std::uint8_t* out) {
        return [out](int x, std::uint8_t byte) VISTREL_LAMBDA_INLINE { out[x] = byte; };
    };
    auto fixes = [&]<std::size_t... j>(std::index_sequence<j...>) {
        return std::array{LiteralFixes(plan, rows + j, rows + j, writer(outs[j]))...};
    }(std::make_index_sequence<kBlurGroup>());
    auto literal = [&](int j, int x) VISTREL_LAMBDA_INLINE { fixes[std::size_t(j)].Add(x); };
    int x = 0;
    for (; x + kWide * n <= width; x += kWide * n) BlurGroupColumns<L, kWide>(plan, rows, x, outs, literal);
    for (; x + n <= width; x += n) BlurGroupColumns<L, 1>(plan, rows, x, outs, literal);
    // The last few columns as one more vector that ends at the row's end (see BlurRowWith).
    if (x < width && width >= n) {
        BlurGroupColumns<L, 1>(plan, rows, width - n, outs, literal);
        x = width;
    }
    for (; x < width; ++x)
        for (int j = 0; j < kBlurGroup; ++j) literal(j, x);
    for (auto& fix : fixes) fix.Flush();
}

// Gray levels of a row of frame pixels, as bytes and, with kLevels, also as levels
// (whole numbers as floats) for the blur.
template <typename L, bool kLevels>
VISTREL_INLINE void GrayRowInto(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels,
                                const std::uint8_t* ahead) {
    static_assert(std::endian::native == std::endian::little);  // blue in a word's low byte
    using F = typename L::Float;
    constexpr int n = L::kCount;
    int x = 0;
    for (; x + n <= width; x += n) {
        if (ahead && x % 16 == 0) __builtin_prefetch(ahead + x * kBytesPerPixel);  // a 64-byte line
        const auto words = Load<typename L::UInt>(pixels + x * kBytesPerPixel);
        const F red = __builtin_convertvector((words >> 16) & 0xFFu, F);
        const F green = __builtin_convertvector((words >> 8) & 0xFFu, F);
        const F blue = __builtin_convertvector(words & 0xFFu, F);
        unsigned doubtful;
        const F whole = RoundLevels<L>(0.2126f * red + 0.7152f * green + 0.0722f * blue, kGrayHalfwayMargin, doubtful);
        Store(gray + x, ToBytes(whole));
        if constexpr (kLevels) Store(levels + x, whole);
        ForEachLane(doubtful, [&](int j) VISTREL_LAMBDA_INLINE {
            const std::uint8_t* p = pixels + (x + j) * kBytesPerPixel;
            gray[x + j] = ExactGrayLevel(p[kRed], p[kGreen], p[kBlue]);
            if constexpr (kLevels) levels[x + j] = float(gray[x + j]);
        });
    }
    if (ahead)
        for (int at = x * kBytesPerPixel; at < width * kBytesPerPixel; at += 64) __builtin_prefetch(ahead + at);
    for (; x < width; ++x) {
        const std::uint8_t* p = pixels + x * kBytesPerPixel;
        gray[x] = ExactGrayLevel(p[kRed], p[kGreen], p[kBlue]);
        if constexpr (kLevels) levels[x] = float(gray[x]);
    }
}

// Bit i set where the block count at[i - 1] + at[i] + at[i + 1] of column sums (at most
// 9, no carry) is 5 or more, for the kMaskPiece columns from `at` on: each set compares
// as many bytes as a register holds and has its own way of turning that into bits.
#if VISTREL_KERNEL_SET == 4
constexpr int kMaskPiece = 64;
VISTREL_INLINE std::uint64_t MarkedBits(const std::uint8_t* at) {
    const __m512i count = _mm512_add_epi8(_mm512_add_epi8(_mm512_loadu_si512(at - 1), _mm512_loadu_si512(at)),
                                          _mm512_loadu_si512(at + 1));
    return _mm512_cmpgt_epu8_mask(count, _mm512_set1_epi8(4));
}
#elif VISTREL_KERNEL_SET == 3
constexpr int kMaskPiece = 32;
VISTREL_INLINE std::uint64_t MarkedBits(const std::uint8_t* at) {
    auto load = [](const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    const __m256i count = _mm256_add_epi8(_mm256_add_epi8(load(at - 1), load(at)), load(at + 1));
    return std::uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(count, _mm256_set1_epi8(4))));
}
#else
constexpr int kMaskPiece = 16;
VISTREL_INLINE std::uint64_t MarkedBits(const std::uint8_t* at) {
    auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i count = _mm_add_epi8(_mm_add_epi8(load(at - 1), load(at)), load(at + 1));
    return std::uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(count, _mm_set1_epi8(4))));
}
#endif

void MarkedColumnMasks(const std::uint8_t* columns, int width, std::uint64_t* masks) {
    for (int x = 0, b = 0; x < width; x += kMaskColumns, ++b) {
        std::uint64_t mask = 0;
#pragma GCC unroll 4
        for (int piece = 0; piece < kMaskColumns; piece += kMaskPiece) mask |= MarkedBits(columns + x + piece) << piece;
        masks[b] = mask;
    }
}

using SetLanes = Lanes<VISTREL_KERNEL_LANES>;
constexpr int kRowVectors = VISTREL_KERNEL_ROW_VECTORS;
constexpr int kGroupVectors = VISTREL_KERNEL_GROUP_VECTORS;

void GrayRow(const std::uint8_t* pixels, int width, std::uint8_t* gray) {
    GrayRowInto<SetLanes, false>(pixels, width, gray, nullptr, nullptr);
}

void GrayRowWithLevels(const std::uint8_t* pixels, int width, std::uint8_t* gray, float* levels,
                       const std::uint8_t* ahead) {
    GrayRowInto<SetLanes, true>(pixels, width, gray, levels, ahead);
}

void BlurRowToLevels(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width, float* out) {
    BlurRowToLevelsWith<SetLanes, kRowVectors>(plan, lo, hi, width, out);
}

void BlurRowToBytes(const BlurPlan& plan, const float* const* lo, const float* const* hi, int width,
                    std::uint8_t* out) {
    BlurRowToBytesWith<SetLanes, kRowVectors>(plan, lo, hi, width, out);
}

void BlurByteRowToBytes(const BlurPlan& plan, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        int width, std::uint8_t* out) {
    BlurRowToBytesWith<SetLanes, kRowVectors>(plan, lo, hi, width, out);
}

void BlurRowGroupToBytes(const BlurPlan& plan, const float* const* rows, int width, std::uint8_t* const* outs) {
    BlurRowGroupToBytesWith<SetLanes, kGroupVectors>(plan, rows, width, outs);
}

void BlurByteRowGroupToBytes(const BlurPlan& plan, const std::uint8_t* const* rows, int width,
                             std::uint8_t* const* outs) {
    BlurRowGroupToBytesWith<SetLanes, kGroupVectors>(plan, rows, width, outs);
}

}  // namespace

constinit const VectorKernelSet kKernels = {
    &GrayRow,        &GrayRowWithLevels,  &BlurRowToLevels,        &BlurRowToBytes,
    &BlurRowGroupToBytes, &BlurByteRowToBytes, &BlurByteRowGroupToBytes, &MarkedColumnMasks,
};

}  // namespace vistrel::VISTREL_KERNEL_NAMESPACE

#pragma GCC pop_options
