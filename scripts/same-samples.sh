#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Exits 0 when two 32-bit float WAV files written by vamplet-render hold the same samples, bit
# for bit: the same frame and channel counts and the same sample data, which ends each file.
# Their headers may differ: the peak chunk carries the time the file was written.
#   same-samples.sh A.wav B.wav
set -euo pipefail
a=$1
b=$2
frames=$(soxi -s "$a")
channels=$(soxi -c "$a")
[ "$(soxi -s "$b")" = "$frames" ] && [ "$(soxi -c "$b")" = "$channels" ] || exit 1
bytes=$((frames * channels * 4))
cmp -s <(tail -c "$bytes" "$a") <(tail -c "$bytes" "$b")
