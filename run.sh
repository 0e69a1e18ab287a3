#!/usr/bin/env bash
# Installs what is missing, builds Vistrel and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/app/Vistrel ]; then
  exec build/app/Vistrel "$@"
fi
# Until the desktop program is built, inspect a sample picture without a window.
exec build/tools/vistrel-inspect "${@:-samples/lens-dust.png}"
