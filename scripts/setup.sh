#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the build, the tools and the tests need, when missing.
# Safe to run again: it only calls apt-get when something is absent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsimpleini-dev libicu-dev
  libsndfile1-dev
  libxcb1-dev libxcb-util-dev libxcb-cursor-dev libxcb-keysyms1-dev libxcb-xkb-dev
  libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev libcairo2-dev libpango1.0-dev
  libfontconfig1-dev libfreetype-dev libglib2.0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick
  # The Debian package: its checker.
  lintian
  sox
  ardour zam-plugins
  # Qtractor, which hosts the CLAP and LV2 builds, on a JACK server with the dummy backend and a
  # small window manager; zlib for the Qtractor session writer (Qtractor compresses plug-in state).
  qtractor jackd2 openbox zlib1g-dev
  # The LV2 build: the LV2 headers and schemas, lilv for the render tool's LV2 loader, and the
  # LV2 tools the tests run (lv2info, lv2apply; sord_validate).
  lv2-dev liblilv-dev lilv-utils sordi
  # Window artwork and fonts: Wine's free Tahoma, bundled into the plug-in's resources.
  fonts-wine libfontconfig-dev
  # Widget and window tests: a private X server when there is no display, and mouse input
  # sent through it (XTest).
  xauth libxcb-xtest0-dev
  # Fuzz targets: clang with libFuzzer and its sanitizer runtimes.
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
