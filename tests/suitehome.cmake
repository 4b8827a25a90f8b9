# SPDX-License-Identifier: GPL-3.0-or-later
# The suite's temporary home and the guard of the real one.
#   MODE=record: empties SUITE_HOME and writes a snapshot of the real home directories to STATE.
#   MODE=verify: fails when the real home directories differ from STATE, or when a test of the
#                suite in BUILD_DIR runs without HOME=SUITE_HOME; then removes SUITE_HOME.
# The snapshot holds every entry (type, size, time, mode) of the folders the plug-in, the host
# tools and the scripts write to: .tonegrove and .vst3. The rest of a home is left out, since
# programs outside the suite (profilers, editors) change it on a shared machine.
cmake_minimum_required(VERSION 3.22)

function(snapshot out)
  execute_process(
    COMMAND sh -c [[
      { printf '%s\n' "$HOME"; getent passwd "$(id -u)" | cut -d: -f6; } | sort -u |
      while IFS= read -r h; do
        [ -n "$h" ] && [ -d "$h" ] || continue
        find "$h/.tonegrove" "$h/.vst3" -printf '%p %y %s %T@ %m\n' 2>/dev/null
      done | LC_ALL=C sort]]
    OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot list the real home: ${rc}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "record")
  file(REMOVE_RECURSE "${SUITE_HOME}")
  file(MAKE_DIRECTORY "${SUITE_HOME}")
  snapshot(before)
  file(WRITE "${STATE}" "${before}")
  return()
endif()

if(NOT MODE STREQUAL "verify")
  message(FATAL_ERROR "MODE must be record or verify")
endif()

set(failed FALSE)
file(READ "${STATE}" before)
snapshot(after)
if(NOT before STREQUAL after)
  string(REPLACE "\n" ";" before_lines "${before}")
  string(REPLACE "\n" ";" after_lines "${after}")
  set(gone ${before_lines})
  list(REMOVE_ITEM gone ${after_lines})
  set(new ${after_lines})
  list(REMOVE_ITEM new ${before_lines})
  message(SEND_ERROR "The real home changed while the tests ran.\n"
                     "Gone or changed: ${gone}\nNew or changed: ${new}")
  set(failed TRUE)
endif()

# Every test but this fixture pair must run in the temporary home.
execute_process(COMMAND "${CTEST}" --show-only=json-v1 --test-dir "${BUILD_DIR}"
                OUTPUT_VARIABLE json RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list the tests: ${rc}")
endif()
string(JSON count LENGTH "${json}" tests)
set(missing "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON test GET "${json}" tests ${i})
    string(JSON name GET "${test}" name)
    if(name MATCHES "^suite\\.(TemporaryHome|RealHomeUnchanged)$")
      continue()
    endif()
    string(JSON environment ERROR_VARIABLE none GET "${test}" properties)
    string(FIND "${environment}" "\"HOME=${SUITE_HOME}\"" at)
    if(at EQUAL -1)
      list(APPEND missing "${name}")
    endif()
  endforeach()
endif()
if(missing)
  list(LENGTH missing n)
  list(SUBLIST missing 0 10 first)
  string(REPLACE ";" "\n  " first "${first}")
  message(SEND_ERROR "${n} tests run without the temporary HOME, among them:\n  ${first}")
  set(failed TRUE)
endif()

if(NOT failed)
  file(REMOVE_RECURSE "${SUITE_HOME}")
endif()
