// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/dropdown2.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>

namespace vamplet {

using namespace VSTGUI;

namespace {

// A drop-down list control. Folded, it shows the selected entry's name in a header row with an
// arrow. A click unfolds it by growing the view to a header plus one row per entry, and the next
// click folds it back, selecting the entry under the pointer and reporting its value. The wheel
// steps through the entries only while the list is folded. Entries map to values through
// valueOfEntry, spread over 0 to 1 by index, and setValue maps a value back by truncating (count -
// 1) × value.
constexpr CCoord kCornerRadius = 3;
constexpr CCoord kTextIndent = 4;
const CColor kHoveredRowColour (0, 170, 255, 192);
const CColor kRowFrameColour (127, 127, 127, 255);

void fillRoundRect (CDrawContext* context, const CRect& r, const CColor& colour)
{
	if (auto path = owned (context->createGraphicsPath ()))
	{
		path->addRoundRect (r, kCornerRadius);
		context->setFillColor (colour);
		context->drawGraphicsPath (path, CDrawContext::kPathFilled);
	}
}

} // namespace

DropDown2::DropDown2 (const CRect& size, IControlListener* listener, int tag)
: CControl (size, listener, tag), rowHeight (static_cast<int> (size.getHeight ())), font (kNormalFontBig)
{
}

DropDown2::DropDown2 (const DropDown2& other)
: CControl (other)
, KitControl ()
, backgroundColor (other.backgroundColor)
, textColor (other.textColor)
, arrowPix (other.arrowPix)
, emptyText (other.emptyText)
, selected (other.selected)
, count (other.count)
, rowHeight (other.rowHeight)
, font (other.font)
, frameColor (other.frameColor)
, endInclusive (other.endInclusive)
{
	// Each copy owns its own entries. Open state and hover rows are not copied from other.
	for (const auto& item : other.items)
		items.push_back (std::make_unique<DropDownItem> (*item));
}

DropDown2::~DropDown2 () = default;

void DropDown2::addItem (std::string name, int id)
{
	items.push_back (std::make_unique<DropDownItem> (DropDownItem {std::move (name), id}));
	// count tracks the list size and bounds every lookup into items.
	count = static_cast<int> (items.size ());
}

float DropDown2::valueOfEntry (int index) const
{
	// With endInclusive the last entry maps below 1; otherwise the entries span exactly 0 to 1.
	// With a single entry and no endInclusive the divisor is 0, so the value is 0.
	const int divisor = endInclusive ? count : count - 1;
	return divisor > 0 ? static_cast<float> (index) / static_cast<float> (divisor) : 0.0f;
}

void DropDown2::setValue (float newValue)
{
	if (count < 1)
		return;
	// Values outside [0, 1] (NaN included) would select outside the list.
	if (!(newValue >= 0.0f && newValue <= 1.0f))
		return;
	// Example: with 5 entries, a value of 0.5 gives 4 × 0.5 = 2, the third entry.
	selected = static_cast<int> (static_cast<float> (count - 1) * newValue);
	setDirty ();
}

void DropDown2::setValueById (int id)
{
	for (int i = 0; i < count; ++i)
		if (items[i]->id == id)
		{
			setValue (valueOfEntry (i));
			return;
		}
}

void DropDown2::setValueByName (const std::string& name)
{
	for (int i = 0; i < count; ++i)
		if (items[i]->name == name)
		{
			setValue (valueOfEntry (i));
			return;
		}
}

std::string DropDown2::getItemName (int index) const
{
	const DropDownItem* item = getItem (index);
	return item ? item->name : std::string ();
}

DropDownItem* DropDown2::getItem (int index) const
{
	return index >= 0 && index < count ? items[index].get () : nullptr;
}

DropDownItem* DropDown2::getCurrentItem () const
{
	return getItem (selected);
}

void DropDown2::removeAllItem ()
{
	items.clear ();
	// getCurrentItem then finds nothing, so the header shows emptyText.
	selected = 0;
	count = 0;
}

void DropDown2::clear ()
{
	// The next draw wipes the whole view transparent once, so no rows of the unfolded list stay on
	// screen.
	erasePending = true;
	invalid ();
}

void DropDown2::setViewHeight (CCoord height)
{
	// The area left by the shrinking list must be redrawn by what lies below it.
	invalid ();
	CRect r = getViewSize ();
	r.setHeight (height);
	setViewSize (r);
	// The mouseable area follows the view, so clicks on the unfolded rows reach the control.
	setMouseableArea (r);
	invalid ();
}

void DropDown2::fold (int y)
{
	clear ();
	setViewHeight (rowHeight);
	// Example: with rows 20 high, y 45 gives row 2, which selects entry 1. A click on the header
	// (row 0) or below the last row folds without changing the selection.
	const int row = rowHeight > 0 ? y / rowHeight : 0;
	// Row 0 is the header; rows 1..count are the entries.
	if (row > 0 && row <= count)
	{
		selected = row - 1;
		value = valueOfEntry (selected);
		valueChanged ();
	}
	open = false;
	hoveredRow = 0;
	invalid ();
}

void DropDown2::onMouseDownEvent (MouseDownEvent& event)
{
	event.consumed = true;
	if (!open)
	{
		// The folded height is taken as the row height before the view grows. Example: 3 entries
		// at 20 pixels give an 80-pixel view.
		rowHeight = static_cast<int> (getViewSize ().getHeight ());
		setViewHeight (rowHeight * (count + 1));
		open = true;
		invalid ();
	}
	else
	{
		fold (static_cast<int> (event.mousePosition.y - getViewSize ().top));
	}
}

void DropDown2::onMouseMoveEvent (MouseMoveEvent& event)
{
	event.consumed = true;
	if (open && rowHeight > 0)
	{
		// The toolkit delivers positions in the window's unzoomed coordinates at every zoom,
		// the same the click in fold() uses, so the highlighted row is the one a click selects.
		hoveredRow = static_cast<int> (event.mousePosition.y - getViewSize ().top) / rowHeight;
		if (hoveredRow != lastHoveredRow)
		{
			invalid ();
			lastHoveredRow = hoveredRow;
		}
	}
}

void DropDown2::onMouseWheelEvent (MouseWheelEvent& event)
{
	// Only the vertical wheel steps through the entries.
	if (event.deltaY == 0)
		return;
	event.consumed = true;
	// The event is consumed while the list is open, but the selection does not move.
	if (open || count < 1)
		return;
	int next = selected;
	// Scrolling up (positive deltaY) moves to the previous entry. The clamp keeps the ends from
	// wrapping.
	if (event.deltaY > 0)
		--next;
	else
		++next;
	next = std::clamp (next, 0, count - 1);
	if (next != selected)
	{
		selected = next;
		value = valueOfEntry (selected);
		valueChanged ();
		invalid ();
	}
}

void DropDown2::draw (CDrawContext* context)
{
	const CRect view = getViewSize ();
	const CCoord x0 = static_cast<int> (view.left);
	const CCoord y0 = static_cast<int> (view.top);
	const CCoord w = view.getWidth ();
	const CCoord h = rowHeight;

	context->setDrawMode (kAntiAliasing);
	if (erasePending)
	{
		context->setFillColor (CColor (255, 255, 255, 0));
		context->drawRect (view, kDrawFilled);
		erasePending = false;
	}
	CColor background = backgroundColor;
	// The background is partly transparent while open and opaque when folded.
	background.alpha = open ? 191 : 255;
	fillRoundRect (context, view, background);
	context->setFont (font, font->getSize (), font->getStyle ());

	const CRect header (x0, y0, x0 + w, y0 + h);
	if (auto path = owned (context->createGraphicsPath ()))
	{
		path->addRoundRect (header, kCornerRadius);
		context->setFrameColor (frameColor);
		// The header is framed 1 pixel wide while open and 2 pixels wide when folded.
		context->setLineWidth (open ? 1 : 2);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
	}
	const DropDownItem* current = getCurrentItem ();
	context->setFontColor (textColor);
	CRect headerText = header;
	headerText.offset (kTextIndent, 0);
	context->drawString (current ? current->name.c_str () : emptyText.c_str (), headerText, kLeftText,
	                     true);

	if (open)
	{
		context->setLineWidth (1);
		for (int i = 1; i <= count; ++i)
		{
			// Each row but the last overlaps the next by a pixel so the strokes meet.
			CRect row (x0, y0 + i * h, x0 + w, y0 + (i + 1) * h + (i < count ? 1 : 0));
			context->setFillColor (i == hoveredRow
			                           ? kHoveredRowColour
			                           : CColor (80, 80, 92, static_cast<uint8_t> (rowAlpha)));
			context->drawRect (row, kDrawFilled);
			context->setFrameColor (kRowFrameColour);
			context->drawRect (row, kDrawStroked);
			CRect rowText = row;
			rowText.offset (kTextIndent, 0);
			context->setFontColor (textColor);
			context->drawString (items[i - 1]->name.c_str (), rowText, kLeftText, true);
		}
	}

	if (arrowPix)
	{
		const CCoord aw = arrowPix->getWidth (), ah = arrowPix->getHeight ();
		// The arrow picture sits in the header's bottom right corner.
		arrowPix->draw (context, CRect (x0 + w - aw, y0 + h - ah, x0 + w, y0 + h));
	}
	else if (auto path = owned (context->createGraphicsPath ()))
	{
		const CCoord middle = y0 + rowHeight / 2 + 1; // whole pixels, as the row height
		// The triangle spans 12 pixels at the header's right edge. Example: with h 20 its top
		// corners are at y0 + 11 and its tip is at y0 + 17.
		path->beginSubpath (CPoint (x0 + w - 15, middle));
		path->addLine (CPoint (x0 + w - 9, y0 + h - 3));
		path->addLine (CPoint (x0 + w - 3, middle));
		path->closeSubpath ();
		context->setFillColor (textColor);
		context->drawGraphicsPath (path, CDrawContext::kPathFilled);
	}
	setDirty (false);
}

} // namespace vamplet
