// The detector's working memory: the most heap memory it holds at once beyond the frame,
// in bytes a pixel, for each size and blur. Every allocation in this program goes
// through the counting operator new below; the frame is allocated before counting
// starts. Each case runs in a process of its own (forked before any thread exists) and
// calls the detector a few times: the stream of each of a call's threads allocates its
// working memory on its first band, and the calling thread's schedule keeps it for the
// streams of the next calls.
//
//   detector_memory
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "BlemishDetector.h"
#include "Inspection.h"

namespace {

std::atomic<long> bytesInUse{0};
std::atomic<long> peakBytes{0};

// Each block carries its size in front of it so that delete knows what it frees.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const long now = bytesInUse.fetch_add(long(size)) + long(size);
    long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

void Release(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    bytesInUse.fetch_sub(long(*reinterpret_cast<std::size_t*>(block)));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

int main() {
    std::printf("%-11s %-5s %-26s %12s %10s\n", "size", "blur", "call", "peak bytes", "bytes/px");
    for (auto [width, height] : {std::pair{1920, 1080}, {3840, 2160}})
        for (int blur : {251, 3})
            for (int measuring = 0; measuring < 2; ++measuring) {
                std::fflush(stdout);
                const pid_t child = fork();
                if (child < 0) return 1;
                if (child > 0) {
                    int status = 0;
                    waitpid(child, &status, 0);
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
                    continue;
                }
                std::vector<std::uint8_t> frame(std::size_t(width) * height * vistrel::kBytesPerPixel);
                // A light field with a few hundred dark specks, as a clean lens shows.
                std::fill(frame.begin(), frame.end(), std::uint8_t(200));
                std::mt19937 rng(1);
                for (int i = 0; i < 300; ++i) {
                    const std::size_t at = (std::size_t(rng() % height) * width + rng() % width) * 4;
                    frame[at] = frame[at + 1] = frame[at + 2] = 60;
                }
                const vistrel::BitmapView view{frame.data(), width, height, std::ptrdiff_t(width) * 4};
                const long before = bytesInUse.load();
                peakBytes.store(before);
                vistrel::InspectionSettings settings;
                settings.zone.mode = vistrel::ZoneMode::Auto;
                for (int call = 0; call < 5; ++call) {  // until every thread has had a band
                    if (measuring)
                        vistrel::InspectFrame(view, blur, 2, settings);
                    else
                        vistrel::DetectBlemishes(view, blur, 2);
                }
                const long peak = peakBytes.load() - before;
                std::printf("%4dx%-6d %-5d %-26s %12ld %10.3f  (%d threads)\n", width, height, blur,
                            measuring ? "inspection, automatic zone" : "detector", peak,
                            double(peak) / (double(width) * height), omp_get_max_threads());
                std::fflush(stdout);
                std::_Exit(0);
            }
    return 0;
}
