#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Vamplet's window in Ardour 7's window, on a private virtual X server: Ardour opens a session
# with Vamplet on a track (made headless first), the mixer is shown, a double click on Vamplet in
# the track's strip opens the plug-in's window, and a click on its LOOP button, sent through the
# X server, switches the loop on, and a second click off again. After each click the button must
# look different, and the session Ardour then saves (Ctrl+S) must hold the loop switch as set.
#
#   gui_test.sh BUNDLE LOOP_CHECK SCREENSHOT_DIR [FORMAT]
#
# FORMAT is VST3 (the default; BUNDLE is Vamplet.vst3) or LV2 (BUNDLE is Vamplet.lv2, whose window
# Ardour embeds as it embeds any LV2 X11 window).
# No window manager runs: Ardour's windows sit where they open, and keys go to the window given
# the input focus. The screenshots of every step land in SCREENSHOT_DIR.
set -eu
bundle=$1
loop_check=$2
shots=$3
format=${4:-VST3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_common.sh"

ardour_home ardour-gui
server=
ardour=
finish () {
  if [ -n "$ardour" ]; then
    kill "$ardour" 2>/dev/null || true
    until_true 10 gone "$ardour" || kill -9 "$ardour" 2>/dev/null || true
  fi
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail () {
  echo "gui_test: FAILED: $*"
  [ -n "${DISPLAY:-}" ] && import -window root "$shots/failure.png" 2>/dev/null &&
    echo "gui_test: the screen is in $shots/failure.png"
  if [ -f "$work/ardour.log" ]; then
    echo "--- Ardour's output, last lines:"
    tail -n 20 "$work/ardour.log"
  fi
  exit 1
}
# Polls the command `$@` every half second for up to $timeout seconds (its arguments are
# expanded once, by the caller: what must be read anew each time belongs in a function).
until_true () {
  timeout=$1
  shift
  tries=$((timeout * 2))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    tries=$((tries - 1))
    sleep 0.5
  done
  return 1
}
gone () {
  ! kill -0 "$1" 2>/dev/null
}

ardour_install "$bundle" "$format"
mkdir -p "$shots"
rm -f "$shots"/*.png

# The session, headless: a track with Vamplet, no automation (it would set the loop switch back
# whenever the transport ran).
"$loop_check" input "$work"
ardour_tool "$work/loop" ardour7-lua "$here/loop_session.lua" "$work" plain "$format"
session="$work/loop/loop.ardour"

# The value Ardour holds for Vamplet's loop switch in the saved session.
loop_switch () {
  sed -n 's/.*<Controllable name="Loop1" [^>]* value="\([^"]*\)".*/\1/p' "$session"
}
[ "$(loop_switch)" = 0 ] || fail "the new session has the loop switch at '$(loop_switch)', not 0"

# Ardour's settings as a returning user leaves them: no first-run wizard, the dummy audio
# backend (the session's own) started at once, at the session's rate.
mkdir -p "$HOME/.config/ardour7"
touch "$HOME/.config/ardour7/.a7"
cat > "$HOME/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device=""
               output-device="" sample-rate="44100" buffer-size="1024" n-periods="0"
               input-latency="0" output-latency="0" lm-input="" lm-output="" active="1"
               use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# A private X server of a known size, whatever display this shell has: where Ardour puts its
# windows depends on it. It picks a free display number itself.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/xvfb.log" &
server=$!
until_true 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

/usr/bin/ardour --no-announcements --no-splash "$session" >"$work/ardour.log" 2>&1 &
ardour=$!
# Sets $found to the first window whose name matches $1; true when there is one.
find_window () {
  found=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
  [ -n "$found" ]
}
until_true 120 find_window '^loop - Ardour$' || fail "Ardour's window did not open the session"
main=$found
# Gives Ardour's window the input focus and presses the keys $1, up to three times, until the
# command `$2...`, polled for ten seconds each time, is true (a key pressed while Ardour is still
# busy opening the session can go unheard).
press_until () {
  keys=$1
  shift
  for _ in 1 2 3; do
    xdotool windowfocus "$main"
    xdotool key "$keys"
    until_true 10 "$@" && return 0
  done
  return 1
}

# The mixer (Alt+M), then a double click on Vamplet in the track's strip. Ardour 7.3 draws a
# plug-in placed before the fader on a dark red ground in the strip's processor box: on this
# screen, Vamplet's is the first slot of the first strip, about (331, 214). The probe is the
# slot's upper band, 90 x 3 pixels, red on the whole: a single pixel near the slot's edge fell on
# its switch in one run, whose place moves by a few pixels from run to run.
vamplet_in_strip () {
  [ "$(import -window root -crop 90x3+302+208 -format '%[fx:mean.r > mean.g + 0.1 ? 1 : 0]' info:)" = 1 ]
}
import -window root "$shots/1-session.png"
press_until alt+m vamplet_in_strip || fail "the mixer does not show Vamplet in the track's strip"
import -window root "$shots/2-mixer.png"
xdotool mousemove 331 214 click --repeat 2 --delay 80 1
until_true 30 find_window '^ramp: Vamplet ' || fail "no Vamplet window after the double click"
plugin=$found

# Ardour's window holds its tool bar above the plug-in's own X window, its first sizeable child.
# xwininfo gives that child's size and place on the screen: "0x... ():  WxH+x+y  +X+Y". Ardour
# maps the window before it gives the child its size and the window its place, so this waits for
# a size the editor can have and reads the place a moment later.
find_editor () {
  editor=$(xwininfo -tree -id "$plugin" | awk '$0 ~ /^     0x/ {
    for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+/) { size = $i; abs = $(i + 1) }
    split (size, wh, /[x+]/); split (abs, xy, /\+/)
    if (wh[1] >= 300 && wh[2] >= 150) { print wh[1], wh[2], xy[2], xy[3]; exit } }')
  [ -n "$editor" ]
}
until_true 30 find_editor || fail "no editor view inside the Vamplet window"
sleep 1
find_editor
set -- $editor
width=$1 height=$2 x0=$3 y0=$4
echo "gui_test: Vamplet's view is ${width}x${height} at $x0,$y0"

# The LOOP button: {52, 146, 102, 180} in the window's 500 x 250 layout, scaled to its zoom.
bx=$((x0 + 52 * width / 500)) by=$((y0 + 146 * height / 250))
bw=$((50 * width / 500)) bh=$((34 * height / 250))
button () {
  import -window root -crop "${bw}x${bh}+${bx}+${by}" +repage "$1"
}
drawn () {
  # Drawn, the window's artwork has thousands of colours; a window without it (black, with a
  # little text) has about a hundred.
  colours=$(import -window root -crop "${width}x${height}+${x0}+${y0}" +repage -format '%k' info:)
  [ "$colours" -gt 1000 ]
}
until_true 30 drawn || fail "Vamplet's window did not draw"
sleep 1
import -window root "$shots/3-vamplet.png"

# Clicks LOOP, waits for the button to change, and has Ardour save the session (Ctrl+S): the
# value Ardour then holds for the loop switch is the plug-in's answer to the click. $1 is the
# value it must be, $2 the name of the screenshot after the click.
button_changed () {
  button "$work/after.png"
  changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 0 ] 2>/dev/null
}
saved_again () {
  [ "$(stat -c %Y "$session")" != "$saved" ] && [ -n "$(loop_switch)" ]
}
click_loop () {
  button "$work/before.png"
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
  until_true 10 button_changed || fail "the LOOP button looks the same after the click"
  import -window root "$shots/$2"
  saved=$(stat -c %Y "$session")
  sleep 1 # a save within the same second would not show in the time stamp
  press_until ctrl+s saved_again || fail "Ctrl+S did not save the session"
  echo "gui_test: clicked LOOP, $changed pixels of the button changed, Ardour saved the loop" \
       "switch at $(loop_switch)"
  [ "$(loop_switch)" = "$1" ] || fail "the loop switch is $(loop_switch) after the click, not $1"
}
click_loop 1 4-loop-on.png
click_loop 0 5-loop-off.png
echo "gui_test: passed"
