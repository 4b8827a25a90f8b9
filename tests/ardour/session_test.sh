#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Vamplet in a headless Ardour 7 session: a stereo region through the plug-in, its loop switched
# on and off, sized and reversed by Ardour's automation at 100 BPM, exported by Ardour, and every
# exported sample checked against the input sample the loop must play there on Ardour's grid.
#
#   session_test.sh BUNDLE LOOP_CHECK
#
# Ardour finds the plug-in the way it finds any: the bundle in ~/.vst3 of a HOME of this test's
# own (inside the suite's temporary one), indexed by Ardour's VST 3 scanner into that HOME's
# plug-in cache, which Ardour's Lua session tool reads.
set -eu
bundle=$1
loop_check=$2
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${HOME:-/tmp}/ardour-session.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME/.vst3"
ln -s "$(cd "$bundle" && pwd)" "$HOME/.vst3/Vamplet.vst3"

LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Vamplet.vst3"
"$loop_check" input "$work"
ardour7-lua "$here/loop_session.lua" "$work" build
ardour7-lua "$here/loop_session.lua" "$work" export
"$loop_check" check "$work/export/loop.wav"
