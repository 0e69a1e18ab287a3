#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs each for SECONDS (default 60).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      TARGET: profile_round_trip, update_index, ...
#
# Each target starts from a copy of its corpus in the repository (tests/fuzz/corpus/) and
# keeps what it finds in build-fuzz/corpus/<target>/; a crash is written to
# build-fuzz/artifacts/<target>/ and makes the script fail. Copy a crash input into the
# repository corpus once it is fixed, so that ctest replays it. The last lines of each
# run's log (build-fuzz/logs/<target>.log) give executions and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile_round_trip update_index download_name version_note picture_loader gif caps_format)

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DVISTREL_LIBFUZZER=ON >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitizer-suppressions/lsan.supp}"
export QT_QPA_PLATFORM=offscreen
failed=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts" build-fuzz/logs
  cp -n tests/fuzz/corpus/"$target"/* "$corpus"/
  echo "== $target: $seconds s"
  # Per target: GStreamer's known leak on malformed caps text is matched against the
  # suppressions by its caller, which only the slow unwinder with deep stacks reaches
  # (nested caps lists recurse); the picture loader (also on the gif target's path)
  # decodes pictures of up to 16384 pixels a side, which the sanitizers make take tens
  # of seconds.
  asan_extra="" timeout=25
  [ "$target" = caps_format ] && asan_extra=":fast_unwind_on_malloc=0:malloc_context_size=255"
  case "$target" in picture_loader | gif) timeout=120 ;; esac
  if ! ASAN_OPTIONS="$ASAN_OPTIONS$asan_extra" build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=$timeout \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"build-fuzz/logs/$target.log" 2>&1; then
    echo "   FAILED: see build-fuzz/logs/$target.log and $artifacts/"
    failed=1
  fi
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "build-fuzz/logs/$target.log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "build-fuzz/logs/$target.log" || true
done
exit $failed
