#!/usr/bin/env bash
# Builds Vistrel into build/ and makes the Debian package build/vistrel_<version>_<arch>.deb.
# Install it with: sudo apt install ./build/vistrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
cpack -G DEB
