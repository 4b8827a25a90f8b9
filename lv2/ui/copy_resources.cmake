# SPDX-License-Identifier: GPL-3.0-or-later
# Copies what the window reads from its resource folder (FROM, the VST 3 bundle's resources) into
# the LV2 bundle's Resources folder (TO): the artwork, the fonts and the manual the help button
# opens. The VST 3 bundle's own files (module information, snapshots, licences) stay behind.
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
file(GLOB pictures "${FROM}/*.png")
file(COPY ${pictures} "${FROM}/manual.html" "${FROM}/manual.css" "${FROM}/Fonts" DESTINATION "${TO}")
