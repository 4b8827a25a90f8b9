# SPDX-License-Identifier: GPL-3.0-or-later
# Copies a built bundle into the plug-in folder of the user running the build (HOME as it is when
# this runs, not when the build was configured):
#   cmake -DBUNDLE=path/Vamplet.vst3 [-DFOLDER=.vst3] -P install_user.cmake
# FOLDER is the folder under HOME that hosts search for the bundle's format (.vst3 by default,
# .lv2 for LV2 bundles).
if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
  message(FATAL_ERROR "no bundle at '${BUNDLE}'")
endif()
if("$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set: no user folder to install into")
endif()
if(NOT FOLDER)
  set(FOLDER .vst3)
endif()
get_filename_component(name "${BUNDLE}" NAME)
set(target "$ENV{HOME}/${FOLDER}/${name}")
file(REMOVE_RECURSE "${target}")
file(MAKE_DIRECTORY "$ENV{HOME}/${FOLDER}")
file(COPY "${BUNDLE}" DESTINATION "$ENV{HOME}/${FOLDER}" USE_SOURCE_PERMISSIONS)
message(STATUS "Installed ${name} into $ENV{HOME}/${FOLDER}")
