#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang, libFuzzer, ASan+UBSan) in build-fuzz and runs each for the
# given number of seconds, starting from the seed corpus in fuzz/corpus/<target>.
#   fuzz/run.sh SECONDS [TARGET...]      (default: every target)
# New corpus entries go to build-fuzz/fuzz-corpus/<target>, crashes to build-fuzz/fuzz-findings.
# Prints one line per target: executions, corpus size, findings. Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(processor_state controller_state component_state midi_assign settings_file
           audio_data midi_note param_string lv2_atoms)
fi

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVAMPLET_FUZZ=ON -DVAMPLET_BENCH=OFF >/dev/null
fi
# The build log is shown only when the build fails.
ninja -C "$build" -j"${JOBS:-2}" fuzz >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp}

failed=0
printf '%-18s %12s %8s %8s  %s\n' target executions exec/s corpus findings
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz-$t.log"
  status=0
  # Leaks are checked once at exit: checking after every input costs most of the speed of the
  # message targets.
  "$build/fuzz/fuzz_$t" "$corpus" "fuzz/corpus/$t" -max_total_time="$seconds" -detect_leaks=0 \
    -print_final_stats=1 -artifact_prefix="$findings/$t-" ${FUZZ_ARGS:-} >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ] && ! grep -q -E 'ERROR: |runtime error|check failed|Sanitizer' "$log"; then
    result=0
  else
    result="CRASH (see $log)"
    failed=1
  fi
  printf '%-18s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "$size" "$result"
done
exit $failed
