#!/usr/bin/env bash
# Times `vistrel-inspect tune` on 20 synthetic lens pictures of 5 megapixels (2592x1944
# JPEG files: 10 clean, 10 with one faint spot), made for the measurement by
# population_rates. Run by hand:  bench/population/tune-timing.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/population/population_rates" --clean 10 --blemished 10 --size 2592x1944 --write "$work" >/dev/null
start=$(date +%s%N)
status=0
"$build/tools/vistrel-inspect" tune --quiet --ok "$work"/clean-*.jpg --ng "$work"/speck-*.jpg >/dev/null || status=$?
end=$(date +%s%N)
ms=$(( (end - start) / 1000000 ))
printf "tune on 20 pictures of 2592x1944: %d.%03d s (exit status %d; 3: no setting separates them)\n" $((ms / 1000)) $((ms % 1000)) "$status"
