# SPDX-License-Identifier: GPL-3.0-or-later
# Copies a built bundle into the VST 3 folder of the user running the build (HOME as it is when
# this runs, not when the build was configured):  cmake -DBUNDLE=path/Vamplet.vst3 -P install_user.cmake
if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
  message(FATAL_ERROR "no bundle at '${BUNDLE}'")
endif()
if("$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set: no user folder to install into")
endif()
get_filename_component(name "${BUNDLE}" NAME)
set(target "$ENV{HOME}/.vst3/${name}")
file(REMOVE_RECURSE "${target}")
file(MAKE_DIRECTORY "$ENV{HOME}/.vst3")
file(COPY "${BUNDLE}" DESTINATION "$ENV{HOME}/.vst3" USE_SOURCE_PERMISSIONS)
message(STATUS "Installed ${name} into $ENV{HOME}/.vst3")
