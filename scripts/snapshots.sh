#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the window's pictures again, at 100 % and 200 %, from the built bundle through our host:
# docs/vamplet-window.png (also the README's picture) and docs/vamplet-window-200.png. The build
# copies them into the bundle as the effect's snapshots, which hosts show in their plug-in
# lists; the GUI test Snapshot.CommittedPicturesShowTheLiveWindow fails when the window no
# longer looks like them. Run it after changing how the window looks, then commit the pictures.
# On a private virtual X server when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j"${JOBS:-2}" vamplet_bundle vamplet-host >/dev/null
# A fresh HOME: a view size the user saved as default must not change the window's 100 %.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for zoom in 100 200; do
  [ "$zoom" = 100 ] && picture=docs/vamplet-window.png || picture=docs/vamplet-window-$zoom.png
  HOME=$home tests/widgets/with_display.sh "$build"/host/vamplet-host gui "$build/Vamplet.vst3" \
    --screenshot "$picture" --zoom "$zoom"
done
# Into the bundle.
ninja -C "$build" -j"${JOBS:-2}" Vamplet >/dev/null
