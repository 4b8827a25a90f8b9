// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a VST 3 plug-in view: the SDK's VSTGUIEditor (IPlugView, its IPlugFrame and the
// 100 ms timer) around the format-neutral VampletView, reaching the edit controller through
// PluginWrapper.
#pragma once

#include "editor/vampletview.h"

#include "public.sdk/source/vst/vstguieditor.h"

namespace vamplet {

class VampletEditor : public Steinberg::Vst::VSTGUIEditor,
                      public VampletView
{
public:
	VampletEditor (void* controller, Steinberg::ViewRect* size);
	~VampletEditor () override;

	// The SDK's view object carries the one reference count.
	Steinberg::uint32 PLUGIN_API addRef () override { return VSTGUIEditor::addRef (); }
	Steinberg::uint32 PLUGIN_API release () override { return VSTGUIEditor::release (); }

	Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
	Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;
	bool PLUGIN_API open (void* parent, const VSTGUI::PlatformType& platformType) override;
	void PLUGIN_API close () override;
	VSTGUI::CMessageResult notify (VSTGUI::CBaseObject* sender, const char* message) override;

	// The frame's tag-only edit calls are dropped: gestures go through the view's controls.
	void beginEdit (VSTGUI_INT32) override {}
	void endEdit (VSTGUI_INT32) override {}

protected:
	bool requestWindowSize (int width, int height) override;
};

} // namespace vamplet
