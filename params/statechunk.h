// SPDX-License-Identifier: GPL-3.0-or-later
// The component state chunk: version (int32, 1), count (int32, 14), then the 14 parameter values
// as doubles in ID order; native byte order (little-endian), 120 bytes. The processor writes
// and reads it, the controller reads it to show what the processor plays; both use the one
// reader below.
#pragma once

#include "params/paramids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vamplet {

constexpr int32_t kChunkVersion = 1;
constexpr int kChunkHeaderBytes = 8;
constexpr int kChunkValueBytes = 8;
constexpr int kChunkBytes = kChunkHeaderBytes + kChunkValueBytes * kNumEngineParams; // 120

// The chunk for all parameter values.
inline void writeChunk (const double (&values)[kNumEngineParams], unsigned char (&out)[kChunkBytes])
{
	const int32_t header[2] = {kChunkVersion, kNumEngineParams};
	std::memcpy (out, header, sizeof (header));
	std::memcpy (out + kChunkHeaderBytes, values, sizeof (values));
}

// Validating reader that neither allocates nor touches an engine: accepts exactly version 1,
// a count of 1..14, size >= 8 + 8 * count and finite values. On success fills out[0..count-1]
// and *count and returns true; on failure returns false and leaves out/count untouched.
inline bool parseChunk (const void* data, int size, double out[kNumEngineParams], int* count)
{
	if (!data || !out || !count || size < kChunkHeaderBytes)
		return false;
	const auto* bytes = static_cast<const unsigned char*> (data);
	int32_t version = 0;
	int32_t n = 0;
	std::memcpy (&version, bytes, sizeof (version));
	std::memcpy (&n, bytes + 4, sizeof (n));
	if (version != kChunkVersion || n < 1 || n > kNumEngineParams)
		return false;
	if (size < kChunkHeaderBytes + kChunkValueBytes * n)
		return false;
	double values[kNumEngineParams];
	for (int i = 0; i < n; ++i)
	{
		std::memcpy (&values[i], bytes + kChunkHeaderBytes + kChunkValueBytes * i, sizeof (double));
		if (!std::isfinite (values[i]))
			return false;
	}
	std::copy (values, values + n, out);
	*count = n;
	return true;
}

} // namespace vamplet
