#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, vamplet_<version>_amd64.deb, in build-deb/ (BUILD_DIR to change):
# a release build with Debian's hardening flags, the VST 3 and LV2 bundles and the documentation
# installed under /usr, and the dependencies found by dpkg-shlibdeps. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${BUILD_DIR:-build-deb}
# The flags Debian builds its own packages with (stack protector, fortify, relro, bind-now),
# given on every configure so that a changed flag reaches an existing build folder. The module is
# linked stripped (-s), as a package ships it.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags="$(dpkg-buildflags --get LDFLAGS) -s"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVAMPLET_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
ninja -C "$dir" -j"${JOBS:-2}" vamplet_bundle VampletClap vamplet_lv2_bundle vamplet_changelog
rm -f "$dir"/vamplet_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/vamplet_*_amd64.deb
