#pragma once
// The tests' side of the fake V4L2 device nodes (FakeV4l2Node.cpp, preloaded): the
// node paths of the fake cameras and the functions that change a node's controls behind
// the program's back.

#include <dlfcn.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <string>

namespace vistrel::testing {

inline constexpr const char* kFakeNode0 = "/dev/vistrel-fake/video0";
inline constexpr const char* kFakeNode1 = "/dev/vistrel-fake/video1";
inline constexpr const char* kFakeNode2 = "/dev/vistrel-fake/video2";
// A node that answers as a V4L2 device but offers no controls.
inline constexpr const char* kFakeBareNode = "/dev/vistrel-fake/bare";

namespace fake_v4l2_detail {
template <typename Function>
Function Lookup(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}
}  // namespace fake_v4l2_detail

// True when the stand-in is loaded in this process.
inline bool FakeV4l2Loaded() { return fake_v4l2_detail::Lookup<void (*)()>("vistrel_fake_v4l2_reset") != nullptr; }

// Sets a control as the camera or another program would.
inline bool PokeFakeControl(const char* node, std::uint32_t id, int value) {
    auto poke = fake_v4l2_detail::Lookup<bool (*)(const char*, std::uint32_t, int)>("vistrel_fake_v4l2_poke");
    return poke && poke(node, id, value);
}

inline std::optional<int> PeekFakeControl(const char* node, std::uint32_t id) {
    auto peek = fake_v4l2_detail::Lookup<bool (*)(const char*, std::uint32_t, int*)>("vistrel_fake_v4l2_peek");
    int value = 0;
    if (peek && peek(node, id, &value)) return value;
    return std::nullopt;
}

inline void ResetFakeNodes() {
    if (auto reset = fake_v4l2_detail::Lookup<void (*)()>("vistrel_fake_v4l2_reset")) reset();
}

inline int OpenFakeNodeHandles() {
    auto count = fake_v4l2_detail::Lookup<int (*)()>("vistrel_fake_v4l2_open_handles");
    return count ? count() : -1;
}

// Runs this test program again with the stand-in preloaded, unless it already is.
// Called first thing in main(); returns only when the stand-in is loaded (or the
// program could not be run again, which the tests that need it then report).
inline void EnsureFakeV4l2Preloaded(char** argv, const char* libraryPath) {
    if (FakeV4l2Loaded() || std::getenv("VISTREL_TESTS_PRELOAD_TRIED")) return;
    setenv("VISTREL_TESTS_PRELOAD_TRIED", "1", 1);  // never a second time
    std::string preload = libraryPath;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program refuses to start unless the sanitizer runtime comes first among
    // the preloaded libraries: put the runtimes this program has loaded in front.
    std::string asan, ubsan;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path == std::string::npos) continue;
        const std::string file = line.substr(path);
        if (file.find("/libasan.so") != std::string::npos) asan = file + ":";
        if (file.find("/libubsan.so") != std::string::npos) ubsan = file + ":";
    }
    preload = asan + ubsan + preload;
#endif
    if (const char* existing = std::getenv("LD_PRELOAD"); existing && *existing) preload += std::string(":") + existing;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execv("/proc/self/exe", argv);
}

}  // namespace vistrel::testing
