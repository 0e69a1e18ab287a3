#pragma once
// The entry every fuzz target defines. libFuzzer calls it with each input it makes;
// CorpusReplay.cpp calls it with each file of a corpus, so the same targets run as plain
// tests under any compiler. A target reports a broken invariant with FUZZ_CHECK, which
// aborts, so that both the fuzzer and the replay see it as a crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)
