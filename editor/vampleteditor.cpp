// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/vampleteditor.h"

#include "plugin/controller.h"
#include "vst3/runloop.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"

namespace vamplet {

using namespace Steinberg;
using namespace VSTGUI;

namespace {

// The controller comes in untyped: it is cast to the SDK's EditController and then down to
// VampletController, which gives null for any other controller.
Vst::VampletController* vampletController (void* controller)
{
	return dynamic_cast<Vst::VampletController*> (static_cast<Vst::EditController*> (controller));
}

} // namespace

VampletEditor::VampletEditor (void* controller, ViewRect* size)
: VSTGUIEditor (controller, size)
, VampletView (std::make_unique<PluginWrapper> (vampletController (controller)))
{
}

VampletEditor::~VampletEditor ()
{
	// closeView returns at once when the window is not open, so calling close again does nothing.
	close ();
}

bool PLUGIN_API VampletEditor::open (void* parent, const PlatformType& platformType)
{
	// VSTGUI's X11 frame reaches the host's run loop through the plug frame. The SDK's view
	// works on the frame it knows as its own.
	const bool opened = openView (parent, platformType, this, VSTGUI::owned (new Vst::RunLoop (plugFrame)));
	VSTGUIEditor::frame = viewFrame ();
	return opened;
}

void PLUGIN_API VampletEditor::close ()
{
	closeView ();
	// closeView has let go of the frame, so the SDK's copy is cleared too.
	VSTGUIEditor::frame = nullptr;
}

bool VampletEditor::requestWindowSize (int width, int height)
{
	if (!plugFrame)
		return false;
	ViewRect r (0, 0, width, height);
	// The host may answer inside resizeView through onSize, where the zoom changes.
	return plugFrame->resizeView (this, &r) == kResultTrue;
}

tresult PLUGIN_API VampletEditor::onSize (ViewRect* newSize)
{
	// Before open, the SDK handles the size. Once open, a 750-wide rect on the 500-wide layout
	// zooms to 1.5; a null rect or an unchanged width returns kResultFalse.
	if (!viewFrame ())
		return VSTGUIEditor::onSize (newSize);
	if (!newSize || !zoomToWidth (newSize->right - newSize->left))
		return kResultFalse;
	return CPluginView::onSize (newSize);
}

tresult PLUGIN_API VampletEditor::getSize (ViewRect* size)
{
	return CPluginView::getSize (size);
}

CMessageResult VampletEditor::notify (CBaseObject* sender, const char* message)
{
	// The message is matched by pointer against the timer's shared constant, not by its text.
	if (message == CVSTGUITimer::kMsgTimer)
		idle ();
	return VSTGUIEditor::notify (sender, message);
}

} // namespace vamplet
