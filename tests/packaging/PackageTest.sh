#!/usr/bin/env bash
# Makes the Debian package from the build tree into a scratch folder, unpacks it with
# dpkg-deb -x and checks its files and dependency fields, runs the unpacked
# vistrel-inspect on a sample, and has lintian check the package (no errors).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR SOURCE_DIR VERSION}
source=${2:?}
version=${3:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/out/vistrel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vistrel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"
depends_names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends")
# Libraries found by dpkg-shlibdeps, and the run-time packages the program starts or loads.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libgstreamer1.0-0 \
               libgstreamer-plugins-base1.0-0 libxcb1 \
               qt6-qpa-plugins qt6-image-formats-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
               xdg-utils file fonts-noto-cjk; do
  grep -qxF "$package" <<<"$depends_names" || fail "Depends lacks $package"
done
[ "$(field Recommends)" = xchm ] || fail "Recommends: $(field Recommends)"

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/Vistrel usr/bin/vistrel-inspect usr/share/vistrel/Help.chm \
            usr/share/applications/example.vistrel.Vistrel.desktop \
            usr/share/metainfo/example.vistrel.Vistrel.metainfo.xml \
            usr/share/man/man1/vistrel-inspect.1.gz usr/share/man/man1/Vistrel.1.gz \
            usr/share/doc/vistrel/copyright usr/share/doc/vistrel/changelog.gz; do
  [ -f "$work/root/$file" ] || fail "the package lacks /$file"
done
for size in 16 24 32 48 64 128 256; do
  icon="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/example.vistrel.Vistrel.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file -b "$icon")"
done
# The version record, read by the About box from the executable, survives stripping.
readelf -n "$work/root/usr/bin/Vistrel" | grep -q "note.vistrel.version" || fail "the stripped Vistrel lost its version record"
[ -z "$(find "$work/root" -name '*.ini')" ] || fail "the package holds a settings file"

# The unpacked inspector runs on a sample from anywhere: the dusty sample is judged
# (exit status 3, a failing lens), which needs its image plugins and libraries.
status=0
(cd "$work" && "$work/root/usr/bin/vistrel-inspect" "$source/samples/lens-dust.png") || status=$?
[ "$status" -eq 3 ] || fail "the unpacked vistrel-inspect ended with status $status, not 3 (a failing lens)"

# lintian: errors fail the test; warnings are listed.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"
echo "lintian: no errors"
