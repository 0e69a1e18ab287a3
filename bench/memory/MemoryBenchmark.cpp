// This machine's memory bandwidth: reading, writing and copying buffers with one and with
// two threads. The sizes run from one that stays in a core's L2 cache, through the sizes
// of a 1920x1080 and a 3840x2160 four-byte-per-pixel frame, to one far beyond the
// last-level cache, so the figures show each level up to main memory.
//
// The "bytes/s" counter is the bytes the program itself reads and writes per second:
// the buffer size for read and for write, twice the buffer size for copy (each byte is
// read once and written once). Plain stores first fetch the line they write into, so the
// traffic the memory actually sees for write and copy is higher than the figure; it is
// the figure a program that reads a frame and writes into it can expect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "StolenTime.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kPageBytes = 4096;

// Each timed iteration sweeps its buffer as often as it takes to move at least this
// much, so that a small buffer is not timed one microsecond sweep at a time and
// starting the second thread costs next to nothing.
constexpr std::size_t kBytesPerIteration = 256 * kKiB * kKiB;

// Page-aligned 64-bit words, every page written once on construction so that no page
// fault lands in the timed loop. Empty when the memory could not be had.
class Buffer {
public:
    explicit Buffer(std::size_t bytes)
        : words_(bytes / sizeof(std::uint64_t)),
          data_(static_cast<std::uint64_t*>(std::aligned_alloc(kPageBytes, bytes))) {
        if (!data_) return;
        std::memset(data_.get(), 1, bytes);
        benchmark::DoNotOptimize(data_.get());
    }
    bool empty() const { return !data_; }
    std::uint64_t* data() { return data_.get(); }
    std::size_t words() const { return words_; }

private:
    struct Free {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    std::size_t words_;
    std::unique_ptr<std::uint64_t, Free> data_;
};

// Calls work(thread, first, count) for `threads` equal slices of `words` words, each on
// its own thread; the calling thread takes the first slice.
template <typename Work>
void OnSlices(int threads, std::size_t words, const Work& work) {
    const std::size_t slice = words / threads;
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back([&work, t, slice] { work(t, t * slice, slice); });
    work(0, 0, slice);
}  // the helpers join here

std::uint64_t Sum(const std::uint64_t* words, std::size_t count) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += words[i];
    return sum;
}

struct Case {
    std::size_t bytes;
    int threads;
    std::size_t sweeps;  // of the whole buffer per timed iteration
};

Case CaseOf(const benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0)) * kKiB;
    return {bytes, int(state.range(1)), std::max<std::size_t>(1, kBytesPerIteration / bytes)};
}

// False, and the benchmark skipped, when a buffer is missing.
bool Allocated(benchmark::State& state, std::initializer_list<const Buffer*> buffers) {
    for (const Buffer* b : buffers)
        if (b->empty()) {
            state.SkipWithError("not enough memory for the buffers");
            return false;
        }
    return true;
}

void ReportRate(benchmark::State& state, double bytesPerIteration, const vistrel::bench::StolenTimeMeter& stolen) {
    state.counters["bytes/s"] =
        benchmark::Counter(bytesPerIteration * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stolen %"] = stolen.Percent();
}

void BM_Read(benchmark::State& state) {
    const Case c = CaseOf(state);
    Buffer buffer(c.bytes);
    if (!Allocated(state, {&buffer})) return;
    std::vector<std::uint64_t> sums(c.threads);
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        OnSlices(c.threads, buffer.words(), [&](int t, std::size_t first, std::size_t count) {
            for (std::size_t s = 0; s < c.sweeps; ++s) sums[t] += Sum(buffer.data() + first, count);
        });
        benchmark::DoNotOptimize(sums.data());
    }
    ReportRate(state, double(c.bytes) * double(c.sweeps), stolen);
}

void BM_Write(benchmark::State& state) {
    const Case c = CaseOf(state);
    Buffer buffer(c.bytes);
    if (!Allocated(state, {&buffer})) return;
    std::uint64_t value = 0;
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        ++value;
        OnSlices(c.threads, buffer.words(), [&](int, std::size_t first, std::size_t count) {
            for (std::size_t s = 0; s < c.sweeps; ++s) {
                std::fill_n(buffer.data() + first, count, value + s);
                benchmark::ClobberMemory();
            }
        });
    }
    ReportRate(state, double(c.bytes) * double(c.sweeps), stolen);
}

void BM_Copy(benchmark::State& state) {
    const Case c = CaseOf(state);
    Buffer from(c.bytes), to(c.bytes);
    if (!Allocated(state, {&from, &to})) return;
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        OnSlices(c.threads, from.words(), [&](int, std::size_t first, std::size_t count) {
            for (std::size_t s = 0; s < c.sweeps; ++s) {
                std::memcpy(to.data() + first, from.data() + first, count * sizeof(std::uint64_t));
                benchmark::ClobberMemory();
            }
        });
    }
    ReportRate(state, 2.0 * double(c.bytes) * double(c.sweeps), stolen);
}

// 256 KiB: in L2; 8 MiB and 32 MiB: about one 1920x1080 and one 3840x2160 frame of four
// bytes a pixel; 1 GiB: far beyond every cache (copy uses two such buffers).
void Sizes(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2})
        for (long kib : {256L, 8L * 1024, 32L * 1024, 1024L * 1024}) b->Args({kib, threads});
    b->ArgNames({"KiB", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Read)->Apply(Sizes);
BENCHMARK(BM_Write)->Apply(Sizes);
BENCHMARK(BM_Copy)->Apply(Sizes);

BENCHMARK_MAIN();
