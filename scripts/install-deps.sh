#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and benchmarking
# Vistrel need. Packages already present are skipped; when everything is there the
# script changes nothing and exits at once.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config python3 zlib1g-dev
  # desktop program: Qt 6 Widgets, network, image plugins, the X11 and offscreen platforms
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-qpa-plugins
  libgl-dev
  # the results database: SQLite and PostgreSQL drivers for Qt SQL, the PostgreSQL server
  # (tests run one of their own), and a headless browser that checks the HTML report
  libqt6sql6-sqlite libqt6sql6-psql postgresql chromium
  # the results window's blemish map on SQLite: an aggregate function of its own
  libsqlite3-dev
  # the inspection report's JSON writer
  nlohmann-json3-dev
  # closing an earlier help viewer window on X11
  libxcb1-dev
  # camera capture
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the view's reduction of large camera pictures
  libyuv-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  libopencv-core-dev libopencv-imgproc-dev
  xvfb xdotool x11-utils
  # screenshots of the program under Xvfb (xwd files to PNG)
  imagemagick
  valgrind
  # fuzzing the parsers (scripts/fuzz.sh): clang with libFuzzer, OpenMP for clang
  clang libfuzzer-14-dev libomp-dev
  # Chinese captions
  fonts-noto-cjk
  # help file: compiler and viewer; the document launcher that hands it to the viewer
  # (xdg-open, which tells the file's type with `file`)
  fp-utils xchm xdg-utils file
  # installed program and Debian package: checks of the desktop entry and AppStream
  # metadata, package building (dpkg-shlibdeps) and checking
  desktop-file-utils appstream dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
