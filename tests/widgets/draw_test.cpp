// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets drawn by a real VSTGUI frame in an X window at 100 % and 200 %: the pixels of
// each strip control match the strip frame its state calls for, at the variant for that zoom.
// Also writes a contact sheet of the widgets and all artwork into the build tree.
#include "frame_rig.h"
#include "widget_rig.h"
#include "resources/artwork_catalog.h"
#include "widgets/button.h"
#include "widgets/dropdown2.h"
#include "widgets/knob.h"
#include "widgets/mybitmap.h"
#include "widgets/pushbutton.h"
#include "widgets/settingsview.h"
#include "widgets/simpledisplay.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/lib/cviewcontainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace VSTGUI;
using namespace vamplet;
using namespace vamplet::test;
using namespace vamplet::art;

namespace {

// A linear search by the 100 % file name; a name missing from the catalogue throws with that name,
// which fails the test and names the file.
const ArtworkSet& setOf (const char* file100)
{
	for (const ArtworkSet& set : kArtwork)
		if (std::strcmp (set.file100, file100) == 0)
			return set;
	throw std::runtime_error (file100);
}

// A bitmap with its 150 % and 200 % variants, as the window loads them.
SharedPointer<MyBitmap> artwork (const char* file100)
{
	const ArtworkSet& set = setOf (file100);
	// owned() adopts the reference that new creates, so the returned pointer is the only owner.
	auto bitmap = owned (new MyBitmap (CResourceDescription (set.file100)));
	bitmap->addScaledBitmap (set.file150);
	bitmap->addScaledBitmap (set.file200);
	return bitmap;
}

// 1.0 picks index 0 and 1.5 picks index 1; any other zoom, 0.75 included, picks index 2.
int scaleIndex (double zoom)
{
	return zoom == 1.0 ? 0 : zoom == 1.5 ? 1 : 2;
}

// How far the window's pixels over `rect` are from frame `frame` of the strip file for `zoom`.
double differenceFromStripFrame (cairo_surface_t* window, const CRect& rect, const char* file100,
                                 int frame, double zoom)
{
	// The view rectangle is scaled into window pixels with truncation, and the frame is read from
	// the strip at y = frame × h. For example, frame 63 lies 63 × h pixels down the strip.
	const ArtworkSet& set = setOf (file100);
	Image strip = loadResource (fileForScale (set, scaleIndex (zoom)));
	const int w = scaled (set.width, zoom), h = scaled (set.height, zoom);
	return meanDifference (window, static_cast<int> (rect.left * zoom),
	                       static_cast<int> (rect.top * zoom), strip.get (), 0, frame * h, w, h);
}

// The knob is 86 by 70 and the button is 50 by 34, the same place the button tests use.
const CRect kKnobRect (40, 54, 126, 124);
const CRect kButtonRect (52, 146, 102, 180);

class StripDrawing : public testing::TestWithParam<double>
{
};

// At value 0.5 the knob is expected at frame 63; the check against frame 0 proves the comparison
// can tell frames apart at all. An on toggle shows frame 2, and while held it shows frame 1.
TEST_P (StripDrawing, KnobAndButtonShowTheFrameTheirStateCallsFor)
{
	const double zoom = GetParam ();
	OpenFrame open (500, 250, zoom);
	RecordingListener listener;
	auto* knob = new Knob (kKnobRect, &listener, 1, artwork ("knob_size.png"), kKnobFrames);
	auto* button = new Button (kButtonRect, &listener, 0);
	button->toggle = true;
	button->setButtonPix (artwork ("push_loop.png"), kButtonFrames);
	// addView hands each view to the frame, which then owns it; the raw pointers stay usable while
	// `open` lives.
	open.frame ().addView (knob);
	open.frame ().addView (button);
	knob->setValue (0.5f);
	button->setValue (1.0f);
	// settle() comes after every change of state and before each capture.
	open.settle ();

	Image shown = open.capture ();
	EXPECT_LT (differenceFromStripFrame (shown.get (), kKnobRect, "knob_size.png", 63, zoom), 1.0);
	EXPECT_GT (differenceFromStripFrame (shown.get (), kKnobRect, "knob_size.png", 0, zoom), 3.0)
	    << "the probe tells frames apart";
	EXPECT_LT (differenceFromStripFrame (shown.get (), kButtonRect, "push_loop.png", 2, zoom), 1.0);

	// Held down, through the frame's own mouse dispatch in window pixels.
	MouseDownEvent down;
	// The frame dispatches in window pixels, so the view point (70, 160) is multiplied by the
	// zoom.
	down.mousePosition = CPoint (70 * zoom, 160 * zoom);
	down.buttonState = MouseEventButtonState (MouseButton::Left);
	open.frame ().dispatchEvent (down);
	open.settle ();
	shown = open.capture ();
	EXPECT_LT (differenceFromStripFrame (shown.get (), kButtonRect, "push_loop.png", 1, zoom), 1.0);
	EXPECT_GT (differenceFromStripFrame (shown.get (), kButtonRect, "push_loop.png", 2, zoom), 3.0);
}

INSTANTIATE_TEST_SUITE_P (Zoom, StripDrawing, testing::Values (1.0, 2.0),
                          [] (const testing::TestParamInfo<double>& info) {
	                          // The suffix is the zoom in percent, which gives test names such as
	                          // at100 and at200.
	                          return "at" + std::to_string (static_cast<int> (info.param * 100));
                          });

// The strip lies horizontally, 60 by 20 with three 20 by 20 frames, so the knob at value 1 must
// take the third frame from the left.
TEST (KnobDrawing, HorizontalStripShowsItsFrameFromTheLeft)
{
	// Three 20 x 20 frames side by side: red, green, blue.
	auto strip = makeOwned<CBitmap> (CPoint (60, 20));
	{
		auto pixels = owned (CBitmapPixelAccess::create (strip));
		const CColor colours[] = {CColor (255, 0, 0), CColor (0, 255, 0), CColor (0, 0, 255)};
		for (uint32_t y = 0; y < 20; ++y)
			for (uint32_t x = 0; x < 60; ++x)
			{
				pixels->setPosition (x, y);
				pixels->setColor (colours[x / 20]);
			}
	}
	OpenFrame open (100, 100, 1.0);
	auto* knob = new Knob (CRect (10, 10, 30, 30), nullptr, 1, strip, 3);
	open.frame ().addView (knob);
	knob->setValue (1.0f);
	open.settle ();
	Image shown = open.capture ();
	// Pixel (20, 20) lies inside the knob at (10..30, 10..30); the captured bytes are read with
	// blue first, so p[0] is the blue channel.
	const uint8_t* p = cairo_image_surface_get_data (shown.get ()) +
	                   20 * cairo_image_surface_get_stride (shown.get ()) + 20 * 4;
	EXPECT_EQ (p[0], 255) << "blue";
	EXPECT_EQ (p[1], 0);
	EXPECT_EQ (p[2], 0);
}

// Rows are 24 high below the box, whose top is 102. Row 3 is probed at y = 102 + 72 + 20 = 194,
// which must hover row 3, select index 2 and report 2/3. With four items the reports run 0, 1/3,
// 2/3, 1.
TEST (DropDownDrawing, HighlightedRowIsTheRowAClickSelectsInAZoomedWindow)
{
	for (double zoom : {1.0, 1.5, 2.0})
		for (int row = 1; row <= 4; ++row)
		{
			SCOPED_TRACE (testing::Message () << "zoom " << zoom << " row " << row);
			OpenFrame open (500, 250, zoom);
			RecordingListener listener;
			const CRect rect (386, 102, 446, 126);
			auto* drop = new DropDown2 (rect, &listener, 0);
			for (const char* name : {"100%", "150%", "200%", "75%"})
				drop->addItem (name, 0);
			open.frame ().addView (drop);
			// Each event is scaled to window pixels; move events carry no button state, while down
			// and up events carry the left button.
			auto send = [&] (auto event, double x, double y) {
				event.mousePosition = CPoint (x * zoom, y * zoom);
				if constexpr (!std::is_same_v<decltype (event), MouseMoveEvent>)
					event.buttonState = MouseEventButtonState (MouseButton::Left);
				open.frame ().dispatchEvent (event);
			};
			// The first click opens the list; the row is chosen by the next press.
			send (MouseDownEvent (), 400, 114);
			send (MouseUpEvent (), 400, 114);
			ASSERT_TRUE (drop->isOpen ());
			// Low in the row, where a pointer scaled once more would land rows further down.
			const double y = rect.top + row * 24 + 20;
			send (MouseMoveEvent (), 400, y);
			EXPECT_EQ (drop->getHoveredRow (), row);
			send (MouseDownEvent (), 400, y);
			EXPECT_EQ (drop->getSelected (), row - 1);
			EXPECT_EQ (listener.events, (std::vector<ListenerEvent> {reported ((row - 1) / 3.0f)}));
		}
}

// No font is set, so this shows the default text path draws; the two captures must differ by more
// than 0.5 on average.
TEST (SimpleDisplayDrawing, TextWithoutAFontDrawsAndChangesOnSetText)
{
	OpenFrame open (200, 40, 1.0);
	auto* display = new SimpleDisplay (CRect (0, 0, 200, 40), nullptr);
	open.frame ().addView (display);
	open.settle ();
	Image empty = open.capture ();
	display->setText ("1/4 BAR");
	open.settle ();
	Image written = open.capture ();
	EXPECT_GT (meanDifference (empty.get (), 0, 0, written.get (), 0, 0, 200, 40), 0.5);
}

// The window's widgets as the editor lays them out, for the contact sheet.
void populateWindow (CFrame& frame, RecordingListener& listener, bool withPanel)
{
	// The window: a 500 by 250 container with the background, four knobs with read-outs, four
	// toggles and the menu button; the settings panel goes on top only when asked.
	auto* main = new CViewContainer (CRect (0, 0, 500, 250));
	main->setBackground (artwork ("background.png"));
	const struct
	{
		CRect rect;
		const char* strip;
		float value;
		const char* text;
	} knobs[] = {{CRect (40, 54, 126, 124), "knob_size.png", 0.4f, "1/4 BAR"},
	             {CRect (150, 54, 236, 124), "knob_dry.png", 1.0f, "100 %"},
	             {CRect (260, 54, 346, 124), "knob_param.png", 0.5f, "50 %"},
	             {CRect (372, 54, 456, 124), "knob_pitch_off.png", 0.5f, "0.00"}};
	// The fonts are static, so one of each is made and reused across every call and zoom.
	static auto readoutFont = makeOwned<CFontDesc> ("Tahoma", 13);
	for (int i = 0; i < 4; ++i)
	{
		main->addView (new Knob (knobs[i].rect, &listener, 1, artwork (knobs[i].strip), kKnobFrames));
		// The knob just added is the container's last view, and its value is set through that
		// view.
		static_cast<Knob*> (main->getView (main->getNbViews () - 1))->setValue (knobs[i].value);
		// Read-out i spans x 24 + 113i to 137 + 113i, under the knobs at y 124 to 144; for
		// example, i = 2 gives 250 to 363.
		auto* readout = new SimpleDisplay (CRect (24 + 113 * i, 124, 137 + 113 * i, 144), nullptr);
		readout->fontColor = CColor (0, 0, 0, 255);
		readout->font = readoutFont;
		readout->setText (knobs[i].text);
		main->addView (readout);
	}
	const struct
	{
		CRect rect;
		const char* strip;
		float value;
	} buttons[] = {{CRect (52, 146, 102, 180), "push_loop.png", 1.0f},
	               {CRect (110, 146, 160, 180), "push_fx.png", 0.0f},
	               {CRect (330, 146, 380, 180), "push_rev.png", 0.0f},
	               {CRect (386, 146, 436, 180), "push_pitch.png", 1.0f}};
	for (const auto& b : buttons)
	{
		auto* button = new Button (b.rect, &listener, 0);
		button->toggle = true;
		button->setButtonPix (artwork (b.strip), kButtonFrames);
		button->setValue (b.value);
		main->addView (button);
	}
	auto* burger = new PushButton (CRect (426, 200, 458, 232), nullptr, 0);
	burger->setNormalPix (artwork ("burger_menu.png"));
	main->addView (burger);
	frame.addView (main);
	if (!withPanel)
		return;

	auto* panel = new SettingsView (CRect (0, 0, 500, 250));
	// Zero alpha leaves the window behind the panel visible except where its own views draw.
	panel->setBackgroundColor (CColor (255, 255, 255, 0));
	static auto titleFont = makeOwned<CFontDesc> ("TAHOMA", 23, kBoldFace);
	static auto headingFont = makeOwned<CFontDesc> ("TAHOMA", 20);
	auto label = [&] (const CRect& r, const char* text, CFontDesc* font, CHoriTxtAlign align) {
		auto* l = new CTextLabel (r, text);
		l->setTransparency (true);
		if (font)
			l->setFont (font);
		l->setHoriAlign (align);
		l->setTextInset (CPoint (2, 0));
		panel->addView (l);
	};
	label (CRect (125, 10, 375, 33), "SETTINGS", titleFont, kCenterText);
	// Each button takes its size from the catalogue's 100 % width and height for the normal
	// bitmap.
	auto push = [&] (CCoord x, CCoord y, const char* normal, const char* held) {
		const ArtworkSet& set = setOf (normal);
		auto* b = new PushButton (CRect (x, y, x + set.width, y + set.height), nullptr, 0);
		b->setNormalPix (artwork (normal));
		b->setPressedPix (artwork (held));
		panel->addView (b);
	};
	push (464, 6, "quit.png", "quit_pressed.png");
	push (12, 6, "help.png", "help.png");
	auto* logo = new CView (CRect (24, 30, 24 + 240, 30 + 190));
	logo->setBackground (artwork ("logo_tonegrove.png"));
	panel->addView (logo);
	label (CRect (290, 69, 490, 101), "UI SETTINGS", headingFont, kLeftText);
	label (CRect (290, 102, 420, 126), "VIEW SIZE:", nullptr, kLeftText);
	push (286, 166, "push_off.png", "push_green.png");
	label (CRect (312, 160, 492, 190), "SET SETTINGS AS DEFAULT", nullptr, kLeftText);
	push (286, 196, "push_green.png", "push_green.png");
	label (CRect (312, 190, 498, 220), "RESET SETTINGS TO FACTORY", nullptr, kLeftText);
	auto* drop = new DropDown2 (CRect (386, 102, 446, 126), &listener, 0);
	drop->backgroundColor = CColor (255, 255, 255, 255);
	drop->textColor = CColor (0, 0, 0, 255);
	for (const char* name : {"100%", "150%", "200%", "75%"})
		drop->addItem (name, 0);
	// With four items, 1/3 selects index 1, the second entry.
	drop->setValue (1.0f / 3.0f);
	panel->addView (drop);
	frame.addView (panel);
}

// Lays images out left to right in rows, each under a caption.
class Sheet
{
public:
	explicit Sheet (int width) : width (width) {}

	// The sheet wraps to a new row when the item would pass the sheet width, unless the row is
	// still empty, so an item wider than the sheet still gets a row of its own. For example, an
	// item 1000 wide at x = 524 ends at 1524, within 1560, so it stays on the row.
	void add (const std::string& caption, cairo_surface_t* image, int sx, int sy, int w, int h)
	{
		if (x + w > width && x > margin)
			newRow ();
		items.push_back ({caption, image, sx, sy, w, h, x, y});
		x += w + margin;
		rowHeight = std::max (rowHeight, h + captionHeight);
	}
	// The next row starts below the tallest item so far, caption included.
	void newRow ()
	{
		x = margin;
		y += rowHeight + margin;
		rowHeight = 0;
	}
	bool write (const std::string& path)
	{
		// Closing the last row makes y the full height of the sheet.
		newRow ();
		Image sheet (cairo_image_surface_create (CAIRO_FORMAT_RGB24, width, y), cairo_surface_destroy);
		cairo_t* cr = cairo_create (sheet.get ());
		cairo_set_source_rgb (cr, 0.5, 0.5, 0.52);
		cairo_paint (cr);
		cairo_set_font_size (cr, 11);
		for (const Item& it : items)
		{
			cairo_set_source_rgb (cr, 1, 1, 1);
			cairo_move_to (cr, it.x, it.y + 11);
			cairo_show_text (cr, it.caption.c_str ());
			// The source is offset so that the item's (sx, sy) corner lands under its caption, and
			// the rectangle clips it to w by h; this is how one strip frame is cut out.
			cairo_set_source_surface (cr, it.image, it.x - it.sx, it.y + captionHeight - it.sy);
			cairo_rectangle (cr, it.x, it.y + captionHeight, it.w, it.h);
			cairo_fill (cr);
		}
		cairo_destroy (cr);
		return cairo_surface_write_to_png (sheet.get (), path.c_str ()) == CAIRO_STATUS_SUCCESS;
	}

private:
	// An item only borrows its surface, so the surface must still exist when write() runs.
	struct Item
	{
		std::string caption;
		cairo_surface_t* image;
		int sx, sy, w, h, x, y;
	};
	static constexpr int margin = 12, captionHeight = 16;
	int width, x = margin, y = margin, rowHeight = 0;
	std::vector<Item> items;
};

TEST (ContactSheet, AllWidgetsAndAllArtwork)
{
	// `keep` holds every capture and loaded strip until the sheet is written, because the items
	// point into them.
	std::vector<Image> keep;
	Sheet sheet (1560);
	for (double zoom : {1.0, 2.0})
	{
		OpenFrame open (500, 250, zoom);
		RecordingListener listener;
		populateWindow (open.frame (), listener, false);
		open.settle ();
		keep.push_back (open.capture ());
		const int w = scaled (500, zoom), h = scaled (250, zoom);
		sheet.add ("window at " + std::to_string (int (zoom * 100)) + " %", keep.back ().get (), 0, 0, w,
		           h);
	}
	// The settings captures start on a row of their own.
	sheet.newRow ();
	for (double zoom : {1.5, 0.75})
	{
		OpenFrame open (500, 250, zoom);
		RecordingListener listener;
		populateWindow (open.frame (), listener, true);
		open.settle ();
		// Open the view-size list and point at its third entry.
		MouseDownEvent down;
		down.mousePosition = CPoint (400 * zoom, 114 * zoom);
		down.buttonState = MouseEventButtonState (MouseButton::Left);
		open.frame ().dispatchEvent (down);
		MouseUpEvent up;
		up.mousePosition = down.mousePosition;
		up.buttonState = down.buttonState;
		open.frame ().dispatchEvent (up);
		MouseMoveEvent move;
		// This moves to y = 102 + 72 + 12 = 186 in view units, the middle of the third row below
		// the box.
		move.mousePosition = CPoint (400 * zoom, (102 + 3 * 24 + 12) * zoom);
		open.frame ().dispatchEvent (move);
		open.settle ();
		keep.push_back (open.capture ());
		sheet.add ("settings panel at " + std::to_string (int (zoom * 100)) + " %, list open",
		           keep.back ().get (), 0, 0, scaled (500, zoom), scaled (250, zoom));
	}
	sheet.newRow ();
	for (const ArtworkSet& set : kArtwork)
		for (int s = 0; s < 3; ++s)
		{
			keep.push_back (loadResource (fileForScale (set, s)));
			const int w = scaled (set.width, kScales[s]), h = scaled (set.height, kScales[s]);
			// Knob strips show five evenly spread frames: i × (kKnobFrames − 1) / 4 in integer
			// division, so i = 0 is the first frame and i = 4 the last.
			const int shownFrames = set.frames == kKnobFrames ? 5 : set.frames;
			for (int i = 0; i < shownFrames; ++i)
			{
				const int frame = set.frames == kKnobFrames ? i * (kKnobFrames - 1) / 4 : i;
				std::string caption = fileForScale (set, s);
				if (set.frames > 1)
					caption += " #" + std::to_string (frame);
				sheet.add (caption, keep.back ().get (), 0, frame * h, w, h);
			}
		}
	const std::string path = VAMPLET_CONTACT_SHEET;
	ASSERT_TRUE (sheet.write (path));
	// The path is recorded as a test property, so it appears in the test report as well as on
	// stdout.
	RecordProperty ("contact_sheet", path);
	std::printf ("contact sheet: %s\n", path.c_str ());
}

} // namespace
