// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file with arbitrary content: reading it leaves the view size a finite value in
// [0, 1]; saving the defaults into it and reading it back gives exactly the saved view size, and
// resetting them makes the next read apply nothing.
#include "fuzz/fuzzrig.h"

#include "plugin/userfolders.h"
#include "plugin/hiddenparameters.h"
#include "plugin/settingsfile.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using vamplet::HiddenParameters;

namespace {

double readViewSize ()
{
	HiddenParameters hidden;
	vamplet::SettingsFile::read (hidden);
	return hidden.getParamValue (HiddenParameters::kViewSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static const std::string file = [] {
		vamplet::fuzz::scratchHome ();
		vamplet::prepareSettingsFolder ();
		return vamplet::SettingsFile::path ();
	}();
	std::ofstream (file, std::ios::binary | std::ios::trunc)
	    .write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));

	const double view = readViewSize ();
	FUZZ_CHECK (std::isfinite (view) && view >= 0.0 && view <= 1.0);

	FUZZ_CHECK (vamplet::SettingsFile::saveAsDefault (0.25));
	FUZZ_CHECK (readViewSize () == 0.25);
	FUZZ_CHECK (vamplet::SettingsFile::resetDefault ());
	FUZZ_CHECK (readViewSize () == 0.0);
	return 0;
}
