#!/usr/bin/env bash
# Leak check of the capture code: builds capture_leak_check with AddressSanitizer and
# LeakSanitizer into its own build directory and runs it: 200 start/stop cycles
# (restarts in other formats and failing cameras among them), then 2 minutes of frames
# grabbed every 34 ms with detection. LeakSanitizer reports every unreachable block at
# exit; the program prints the resident memory after each phase.
#
#   bench/capture/leak-check.sh [cycles=200] [seconds=120]
#   LEAK_CHECK_TOOL=valgrind bench/capture/leak-check.sh 20 10   # memcheck, ordinary build
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
cycles="${1:-200}"
seconds="${2:-120}"
tool="${LEAK_CHECK_TOOL:-asan}"
export QT_QPA_PLATFORM=offscreen

if [ "$tool" = valgrind ]; then
  build="${LEAK_CHECK_BUILD:-$root/build-capture}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target capture_leak_check -j2
  exec valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=3 \
    --suppressions="$root/bench/capture/valgrind.supp" \
    "$build/bench/capture/capture_leak_check" "$cycles" "$seconds"
fi

build="${LEAK_CHECK_BUILD:-$root/build-capture-asan}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address" >/dev/null
cmake --build "$build" --target capture_leak_check -j2

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=3"
export LSAN_OPTIONS="suppressions=$root/bench/capture/lsan.supp:print_suppressions=1"
"$build/bench/capture/capture_leak_check" "$cycles" "$seconds"
echo "leak check passed: no leak reported"
