# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Ardour tests: a HOME of the test's own with Vamplet in it, and Ardour's tools
# run so that one of their own crashes does not pass for a verdict on Vamplet.

# Makes $work, a folder named after $1 inside the suite's temporary HOME, for the test to remove
# when it ends, and points HOME at $work/home, where Ardour keeps its settings and caches.
ardour_home () {
  work=$(mktemp -d "${HOME:-/tmp}/$1.XXXXXX")
  export HOME="$work/home"
  unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
  mkdir -p "$HOME"
}

# Puts the bundle $1 where Ardour finds it, as it finds any. A VST 3 bundle (format $2 VST3, the
# default) goes in ~/.vst3 and is indexed by Ardour's VST 3 scanner into the plug-in cache
# (Ardour's Lua session tool reads the cache and scans nothing); an LV2 bundle (LV2) goes in
# ~/.lv2, which Ardour reads through lilv as it starts.
ardour_install () {
  if [ "${2:-VST3}" = LV2 ]; then
    mkdir -p "$HOME/.lv2"
    ln -s "$(cd "$1" && pwd)" "$HOME/.lv2/Vamplet.lv2"
    return
  fi
  mkdir -p "$HOME/.vst3"
  ln -s "$(cd "$1" && pwd)" "$HOME/.vst3/Vamplet.vst3"
  LD_LIBRARY_PATH=/usr/lib/ardour7 \
    /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Vamplet.vst3"
}

# Runs one of Ardour's command-line tools, `$2...`, after emptying the folder $1 it writes to.
# Ardour 7.3's tools crash now and then on this system (heap corruption as a session closes or
# an export runs: glibc aborts) or hang; they do so as often with sessions that do not hold
# Vamplet, and valgrind finds no bad memory access, Vamplet's or Ardour's, in a whole export. So a
# run that dies of a signal or hangs is said, and run again, up to three times; a tool that fails
# on its own (a message and an exit status) fails the test at once.
ardour_tool () {
  out=$1
  shift
  for attempt in 1 2 3; do
    rm -rf "$out"
    status=0
    timeout 120 "$@" || status=$?
    [ "$status" -lt 124 ] && return "$status"
    echo "ardour_tool: $(basename "$1") ended with status $status (124: hung; 128 + n: signal n)" \
         "on attempt $attempt"
  done
  return 1
}
