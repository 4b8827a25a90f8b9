// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/settingsview.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicspath.h"

namespace vamplet {

using namespace VSTGUI;

namespace {

// Applies to the backdrop, the bar and its highlight alike, as all three are drawn before the
// state is restored.
constexpr double kBackdropAlpha = 0.76;
constexpr CCoord kCornerRadius = 12;
// The bar runs from 38 to 46 pixels below the top, so it is 8 pixels tall.
constexpr CCoord kBarTop = 38;
constexpr CCoord kBarBottom = 46;
constexpr CCoord kBarInset = 8;
// The highlight is centred on the bar: in a view 500 wide starting at 0, the centre is 250 and the
// highlight spans 100 to 400.
constexpr CCoord kHighlightWidth = 300;

} // namespace

SettingsView::SettingsView (const CRect& size) : CViewContainer (size)
{
}

SettingsView::~SettingsView () = default;

void SettingsView::drawRect (CDrawContext* context, const CRect& updateRect)
{
	// Drawn in the parent's coordinates, as the container's drawRect is entered.
	const CRect r = getViewSize ();
	{
		// The backdrop's alpha must not fade the panel's own items, drawn below.
		context->saveGlobalState ();
		context->setDrawMode (kAntiAliasing);
		context->setGlobalAlpha (static_cast<float> (kBackdropAlpha));
		context->setFillColor (CColor (0, 0, 0, 255));
		// Without a path the backdrop is skipped, but the bar is still drawn.
		if (auto path = owned (context->createGraphicsPath ()))
		{
			path->addRoundRect (r, kCornerRadius);
			context->drawGraphicsPath (path, CDrawContext::kPathFilled);
		}
		context->setFillColor (CColor (52, 52, 52, 255));
		context->drawRect (
		    CRect (r.left + kBarInset, r.top + kBarTop, r.right - kBarInset, r.top + kBarBottom),
		    kDrawFilled);
		const CCoord centre = r.left + r.getWidth () / 2;
		context->setFillColor (CColor (92, 92, 92, 255));
		context->drawRect (CRect (centre - kHighlightWidth / 2, r.top + kBarTop,
		                          centre + kHighlightWidth / 2, r.top + kBarBottom),
		                   kDrawFilled);
		context->restoreGlobalState ();
	}
	// Drawn last, the panel's children lie on top of the backdrop and the bar.
	CViewContainer::drawRect (context, updateRect);
}

} // namespace vamplet
