// SPDX-License-Identifier: GPL-3.0-or-later
//
// ScopedFlushDenormals: sets the SSE unit's flush-to-zero and denormals-are-zero modes for the
// lifetime of the object and restores the caller's mode after it.
//
// Recursive filters that decay on silence (phaser stages, smoothers, the reverb's memories)
// end up in denormal numbers, which x86 processors handle some hundred times slower than normal
// ones. With both modes set such results and operands count as zero. The blocks keep their own
// explicit guards (exponent tests, noise offsets) for the extended-precision x87 arithmetic,
// which these modes do not reach, and for callers that process outside this scope.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace vamplet {

class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(__x86_64__)
	ScopedFlushDenormals () : saved (_mm_getcsr ())
	{
		_mm_setcsr (saved | kFlushToZero | kDenormalsAreZero);
	}
	~ScopedFlushDenormals ()
	{
		_mm_setcsr (saved);
	}
#else
	ScopedFlushDenormals () = default;
#endif
	ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
	ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
	static constexpr unsigned int kFlushToZero = 0x8000;      // MXCSR bit 15
	static constexpr unsigned int kDenormalsAreZero = 0x0040; // MXCSR bit 6
	unsigned int saved;
#endif
};

} // namespace vamplet
