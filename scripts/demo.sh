#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, installs Vamplet.vst3 into ~/.vst3 and Vamplet.clap into
# ~/.clap, then renders a
# generated beat through the installed bundle with a timeline that switches the loop on and
# off at several sizes, reverses and pitches it. Writes out/vamplet-demo.wav and a
# spectrogram of its lowest kilohertz, out/vamplet-demo.png, where the loops are seen as
# repeating bass notes; then opens the plug-in's window in our host and writes its picture,
# out/vamplet-window.png (on a private X server when there is no display). The CLAP and LV2
# builds, installed into ~/.clap and ~/.lv2, render the same demo into out/vamplet-demo-clap.wav
# and out/vamplet-demo-lv2.wav, which must be the VST 3 render sample for sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${BUILD_DIR:-build}
ninja -C "$build" install-vst3 install-clap install-lv2 >/dev/null
"$build"/host/vamplet-host info "$HOME/.vst3/Vamplet.vst3" | head -n 12

mkdir -p out
"$build"/host/vamplet-render --bundle "$HOME/.vst3/Vamplet.vst3" \
  --timeline demo/timeline.txt --tempo 120 --bars 12 --rate 44100 --block 256 \
  --output out/vamplet-demo.wav
# The same demo through the CLAP and the LV2 builds: the same samples.
for format in clap lv2; do
  "$build"/host/vamplet-render --bundle "$HOME/.$format/Vamplet.$format" \
    --timeline demo/timeline.txt --tempo 120 --bars 12 --rate 44100 --block 256 \
    --output "out/vamplet-demo-$format.wav"
  scripts/same-samples.sh out/vamplet-demo.wav "out/vamplet-demo-$format.wav" ||
    { echo "the $format render differs from the VST 3 render" >&2; exit 1; }
done
# The lowest kilohertz shows the bass notes, which change every eighth: a loop is seen as the
# same notes repeating (bars 3-6 and 9-10, 4-12 s and 16-20 s).
sox -V1 out/vamplet-demo.wav -n remix - rate 2000 spectrogram -x 1600 -y 360 -z 70 \
  -t "Vamplet demo, 120 BPM: loops of 1 bar, 1/2, 1/4 gated (bars 3-6), 1/8 reversed, 1/16 delayed and pitched (bars 9-10)" \
  -o out/vamplet-demo.png
# The window as a host shows it, drawn by the installed bundle.
tests/widgets/with_display.sh "$build"/host/vamplet-host gui "$HOME/.vst3/Vamplet.vst3" \
  --screenshot out/vamplet-window.png >/dev/null
echo "wrote out/vamplet-demo.wav (and the same through the CLAP and LV2 builds, out/vamplet-demo-clap.wav and out/vamplet-demo-lv2.wav), out/vamplet-demo.png and out/vamplet-window.png"
