# SPDX-License-Identifier: GPL-3.0-or-later
# Copies a built bundle into the plug-in folder of the user running the build (HOME as it is when
# this runs, not when the build was configured):
#   cmake -DBUNDLE=path/Vamplet.vst3 -P install_user.cmake               (into ~/.vst3)
#   cmake -DBUNDLE=path/Vamplet.clap -DFOLDER=.clap -P install_user.cmake (into ~/.clap)
#   cmake -DBUNDLE=path/Vamplet.lv2 -DFOLDER=.lv2 -P install_user.cmake   (into ~/.lv2)
# VST 3 and LV2 bundles are folders, a CLAP plug-in one file.
if(NOT BUNDLE OR NOT EXISTS "${BUNDLE}")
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
