#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Vamplet in Debian's Qtractor, which hosts CLAP and LV2 plug-ins: a session whose audio track
# plays the loop checker's input through Vamplet, its loop switched on as a quarter, is played
# live on a JACK server with the dummy backend and recorded from Qtractor's master output; every
# recorded sample must repeat a beat on Qtractor's beat grid. Then Vamplet's own window must open
# in Qtractor and draw.
#
#   qtractor_test.sh CLAP|LV2 PLUGIN LOOP_CHECK SESSION_TOOL SEQ_SHIM SCREENSHOT_DIR
#
# PLUGIN is Vamplet.clap or Vamplet.lv2 as built. Qtractor runs on a private X server with a
# small window manager (its transport starts from the keyboard, as a musician starts it); it
# refuses to start without an ALSA sequencer, which a container lacks, so SEQ_SHIM, a library
# answering the sequencer calls with one that does nothing, is preloaded (MIDI then does
# nothing; the test needs none). The window is kept as a screenshot in SCREENSHOT_DIR.
set -eu
format=$1
plugin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
loop_check=$3
session_tool=$4
shim=$5
shots=$6

work=$(mktemp -d "${HOME:-/tmp}/qtractor-$format.XXXXXX")
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME/.config/rncbc.org" "$shots"
pids=
cleanup () {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Vamplet where Qtractor looks for each format (and the CLAP build's window resources beside it).
case $format in
  CLAP)
    mkdir -p "$HOME/.clap"
    ln -s "$plugin" "$HOME/.clap/Vamplet.clap"
    [ -d "$plugin-resources" ] && ln -s "$plugin-resources" "$HOME/.clap/Vamplet.clap-resources"
    target="$HOME/.clap/Vamplet.clap" ;;
  LV2)
    mkdir -p "$HOME/.lv2"
    ln -s "$plugin" "$HOME/.lv2/Vamplet.lv2"
    target=https://www.tonegrove.net/plugins/vamplet ;;
  *) echo "qtractor_test: unknown format $format"; exit 2 ;;
esac

# Qtractor's settings for a run nobody watches: no session backups or auto-save, its messages on
# stderr rather than in its window.
cat > "$HOME/.config/rncbc.org/Qtractor.conf" <<'EOF'
[Default]
AutoMonitor=false
SessionBackup=false

[Options]
Audio\MasterAutoConnect=false
Display\ConfirmRemove=false
Display\StdoutCapture=false

[AutoSave]
Enabled=false
EOF

"$loop_check" input "$work"
sox -M "$work/ramp-L.wav" "$work/ramp-R.wav" -e floating-point -b 32 "$work/ramp.wav" 2>/dev/null
frames=$(awk '$1 == "length" { print $2 }' "$work/plan.txt")
"$session_tool" "$format" "$target" "$work/ramp.wav" "$frames" "$work/loop.qtr"

# A JACK server of the test's own, and an X server with a window manager.
export JACK_DEFAULT_SERVER="vamplet-qtractor-$$"
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 1024 >"$work/jackd.log" 2>&1 &
pids="$pids $!"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids="$pids $!"
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
pids="$pids $!"

LD_PRELOAD="$shim" qtractor "$work/loop.qtr" >"$work/qtractor.log" 2>&1 &
qtractor=$!
pids="$pids $qtractor"
window=
for _ in $(seq 1 150); do
  window=$(xdotool search --name "loop.qtr" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && jack_lsp 2>/dev/null | grep -q "Qtractor:Master/out_2" && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "qtractor_test: Qtractor did not open the session"
  cat "$work/qtractor.log"
  exit 1
fi
sleep 2
if grep -qi "vamplet.*\(error\|fail\|could not\)" "$work/qtractor.log"; then
  echo "qtractor_test: Qtractor reported a problem with Vamplet:"
  cat "$work/qtractor.log"
  exit 1
fi

# From the song's start the transport runs while jack_rec records 12 seconds (20 beats) of the
# master output; the space bar starts and stops it, as in Qtractor's window. The recording ends
# before the transport stops: what a stop sounds like is not this test's matter.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key Home
jack_rec -f "$work/recording.wav" -d 12 -b 32 Qtractor:Master/out_1 Qtractor:Master/out_2 \
  >"$work/jack_rec.log" 2>&1 &
recorder=$!
sleep 0.5
xdotool key space
wait "$recorder"
xdotool key space

# Vamplet's window: a double click on Vamplet in the track's plug-in list (178, 179 from the
# corner of Qtractor's main window as it opens on this screen) opens it; it must draw its
# artwork (thousands of colours; a window without it has about a hundred).
corner=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
set -- $corner
xdotool mousemove $(($1 + 178)) $(($2 + 179)) click --repeat 2 --delay 80 1
editor=
for _ in $(seq 1 50); do
  editor=$(xdotool search --name "^Vamplet - ramp" 2>/dev/null | head -n 1 || true)
  [ -n "$editor" ] && break
  sleep 0.2
done
drawn=0
if [ -n "$editor" ]; then
  for _ in $(seq 1 20); do
    sleep 0.5
    geometry=$(xwininfo -id "$editor" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
    colours=$(import -window root -crop "$geometry" +repage -format '%k' info: 2>/dev/null || echo 0)
    [ "$colours" -gt 1000 ] && drawn=1 && break
  done
fi
import -window root "$shots/qtractor-$format.png" 2>/dev/null || true
if [ "$drawn" != 1 ]; then
  echo "qtractor_test: Vamplet's window did not open or draw in Qtractor (see $shots/qtractor-$format.png)"
  exit 1
fi
echo "qtractor_test: Vamplet's window opened in Qtractor, $geometry, $colours colours"

# A failed run leaves its recording and the servers' logs beside the screenshot.
if ! "$loop_check" recording "$work/recording.wav"; then
  for f in recording.wav qtractor.log jackd.log; do cp "$work/$f" "$shots/$format-$f"; done
  exit 1
fi
