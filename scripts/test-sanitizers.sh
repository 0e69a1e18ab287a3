#!/usr/bin/env bash
# Builds Vistrel with AddressSanitizer and UndefinedBehaviorSanitizer (g++) into
# build-asan/ and runs the whole test suite there. Run after ./test.sh (which installs
# the packages); .ci/run runs both.
#
# Any memory error, leak or undefined behaviour fails the test that caused it. Findings
# inside third-party libraries that are not ours to fix are listed, each with its reason,
# in scripts/sanitizer-suppressions/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
supp=$root/scripts/sanitizer-suppressions

# Also in force while building: test discovery runs the instrumented test programs.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# -O1 keeps the build and the sanitized tests reasonably quick.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_C_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
cmake --build build-asan

# capture.fake_camera_plugin has GStreamer load the project's (instrumented) camera
# plugin. GStreamer does that in its uninstrumented helper gst-plugin-scanner, where the
# plugin cannot find the sanitizer runtime; the test therefore runs on its own, with the
# runtime preloaded into every process it starts. Leaks are not looked for there: the
# preloaded runtime would report those of GStreamer's own tools.
plugin_test='^capture\.fake_camera_plugin$'
cd build-asan
# The sanitizers make everything several times slower; a test that waits for a camera
# frame within its own time limit can miss it on a loaded machine and gets up to two
# more runs. A sanitizer finding fails every run, so it still fails the suite.
ctest --output-on-failure --timeout 900 -j2 --repeat until-pass:3 -E "$plugin_test"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)" \
  ctest --output-on-failure --timeout 900 -R "$plugin_test"
