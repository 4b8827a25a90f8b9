# SPDX-License-Identifier: GPL-3.0-or-later
# One check of the built LV2 bundle with a tool from Debian's LV2 packages:
#   lv2info        lilv reads the bundle and describes the plug-in without an error or a warning;
#   lv2apply       the plug-in processes a WAV file into one of the same length and channels, and
#                  passes it through untouched when disabled;
#   sord_validate  the bundle's Turtle is valid against the LV2 schemas (SCHEMAS, |-separated).
set(ENV{LV2_PATH} "${LV2_PATH}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "lv2info")
  run(lv2info "${URI}")
  if(NOT err STREQUAL "" OR out MATCHES "[Ee]rror|[Ww]arning")
    message(FATAL_ERROR "lv2info complained:\n${err}\n${out}")
  endif()
  # What a host learns: the name, the maker, the state interface, every port, the X11 window in
  # its own binary.
  foreach(expected "Name: +Vamplet" "Author: +Tonegrove" "state#interface" "Symbol: +control"
                   "Symbol: +loop1_value" "Symbol: +enabled" "Designation: +http://lv2plug.in/ns/lv2core#enabled"
                   "vamplet#ui\n\t+Class: +http://lv2plug.in/ns/extensions/ui#X11UI" "Binary: +[^\n]*/Vamplet_ui[.]so")
    if(NOT out MATCHES "${expected}")
      message(FATAL_ERROR "lv2info does not show '${expected}':\n${out}")
    endif()
  endforeach()
elseif(CHECK STREQUAL "lv2apply")
  # Two seconds of stereo sawtooth waves written by sox, through the plug-in with its defaults,
  # with the loop switched on and disabled.
  # 32-bit float samples, so the file carries exactly what the plug-in is given and gives back.
  run(sox -n -r 44100 -c 2 -e floating-point -b 32 "${WORK}/in.wav" synth 2 sawtooth 110 sawtooth 220)
  run(lv2apply -i "${WORK}/in.wav" -o "${WORK}/out.wav" "${URI}")
  run(lv2apply -i "${WORK}/in.wav" -o "${WORK}/looped.wav" -c loop1 1 -c loop1_value 4 "${URI}")
  run(lv2apply -i "${WORK}/in.wav" -o "${WORK}/bypassed.wav" -c enabled 0 "${URI}")
  # Disabled (lv2:enabled 0) it passes the input through untouched, from the first sample.
  foreach(wav in bypassed)
    run(sox "${WORK}/${wav}.wav" -t f32 "${WORK}/${wav}.f32")
    file(SHA256 "${WORK}/${wav}.f32" sum_${wav})
  endforeach()
  if(NOT sum_in STREQUAL sum_bypassed)
    message(FATAL_ERROR "disabled, the plug-in did not pass its input through")
  endif()
  run(soxi -s "${WORK}/in.wav")
  set(frames "${out}")
  foreach(result out looped)
    run(soxi -s "${WORK}/${result}.wav")
    if(NOT out STREQUAL frames)
      message(FATAL_ERROR "${result}.wav has ${out} frames, the input ${frames}")
    endif()
    run(soxi -c "${WORK}/${result}.wav")
    if(NOT out MATCHES "^2")
      message(FATAL_ERROR "${result}.wav has ${out} channels")
    endif()
  endforeach()
elseif(CHECK STREQUAL "sord_validate")
  string(REPLACE "|" ";" schemas "${SCHEMAS}")
  file(GLOB ours "${BUNDLE}/*.ttl")
  run(sord_validate ${schemas} ${ours})
  if(NOT "${out}${err}" MATCHES "Found 0 errors")
    message(FATAL_ERROR "sord_validate:\n${out}\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown check '${CHECK}'")
endif()
