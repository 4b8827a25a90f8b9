// SPDX-License-Identifier: GPL-3.0-or-later
// The product's names as every plug-in format declares them, and its version (CMakeLists.txt).
#pragma once

namespace vamplet {

constexpr const char* kVendor = "Tonegrove";
constexpr const char* kVendorUrl = "https://www.tonegrove.net";
constexpr const char* kVendorEmail = "mailto:support@tonegrove.net";
constexpr const char* kProcessorName = "Vamplet";
constexpr const char* kVersion = VAMPLET_VERSION;

} // namespace vamplet
