// SPDX-License-Identifier: GPL-3.0-or-later
// DropDown2: a drop-down list drawn with vector graphics. Closed it shows the selected entry;
// a press opens it downwards over the views below, a press on an entry selects it and reports
// the entry's value, a press on the header closes it unchanged. The wheel steps through the
// entries while it is closed. With n entries, entry i has the value i / (n - 1).
#pragma once

#include "widgets/kitcontrol.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/events.h"

#include <memory>
#include <string>
#include <vector>

namespace vamplet {

struct DropDownItem
{
	std::string name;
	int id;
};

class DropDown2 : public VSTGUI::CControl,
                  public KitControl
{
public:
	DropDown2 (const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag);
	DropDown2 (const DropDown2& other);
	~DropDown2 () override;

	CLASS_METHODS (DropDown2, CControl)

	void draw (VSTGUI::CDrawContext* context) override;
	void onMouseDownEvent (VSTGUI::MouseDownEvent& event) override;
	void onMouseMoveEvent (VSTGUI::MouseMoveEvent& event) override;
	void onMouseWheelEvent (VSTGUI::MouseWheelEvent& event) override;
	// Selects the entry (count - 1) x value without reporting it.
	void setValue (float value) override;

	void addItem (std::string name, int id);
	void setValueById (int id);
	void setValueByName (const std::string& name);
	std::string getItemName (int index) const;
	DropDownItem* getItem (int index) const;
	DropDownItem* getCurrentItem () const;
	void removeAllItem ();
	void clear ();
	// Closes the list; y (relative to the view's top) on an entry row selects that entry.
	void fold (int y);

	int getSelected () const { return selected; }
	int getCount () const { return count; }
	bool isOpen () const { return open; }
	int getHoveredRow () const { return hoveredRow; }
	int getRowHeight () const { return rowHeight; }

	// Set directly by the owner. The text's colour is the arrow's too: the owner picks it to
	// show on the background.
	VSTGUI::CColor backgroundColor {0, 0, 0, 128};
	VSTGUI::CColor textColor {255, 166, 0, 255};

private:
	float valueOfEntry (int index) const;
	void setViewHeight (VSTGUI::CCoord height);

	VSTGUI::SharedPointer<VSTGUI::CBitmap> arrowPix;
	std::vector<std::unique_ptr<DropDownItem>> items;
	std::string emptyText = "Empty";
	int selected = 0;
	int count = 0;
	bool open = false;
	int rowHeight;
	int hoveredRow = 0;
	int lastHoveredRow = 0;
	VSTGUI::SharedPointer<VSTGUI::CFontDesc> font;
	VSTGUI::CColor frameColor {127, 127, 127, 255};
	VSTGUI::CColor spareColor {255, 255, 255, 255};
	bool erasePending = false;
	bool endInclusive = false;
	int rowAlpha = 176;
};

} // namespace vamplet
