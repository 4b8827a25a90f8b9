// SPDX-License-Identifier: GPL-3.0-or-later
// Hands a local document to the desktop's opener (xdg-open) without waiting for it: the opener
// runs detached in a session of its own, so the host's UI thread never blocks on it and no
// child is left for the host to reap.
#pragma once

#include <string>

namespace vamplet {

// "file://" and the path, with every byte outside the unreserved characters and "/"
// percent-encoded.
std::string fileUrl (const std::string& path);

// Starts "xdg-open <fileUrl(path)>" detached. False when the path is not absolute, xdg-open
// cannot be found on PATH, or the process cannot be started; nothing is opened then.
bool openDocument (const std::string& path);

} // namespace vamplet
