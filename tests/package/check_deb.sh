#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built Debian package the way a distribution and a musician meet it: lintian finds no
# error and no warning it does not answer; unpacked into a temporary root, the package holds the
# bundle, its licences and its documentation where Linux hosts and users look; our host loads the
# bundle found there, and a render through it is sample for sample the render through the build
# tree's bundle; the packaged CLAP build (/usr/lib/clap) and LV2 bundle (/usr/lib/lv2) render the
# same samples.
#   check_deb.sh PACKAGE.deb BUILD_DIR
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
deb=$1
build=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail () { echo "check_deb: $*" >&2; exit 1; }

lintian --fail-on error,warning "$deb" || fail "lintian reports an error or an unanswered warning"

dpkg-deb -x "$deb" "$root"
bundle=$root/usr/lib/vst3/Vamplet.vst3
[ -f "$bundle/Contents/x86_64-linux/Vamplet.so" ] || fail "no module under /usr/lib/vst3"
[ -s "$bundle/Contents/Resources/Licences/GPL-3.0.txt" ] || fail "the bundle lacks its licences"
clap=$root/usr/lib/clap/Vamplet.clap
[ -f "$clap" ] || fail "no Vamplet.clap under /usr/lib/clap"
for f in background.png Fonts/tahoma.ttf Licences/GPL-3.0.txt; do
  [ -s "$clap-resources/$f" ] || fail "no $f in the CLAP window's resources beside Vamplet.clap"
done
lv2=$root/usr/lib/lv2/Vamplet.lv2
for f in Vamplet.so Vamplet_ui.so manifest.ttl vamplet.ttl vamplet_ui.ttl Resources/background.png \
  Resources/Fonts/tahoma.ttf Licences/GPL-3.0.txt Licences/VSTGUI-LICENSE.txt; do
  [ -s "$lv2/$f" ] || fail "no $f in the LV2 bundle under /usr/lib/lv2"
done
for f in copyright changelog.gz manual.html; do
  [ -s "$root/usr/share/doc/vamplet/$f" ] || fail "no $f under /usr/share/doc/vamplet"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/vamplet/copyright" || fail "the copyright file is not machine-readable"

HOME=$root "$build"/host/vamplet-host info "$bundle" | grep -q 'Vamplet' ||
  fail "our host does not load the packaged bundle"
render () {
  HOME=$root "$build"/host/vamplet-render --bundle "$1" --timeline "$src/demo/timeline.txt" --tempo 120 \
    --bars 12 --rate 44100 --block 256 --output "$2" >/dev/null
}
render "$bundle" "$root/packaged.wav"
render "$build/Vamplet.vst3" "$root/built.wav"
# The samples, bit for bit (the WAV header's peak chunk carries the time it was written).
same="$src/scripts/same-samples.sh"
"$same" "$root/packaged.wav" "$root/built.wav" || fail "the packaged bundle renders otherwise than the build's"
peak=$(sox "$root/packaged.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
awk -v p="$peak" 'BEGIN { exit !(p > 0.1) }' || fail "the packaged bundle renders silence (peak $peak)"
# The packaged CLAP and LV2 builds render what the packaged VST 3 bundle renders.
render "$clap" "$root/packaged-clap.wav"
"$same" "$root/packaged.wav" "$root/packaged-clap.wav" ||
  fail "the packaged CLAP build renders otherwise than the packaged bundle"
render "$lv2" "$root/packaged-lv2.wav"
"$same" "$root/packaged.wav" "$root/packaged-lv2.wav" ||
  fail "the packaged LV2 bundle renders otherwise than the VST 3 bundle"
echo "check_deb: passed ($(basename "$deb"))"
