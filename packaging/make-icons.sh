#!/usr/bin/env bash
# Draws the icon theme's sizes of the program's icon into packaging/icons/ (committed;
# run by hand when the icon changes). Needs the build target vistrel_make_icon.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target vistrel_make_icon
for size in 16 24 32 48 64 128 256; do
  QT_QPA_PLATFORM=offscreen build/about/vistrel_make_icon "packaging/icons/$size.png" "$size"
done
