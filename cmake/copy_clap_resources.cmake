# SPDX-License-Identifier: GPL-3.0-or-later
# Mirrors the window's resources from the VST 3 bundle (FROM) into the CLAP build's resource
# folder (TO): everything but the VST 3 module information and its snapshots. Files already
# copied and unchanged are left as they are.
if(NOT FROM OR NOT TO OR NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "copy_clap_resources: FROM='${FROM}' TO='${TO}'")
endif()
file(COPY "${FROM}/" DESTINATION "${TO}"
  PATTERN moduleinfo.json EXCLUDE
  PATTERN Snapshots EXCLUDE)
