// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas.h"

#include <cmath>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>

namespace vamplet::art {

namespace {

// Set by loadFonts and never released; drawText needs loadFonts to have succeeded first.
PangoFontMap* gFontMap = nullptr;

bool fileExists (const std::string& path)
{
	struct stat st;
	// Only regular files count, so a folder named tahoma.ttf is rejected.
	return stat (path.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

} // namespace

void setColour (cairo_t* cr, Rgba c)
{
	cairo_set_source_rgba (cr, c.r, c.g, c.b, c.a);
}

void roundedRect (cairo_t* cr, double x, double y, double w, double h, double radius)
{
	// The radius is capped at half the shorter side: w=40, h=10, radius=8 gives r=5, a pill. The
	// corners then go clockwise from the top right.
	const double r = std::fmin (radius, std::fmin (w, h) / 2);
	// A new sub-path keeps the shape from being joined to any current point.
	cairo_new_sub_path (cr);
	cairo_arc (cr, x + w - r, y + r, r, -M_PI / 2, 0);
	cairo_arc (cr, x + w - r, y + h - r, r, 0, M_PI / 2);
	cairo_arc (cr, x + r, y + h - r, r, M_PI / 2, M_PI);
	cairo_arc (cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
	cairo_close_path (cr);
}

void fillVertical (cairo_t* cr, double top, double bottom, Rgba from, Rgba to)
{
	// The gradient runs only along y in user space; the fill uses up the current path, which
	// callers build beforehand.
	cairo_pattern_t* p = cairo_pattern_create_linear (0, top, 0, bottom);
	cairo_pattern_add_color_stop_rgba (p, 0, from.r, from.g, from.b, from.a);
	cairo_pattern_add_color_stop_rgba (p, 1, to.r, to.g, to.b, to.a);
	cairo_set_source (cr, p);
	cairo_fill (cr);
	cairo_pattern_destroy (p);
}

void softDisc (cairo_t* cr, double cx, double cy, double radius, double spread, Rgba colour)
{
	// Colour stays at full alpha up to radius-spread, because gradients pad by default, then fades
	// out at radius+spread. For radius 44 and spread 4, it is solid to 40 and clear at 48; the
	// inner radius is floored at zero.
	cairo_pattern_t* p =
	    cairo_pattern_create_radial (cx, cy, std::fmax (0.0, radius - spread), cx, cy, radius + spread);
	cairo_pattern_add_color_stop_rgba (p, 0, colour.r, colour.g, colour.b, colour.a);
	cairo_pattern_add_color_stop_rgba (p, 1, colour.r, colour.g, colour.b, 0);
	cairo_set_source (cr, p);
	cairo_arc (cr, cx, cy, radius + spread, 0, 2 * M_PI);
	cairo_fill (cr);
	cairo_pattern_destroy (p);
}

bool loadFonts (const std::string& fontDir)
{
	const std::string regular = fontDir + "/tahoma.ttf";
	const std::string bold = fontDir + "/tahomabd.ttf";
	if (!fileExists (regular) || !fileExists (bold))
		return false;
	// An empty configuration: only the two files below exist for this font map, whatever the
	// machine has installed.
	FcConfig* config = FcConfigCreate ();
	FcConfigAppFontAddFile (config, reinterpret_cast<const FcChar8*> (regular.c_str ()));
	FcConfigAppFontAddFile (config, reinterpret_cast<const FcChar8*> (bold.c_str ()));
	gFontMap = pango_cairo_font_map_new_for_font_type (CAIRO_FONT_TYPE_FT);
	pango_fc_font_map_set_config (PANGO_FC_FONT_MAP (gFontMap), config);
	FcConfigDestroy (config);
	return true;
}

void drawText (cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& style,
               Rgba colour)
{
	// A fresh context on each call, released at the end, so no layout state carries over between
	// calls.
	PangoContext* context = pango_font_map_create_context (gFontMap);
	// Unhinted outlines and metrics: the text keeps its shape and width at every scale.
	cairo_font_options_t* options = cairo_font_options_create ();
	cairo_font_options_set_antialias (options, CAIRO_ANTIALIAS_GRAY);
	cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_NONE);
	cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
	pango_cairo_context_set_font_options (context, options);
	cairo_font_options_destroy (options);
	// This picks up cr's current transform, including the caller's scale, so text is laid out at
	// the target resolution.
	pango_cairo_update_context (cr, context);

	PangoLayout* layout = pango_layout_new (context);
	PangoFontDescription* font = pango_font_description_new ();
	pango_font_description_set_family (font, "Tahoma");
	pango_font_description_set_weight (font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	// The size is in user units: under a 1.5 scale, size 16 comes out 24 device pixels tall.
	pango_font_description_set_absolute_size (font, style.size * PANGO_SCALE);
	pango_layout_set_font_description (layout, font);
	pango_font_description_free (font);
	if (style.tracking != 0.0)
	{
		PangoAttrList* attrs = pango_attr_list_new ();
		pango_attr_list_insert (
		    attrs, pango_attr_letter_spacing_new (static_cast<int> (style.tracking * PANGO_SCALE)));
		pango_layout_set_attributes (layout, attrs);
		pango_attr_list_unref (attrs);
	}
	pango_layout_set_text (layout, text.c_str (), -1);

	PangoRectangle ink, logical;
	pango_layout_get_extents (layout, &ink, &logical);
	// Letter spacing also follows the last letter; leave it out when aligning.
	const double width = (logical.width - style.tracking * PANGO_SCALE) / PANGO_SCALE;
	double left = x;
	if (style.align == Align::Centre)
		left = x - width / 2;
	else if (style.align == Align::Right)
		left = x - width;
	// This shifts the layout so the ink box's middle lands on cy. With ink.y of 3 px and an ink
	// height of 10 px, top = cy − 8.
	const double top = cy - (ink.y + ink.height / 2.0) / PANGO_SCALE;

	setColour (cr, colour);
	// pango_cairo_show_layout draws with the layout's top-left corner at the current point.
	cairo_move_to (cr, left, top);
	pango_cairo_show_layout (cr, layout);
	g_object_unref (layout);
	g_object_unref (context);
}

} // namespace vamplet::art
