// One detector call per iteration on lens-like frames, beside the same computation
// written with OpenCV. Before timing, each size is checked: the two must mark exactly
// the same pixels. The under-load cases time the detector while two busy processes
// keep both cores taken, with its default threads and with one thread.
#include <benchmark/benchmark.h>

#include <omp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#include <opencv2/core.hpp>

#include "BlemishDetector.h"
#include "OpenCvPeer.h"
#include "StolenTime.h"

namespace {

// A bright field with vignetting, sensor noise and a sprinkling of soft dark spots.
cv::Mat LensFrame(int width, int height) {
    cv::Mat frame(height, width, CV_8UC4);
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 1.5f);
    const float cx = width / 2.0f, cy = height / 2.0f, r2 = cx * cx + cy * cy;
    std::vector<std::array<float, 4>> spots;  // x, y, radius, depth
    for (int i = 0; i < width * height / 20000 + 3; ++i)
        spots.push_back({float(rng() % width), float(rng() % height), 1.0f + float(rng() % 5),
                         10.0f + float(rng() % 30)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float level = 225.0f - 70.0f * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2 + noise(rng);
            std::uint8_t* p = frame.ptr<std::uint8_t>(y) + 4 * x;
            p[0] = p[1] = p[2] = std::uint8_t(std::clamp(level, 0.0f, 255.0f));
            p[3] = 255;
        }
    for (const auto& s : spots) {
        const int r = int(3 * s[2]);
        for (int y = std::max(0, int(s[1]) - r); y < std::min(height, int(s[1]) + r); ++y)
            for (int x = std::max(0, int(s[0]) - r); x < std::min(width, int(s[0]) + r); ++x) {
                const float d2 = ((x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1])) / (s[2] * s[2]);
                std::uint8_t* p = frame.ptr<std::uint8_t>(y) + 4 * x;
                const float level = p[1] - s[3] * std::exp(-d2);
                p[0] = std::uint8_t(std::clamp(level * 0.95f, 0.0f, 255.0f));
                p[1] = std::uint8_t(std::clamp(level, 0.0f, 255.0f));
                p[2] = std::uint8_t(std::clamp(level * 1.02f, 0.0f, 255.0f));
            }
    }
    return frame;
}

vistrel::BitmapView View(cv::Mat& m) { return {m.data, m.cols, m.rows, std::ptrdiff_t(m.step)}; }

// Both implementations on copies of the same frame: the same marks, byte for byte.
bool SameMarks(const cv::Mat& frame, int blur, int threshold, std::string& why) {
    cv::Mat ours = frame.clone(), theirs = frame.clone();
    const long ourCount = vistrel::DetectBlemishes(View(ours), blur, threshold);
    const long theirCount = peer::DetectBlemishesOpenCv(theirs, blur, threshold);
    if (ourCount != theirCount || std::memcmp(ours.data, theirs.data, ours.total() * 4) != 0) {
        why = "marks differ: " + std::to_string(ourCount) + " vs " + std::to_string(theirCount);
        return false;
    }
    if (ourCount == 0) {
        why = "no marks at all: the frame does not exercise the detector";
        return false;
    }
    return true;
}

// The lens-like frame for the state's size, or an empty one (and the benchmark skipped)
// when the detector and its OpenCV peer do not mark the same pixels on it.
cv::Mat CheckedFrame(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1)), blur = int(state.range(2));
    cv::Mat clean = LensFrame(width, height);
    std::string why;
    if (!SameMarks(clean, blur, 2, why)) {
        state.SkipWithError(why.c_str());
        return {};
    }
    return clean;
}

template <typename Detect>
void TimeDetector(benchmark::State& state, const cv::Mat& clean, Detect detect) {
    const int width = clean.cols, height = clean.rows, blur = int(state.range(2));
    cv::Mat frame = clean.clone();
    long marks = 0;
    const vistrel::bench::StolenTimeMeter stolen;
    for (auto _ : state) {
        state.PauseTiming();
        clean.copyTo(frame);  // each call starts from the unmarked frame, as each tick does
        state.ResumeTiming();
        marks = detect(frame, blur);
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["marks"] = double(marks);
    state.counters["stolen %"] = stolen.Percent();
    state.counters["Mpixel/s"] = benchmark::Counter(double(width) * height * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

template <typename Detect>
void RunDetector(benchmark::State& state, Detect detect) {
    const cv::Mat clean = CheckedFrame(state);
    if (!clean.empty()) TimeDetector(state, clean, detect);
}

long CallDetector(cv::Mat& f, int blur) { return vistrel::DetectBlemishes(View(f), blur, 2); }

void BM_Detector(benchmark::State& state) { RunDetector(state, CallDetector); }

void BM_OpenCvPeer(benchmark::State& state) {
    RunDetector(state, [](cv::Mat& f, int blur) { return peer::DetectBlemishesOpenCv(f, blur, 2); });
}

// Processes that do nothing but spin, for as long as the guard lives; killed and reaped
// when it goes, and killed by the kernel should this program die first.
class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Only calls that are safe between fork and exec in a threaded program.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(1);
                execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid < 0) return;
            pids_.push_back(pid);
        }
        // Let them reach their loop before anything is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~BusyProcesses() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;
    std::size_t started() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// The detector's thread count (it follows OpenMP's setting for the calling thread), back
// to what it was when the guard goes.
class OpenMpThreads {
public:
    explicit OpenMpThreads(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~OpenMpThreads() { omp_set_num_threads(previous_); }
    OpenMpThreads(const OpenMpThreads&) = delete;
    OpenMpThreads& operator=(const OpenMpThreads&) = delete;

private:
    int previous_;
};

constexpr int kBusyProcesses = 2;  // one per core of the machine the targets are set for
constexpr int kDefaultThreads = 0;

// The detector while kBusyProcesses spinning processes compete for the cores, with its
// default thread count (one a core) or with `threads`.
void BM_DetectorUnderLoad(benchmark::State& state, int threads) {
    const cv::Mat clean = CheckedFrame(state);
    if (clean.empty()) return;
    const BusyProcesses busy(kBusyProcesses);
    if (busy.started() != kBusyProcesses) {
        state.SkipWithError("could not start the busy processes");
        return;
    }
    if (threads == kDefaultThreads) {
        TimeDetector(state, clean, CallDetector);
    } else {
        const OpenMpThreads limit(threads);
        TimeDetector(state, clean, CallDetector);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int blur : {251, 3})
        for (auto [w, h] : {std::pair{640, 480}, {1920, 1080}, {3840, 2160}}) b->Args({w, h, blur});
    b->ArgNames({"w", "h", "blur"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Medians of five runs of at least two seconds each: under load single runs scatter.
void UnderLoadSizes(benchmark::internal::Benchmark* b) {
    for (int blur : {251, 3})
        for (auto [w, h] : {std::pair{1920, 1080}, {3840, 2160}}) b->Args({w, h, blur});
    b->ArgNames({"w", "h", "blur"})->Unit(benchmark::kMillisecond)->UseRealTime();
    b->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Detector)->Apply(Sizes);
BENCHMARK(BM_OpenCvPeer)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_DetectorUnderLoad, default_threads, kDefaultThreads)->Apply(UnderLoadSizes);
BENCHMARK_CAPTURE(BM_DetectorUnderLoad, one_thread, 1)->Apply(UnderLoadSizes);

BENCHMARK_MAIN();
