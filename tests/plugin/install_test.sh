#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installing as a Linux plug-in: `cmake --install BUILD --prefix P` puts the bundle, with its
# licences, module information and snapshots, under P/lib/vst3, the CLAP build under P/lib/clap
# and the manual under P/share/doc/vamplet; the per-user installs put the bundle and the CLAP
# build under the HOME of whoever runs them, whatever HOME was when the build was configured.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
fail () { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
bundle=$prefix/lib/vst3/Vamplet.vst3
[ -f "$bundle/Contents/x86_64-linux/Vamplet.so" ] || fail "no module under $prefix/lib/vst3"
[ -f "$prefix/lib/clap/Vamplet.clap" ] || fail "no Vamplet.clap under $prefix/lib/clap"
for f in GPL-3.0.txt VST3-SDK-LICENSE.txt VSTGUI-LICENSE.txt CLAP-LICENSE.txt SimpleIni-copyright.txt README.txt; do
  [ -s "$bundle/Contents/Resources/Licences/$f" ] || fail "the installed bundle lacks Licences/$f"
done
[ -s "$bundle/Contents/Resources/Fonts/LGPL-2.1" ] || fail "the installed bundle lacks the fonts' licence"
# What hosts scan without loading the module.
[ -s "$bundle/Contents/Resources/moduleinfo.json" ] || fail "the installed bundle lacks moduleinfo.json"
[ "$(ls "$bundle/Contents/Resources/Snapshots" | grep -c '_snapshot.*\.png$')" = 2 ] ||
  fail "the installed bundle lacks its two snapshots"
[ -s "$prefix/share/doc/vamplet/manual.html" ] || fail "no manual under $prefix/share/doc/vamplet"

HOME=$home cmake -DBUNDLE="$build/Vamplet.vst3" -P "$src/cmake/install_user.cmake" >/dev/null
[ -f "$home/.vst3/Vamplet.vst3/Contents/x86_64-linux/Vamplet.so" ] || fail "no bundle in the running user's ~/.vst3"
HOME=$home cmake -DBUNDLE="$build/Vamplet.clap" -DFOLDER=.clap -P "$src/cmake/install_user.cmake" >/dev/null
[ -f "$home/.clap/Vamplet.clap" ] || fail "no Vamplet.clap in the running user's ~/.clap"
echo "install_test: passed"
