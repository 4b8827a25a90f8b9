// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle's artwork and fonts: every bitmap the window and the settings panel load exists at
// 100 %, 150 % and 200 % with the size its control needs, every frame carries a picture, the
// frames of a strip differ, and the scales show the same picture. The fonts resolve by the
// family names the window asks for, from the bundle alone.
#include "resources/artwork_catalog.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vamplet::art;

namespace vamplet::art {
void PrintTo (const ArtworkSet& set, std::ostream* os)
{
	*os << set.file100;
}
} // namespace vamplet::art

namespace {

const std::string kResources = VAMPLET_RESOURCES_DIR;

using Surface = std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)>;

Surface loadPng (const std::string& name)
{
	return Surface (cairo_image_surface_create_from_png ((kResources + "/" + name).c_str ()),
	                cairo_surface_destroy);
}

// Summary of one frame: how much of it is visible, its contrast, and its average colour
// (premultiplied, so transparent pixels count as black-transparent).
struct FrameStats
{
	double coverage = 0;  // share of pixels with any opacity
	double lumaRange = 0; // brightest minus darkest visible pixel, 0..255
	double mean[4] = {};  // average of each byte, 0..255
};

FrameStats frameStats (cairo_surface_t* s, int frame, int frameHeight)
{
	cairo_surface_flush (s);
	const int w = cairo_image_surface_get_width (s);
	const int stride = cairo_image_surface_get_stride (s);
	const unsigned char* data = cairo_image_surface_get_data (s) + stride * frameHeight * frame;
	FrameStats st;
	double lo = 255, hi = 0;
	long visible = 0;
	for (int y = 0; y < frameHeight; ++y)
		for (int x = 0; x < w; ++x)
		{
			const unsigned char* p = data + y * stride + x * 4;
			for (int c = 0; c < 4; ++c)
				st.mean[c] += p[c];
			if (p[3] == 0)
				continue;
			++visible;
			const double luma = (0.11 * p[0] + 0.59 * p[1] + 0.3 * p[2]) * 255.0 / p[3];
			lo = std::fmin (lo, luma);
			hi = std::fmax (hi, luma);
		}
	const double n = double (w) * frameHeight;
	for (double& m : st.mean)
		m /= n;
	st.coverage = visible / n;
	st.lumaRange = visible ? hi - lo : 0;
	return st;
}

// Share of pixels whose colour differs noticeably between two frames of one strip.
double changedShare (cairo_surface_t* s, int a, int b, int frameHeight)
{
	const int w = cairo_image_surface_get_width (s);
	const int stride = cairo_image_surface_get_stride (s);
	const unsigned char* pa = cairo_image_surface_get_data (s) + stride * frameHeight * a;
	const unsigned char* pb = cairo_image_surface_get_data (s) + stride * frameHeight * b;
	long changed = 0;
	for (int y = 0; y < frameHeight; ++y)
		for (int x = 0; x < w * 4; x += 4)
		{
			const unsigned char* p = pa + y * stride + x;
			const unsigned char* q = pb + y * stride + x;
			int d = 0;
			for (int c = 0; c < 4; ++c)
				d = std::max (d, std::abs (p[c] - q[c]));
			changed += d > 24;
		}
	return changed / (double (w) * frameHeight);
}

double meanDistance (const FrameStats& a, const FrameStats& b)
{
	double d = 0;
	for (int c = 0; c < 4; ++c)
		d = std::fmax (d, std::fabs (a.mean[c] - b.mean[c]));
	return d;
}

class Artwork : public testing::TestWithParam<ArtworkSet>
{
};

TEST_P (Artwork, EveryScaleHasItsSizeAndAVisiblePicture)
{
	const ArtworkSet& set = GetParam ();
	FrameStats firstFrame[3];
	for (int s = 0; s < 3; ++s)
	{
		const char* name = fileForScale (set, s);
		SCOPED_TRACE (name);
		Surface png = loadPng (name);
		ASSERT_EQ (cairo_surface_status (png.get ()), CAIRO_STATUS_SUCCESS) << "missing or unreadable";
		const int frameH = scaled (set.height, kScales[s]);
		EXPECT_EQ (cairo_image_surface_get_width (png.get ()), scaled (set.width, kScales[s]));
		ASSERT_EQ (cairo_image_surface_get_height (png.get ()), frameH * set.frames);

		std::vector<FrameStats> frames;
		for (int f = 0; f < set.frames; ++f)
		{
			frames.push_back (frameStats (png.get (), f, frameH));
			EXPECT_GT (frames.back ().coverage, 0.15) << "frame " << f << " nearly empty";
			EXPECT_GT (frames.back ().lumaRange, 60) << "frame " << f << " has no contrast";
		}
		firstFrame[s] = frames[0];
		// Frames of a strip must show different states: the ends of a knob's travel and each
		// of a button's three states.
		if (set.frames == kKnobFrames)
		{
			EXPECT_GT (changedShare (png.get (), 0, set.frames - 1, frameH), 0.02);
		}
		if (set.frames == kButtonFrames)
		{
			for (int a = 0; a < 3; ++a)
				for (int b = a + 1; b < 3; ++b)
					EXPECT_GT (changedShare (png.get (), a, b, frameH), 0.02)
					    << "frames " << a << " and " << b;
		}
	}
	// The larger variants are the same picture drawn finer, not a picture of another size.
	for (int s = 1; s < 3; ++s)
		EXPECT_LT (meanDistance (firstFrame[0], firstFrame[s]), 4.0) << fileForScale (set, s);
}

INSTANTIATE_TEST_SUITE_P (Bundle, Artwork, testing::ValuesIn (kArtwork),
                          [] (const testing::TestParamInfo<ArtworkSet>& info) {
	                          std::string name = info.param.file150;
	                          for (char& c : name)
		                          if (!std::isalnum (static_cast<unsigned char> (c)))
			                          c = '_';
	                          return name;
                          });

// The fonts folder alone, without the machine's fonts, answers the window's two requests.
TEST (BundledFonts, TahomaResolvesFromTheBundle)
{
	const std::string fonts = kResources + "/Fonts";
	for (const char* file : {"LGPL-2.1", "fonts-wine.copyright", "README.txt"})
		EXPECT_EQ (access ((fonts + "/" + file).c_str (), R_OK), 0) << file;

	FcConfig* config = FcConfigCreate ();
	ASSERT_TRUE (FcConfigAppFontAddDir (config, reinterpret_cast<const FcChar8*> (fonts.c_str ())));
	struct Case
	{
		const char* family;
		int weight;
		const char* file;
	};
	for (const Case& c : {Case {"Tahoma", FC_WEIGHT_REGULAR, "tahoma.ttf"},
	                      Case {"TAHOMA", FC_WEIGHT_BOLD, "tahomabd.ttf"},
	                      Case {"TAHOMA", FC_WEIGHT_REGULAR, "tahoma.ttf"}})
	{
		FcPattern* pattern = FcPatternBuild (nullptr, FC_FAMILY, FcTypeString, c.family, FC_WEIGHT,
		                                     FcTypeInteger, c.weight, nullptr);
		FcConfigSubstitute (config, pattern, FcMatchPattern);
		FcDefaultSubstitute (pattern);
		FcResult result;
		FcPattern* match = FcFontMatch (config, pattern, &result);
		ASSERT_NE (match, nullptr);
		FcChar8* family = nullptr;
		FcChar8* file = nullptr;
		FcPatternGetString (match, FC_FAMILY, 0, &family);
		FcPatternGetString (match, FC_FILE, 0, &file);
		EXPECT_STREQ (reinterpret_cast<const char*> (family), "Tahoma");
		EXPECT_EQ (std::string (reinterpret_cast<const char*> (file)), fonts + "/" + c.file);
		FcPatternDestroy (match);
		FcPatternDestroy (pattern);
	}
	FcConfigDestroy (config);
}

} // namespace

// The knob captions on the panel ("1 BAR", "1/32", "DRY", "WET", "MIN", "MAX") read at every
// zoom: at 100 % their letters are at least 9 pixels tall (they were about 6).
TEST (Artwork, KnobCaptionsAreAtLeastNinePixelsTall)
{
	Surface background = loadPng ("background.png");
	ASSERT_EQ (cairo_surface_status (background.get ()), CAIRO_STATUS_SUCCESS);
	cairo_surface_flush (background.get ());
	const unsigned char* data = cairo_image_surface_get_data (background.get ());
	const int stride = cairo_image_surface_get_stride (background.get ());
	// Rows with caption pixels (lighter than the panel) in a box around a caption's centre, above
	// the read-out plates.
	auto height = [&] (int cx, int cy) {
		int top = -1, bottom = -1;
		for (int y = cy - 10; y <= cy + 6; ++y)
			for (int x = cx - 16; x <= cx + 16; ++x)
			{
				const unsigned char* p = data + y * stride + x * 4;
				if (0.11 * p[0] + 0.59 * p[1] + 0.3 * p[2] > 100.0)
				{
					top = top < 0 ? y : top;
					bottom = y;
				}
			}
		return top < 0 ? 0 : bottom - top + 1;
	};
	const struct
	{
		const char* caption;
		int cx, cy;
	} captions[] = {{"1 BAR", 56, 117}, {"1/32", 111, 117}, {"DRY", 166, 117},
	                {"WET", 220, 117},  {"MIN", 276, 117},  {"MAX", 330, 117}};
	for (const auto& c : captions)
		EXPECT_GE (height (c.cx, c.cy), 9) << c.caption;
}
