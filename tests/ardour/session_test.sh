#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Vamplet in a headless Ardour 7 session: a stereo region through the plug-in, its loop switched
# on and off, sized and reversed by Ardour's automation at 100 BPM, exported by Ardour, and every
# exported sample checked against the input sample the loop must play there on Ardour's grid.
#
#   session_test.sh BUNDLE LOOP_CHECK [FORMAT]
#
# FORMAT is VST3 (the default; BUNDLE is Vamplet.vst3) or LV2 (BUNDLE is Vamplet.lv2).
set -eu
bundle=$1
loop_check=$2
format=${3:-VST3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_common.sh"

ardour_home ardour-session
trap 'rm -rf "$work"' EXIT
ardour_install "$bundle" "$format"
"$loop_check" input "$work"
ardour_tool "$work/loop" ardour7-lua "$here/loop_session.lua" "$work" build "$format"
ardour_tool "$work/export" ardour7-lua "$here/loop_session.lua" "$work" export
"$loop_check" check "$work/export/loop.wav"
