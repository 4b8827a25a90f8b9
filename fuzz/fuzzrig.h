// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the fuzz targets: a scratch HOME (the per-user files of the fuzzed code go
// there, never into the real account), a host stream that hands out the fuzz bytes in pieces of
// a chosen size, and a check that stops the run with a message when a property breaks.
#pragma once

#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace vamplet::fuzz {

// Points HOME at a fresh temporary folder for the whole run and removes it at exit. The folder
// is in memory where the system offers it: the file targets rewrite a file per input.
inline const std::string& scratchHome ()
{
	static const std::string home = [] {
		std::string pattern = std::filesystem::is_directory ("/dev/shm") ? "/dev/shm" : "/tmp";
		pattern += "/vamplet-fuzz-home-XXXXXX";
		std::string dir = mkdtemp (pattern.data ());
		setenv ("HOME", dir.c_str (), 1);
		std::atexit ([] {
			std::error_code ec;
			std::filesystem::remove_all (std::getenv ("HOME"), ec);
		});
		return dir;
	}();
	return home;
}

// A property of the code under test broke: report and abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                                \
	do                                                                                                  \
	{                                                                                                   \
		if (!(cond))                                                                                    \
		{                                                                                               \
			std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);              \
			std::abort ();                                                                              \
		}                                                                                               \
	} while (0)

// A read-only host stream over the fuzz bytes that returns at most `piece` bytes per read
// (hosts may hand out a stream in pieces). Lives on the stack: reference counting is a no-op.
class PieceStream : public Steinberg::IBStream
{
public:
	PieceStream (const uint8_t* data, size_t size, size_t piece)
	: data (data), size (size), piece (piece == 0 ? size : piece)
	{
	}

	Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
	                                    Steinberg::int32* numBytesRead) override
	{
		if (numBytes < 0 || !buffer)
			return Steinberg::kInvalidArgument;
		const size_t n = std::min ({static_cast<size_t> (numBytes), size - pos, piece});
		std::memcpy (buffer, data + pos, n);
		pos += n;
		if (numBytesRead)
			*numBytesRead = static_cast<Steinberg::int32> (n);
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override
	{
		return Steinberg::kResultFalse;
	}
	Steinberg::tresult PLUGIN_API seek (Steinberg::int64 p, Steinberg::int32 mode,
	                                    Steinberg::int64* result) override
	{
		Steinberg::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : size;
		Steinberg::int64 target = base + p;
		if (target < 0 || target > static_cast<Steinberg::int64> (size))
			return Steinberg::kResultFalse;
		pos = static_cast<size_t> (target);
		if (result)
			*result = target;
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API tell (Steinberg::int64* p) override
	{
		if (p)
			*p = static_cast<Steinberg::int64> (pos);
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
	{
		*obj = nullptr;
		return Steinberg::kNoInterface;
	}
	Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
	Steinberg::uint32 PLUGIN_API release () override { return 1; }

private:
	const uint8_t* data;
	size_t size;
	size_t piece;
	size_t pos = 0;
};

// The first fuzz byte picks the piece size of the stream (0: all at once), the rest is the
// stream's content.
inline PieceStream streamFrom (const uint8_t* data, size_t size)
{
	if (size == 0)
		return PieceStream (data, 0, 0);
	return PieceStream (data + 1, size - 1, data[0] % 32);
}

} // namespace vamplet::fuzz
