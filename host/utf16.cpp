// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/utf16.h"

namespace vamplet::host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8 (std::string& out, char32_t c)
{
	// Example: U+00E9 takes the two-byte branch, 0xC0|0x03 then 0x80|0x29, giving 0xC3 0xA9.
	if (c < 0x80)
	{
		out += static_cast<char> (c);
	}
	else if (c < 0x800)
	{
		out += static_cast<char> (0xC0 | (c >> 6));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
	else if (c < 0x10000)
	{
		out += static_cast<char> (0xE0 | (c >> 12));
		out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (c >> 18));
		out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
}

// Decodes one code point starting at text[i]; advances i past it.
char32_t decodeUtf8 (const std::string& text, std::size_t& i)
{
	const auto byte = [&] (std::size_t k) { return static_cast<unsigned char> (text[k]); };
	const unsigned char b0 = byte (i);
	int extra = 0;
	char32_t c = 0;
	char32_t minimum = 0;
	if (b0 < 0x80)
	{
		++i;
		return b0;
	}
	else if ((b0 & 0xE0) == 0xC0)
	{
		extra = 1;
		c = b0 & 0x1F;
		minimum = 0x80;
	}
	else if ((b0 & 0xF0) == 0xE0)
	{
		extra = 2;
		c = b0 & 0x0F;
		minimum = 0x800;
	}
	else if ((b0 & 0xF8) == 0xF0)
	{
		extra = 3;
		c = b0 & 0x07;
		minimum = 0x10000;
	}
	else
	{
		// A continuation byte, or a byte of 0xF8 or above, in lead position becomes one
		// replacement and consumes one byte.
		++i;
		return kReplacement;
	}
	for (int k = 1; k <= extra; ++k)
	{
		// On a missing or wrong continuation byte only the lead is consumed, so decoding resumes
		// at the byte that broke the sequence.
		if (i + k >= text.size () || (byte (i + k) & 0xC0) != 0x80)
		{
			++i;
			return kReplacement;
		}
		c = (c << 6) | (byte (i + k) & 0x3F);
	}
	i += static_cast<std::size_t> (extra) + 1;
	// Overlong forms (0xC0 0x80 decodes to 0, below the two-byte minimum 0x80), values past
	// U+10FFFF and surrogate values all become U+FFFD, with every byte of the sequence consumed.
	if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		return kReplacement;
	return c;
}

} // namespace

std::string utf16ToUtf8 (const char16_t* text, std::size_t maxUnits)
{
	std::string out;
	if (!text)
		return out;
	for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i)
	{
		char32_t c = text[i];
		if (c >= 0xD800 && c <= 0xDBFF)
		{
			// The terminating NUL fails the low-surrogate test, so a high surrogate at the very
			// end becomes U+FFFD and the loop then stops at the NUL.
			const bool pair = i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
			if (pair)
			{
				// Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
				c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t> (text[i + 1]) - 0xDC00);
				++i;
			}
			else
			{
				c = kReplacement;
			}
		}
		else if (c >= 0xDC00 && c <= 0xDFFF)
		{
			c = kReplacement;
		}
		appendUtf8 (out, c);
	}
	return out;
}

std::u16string utf8ToUtf16 (const std::string& text)
{
	std::u16string out;
	std::size_t i = 0;
	while (i < text.size ())
	{
		const char32_t c = decodeUtf8 (text, i);
		if (c >= 0x10000)
		{
			// The reverse split: U+1F600 minus 0x10000 is 0xF600, whose top ten bits give D83D and
			// low ten bits give DE00.
			out += static_cast<char16_t> (0xD800 + ((c - 0x10000) >> 10));
			out += static_cast<char16_t> (0xDC00 + ((c - 0x10000) & 0x3FF));
		}
		else
		{
			out += static_cast<char16_t> (c);
		}
	}
	return out;
}

void utf8ToUtf16 (const std::string& text, char16_t* out, std::size_t capacity)
{
	if (!out || capacity == 0)
		return;
	const std::u16string wide = utf8ToUtf16 (text);
	// One unit is kept for the NUL, so a capacity of 1 writes only the terminator.
	std::size_t n = wide.size () < capacity - 1 ? wide.size () : capacity - 1;
	// Do not split a surrogate pair.
	if (n > 0 && n < wide.size () && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
		--n;
	wide.copy (out, n);
	out[n] = 0;
}

} // namespace vamplet::host
