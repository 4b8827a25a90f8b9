#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Opens each bundle's window in our host, one fresh process per run, and prints what it costs:
# the time from attaching the view to its first frame on the X server, the resident memory the
# window adds, a second window's share, the peak, and the host's processor time while the
# window sits idle. Vamplet and Debian's ZamDelay are measured in the same run.
#
#   bench/window_cost.sh [BUILD_DIR] [REPEATS] [MORE_BUNDLES...]
#
# BUILD_DIR holds bench/window_cost and Vamplet.vst3 (default: build). Runs on $DISPLAY, or on a
# private Xvfb when there is none. Each bundle runs REPEATS times (default 3), one line a run.
set -eu
BUILD=${1:-build}
REPEATS=${2:-3}
shift 2 2>/dev/null || shift $#
COST=$BUILD/bench/window_cost
for f in "$COST" "$BUILD/Vamplet.vst3" /usr/lib/vst3/ZamDelay.vst3; do
    [ -e "$f" ] || { echo "window_cost.sh: missing $f (ninja -C $BUILD window_cost Vamplet; apt-get install zam-plugins)" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../tests/widgets/with_display.sh" "$0" "$BUILD" "$REPEATS" "$@"
fi
export HOME="${HOME:-/tmp}"
for bundle in "$BUILD/Vamplet.vst3" /usr/lib/vst3/ZamDelay.vst3 "$@"; do
    i=0
    while [ "$i" -lt "$REPEATS" ]; do
        printf '%-28s ' "$(basename "$bundle")"
        "$COST" "$bundle" 5
        i=$((i + 1))
    done
done
