// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's side of the processor's binary messages: a controller with an open editor
// window that checks what the controller relays to it, and the message a host would deliver.
#pragma once

#include "fuzz/fuzzrig.h"

#include "plugin/controller.h"
#include "plugin/editorconnection.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cstring>

namespace vamplet::fuzz {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Stands in for the editor window: reads every byte it is handed, so an overread shows.
class CheckingEditor : public EditorConnection
{
public:
	bool isWindowOpen () const override { return open; }
	void processOscilloscope (const int8_t* bytes, int size, int) override
	{
		FUZZ_CHECK (size >= 0 && size <= VampletController::kScopeBufferBytes);
		FUZZ_CHECK (size == 0 || bytes);
		FUZZ_CHECK (static_cast<size_t> (size) <= sent.size);
		FUZZ_CHECK (size == 0 || std::memcmp (bytes, sent.data, static_cast<size_t> (size)) == 0);
		++relayed;
	}
	void processMidiNoteFromhost (const void* records, int size) override
	{
		FUZZ_CHECK (records && size > 0 && size % 16 == 0);
		FUZZ_CHECK (static_cast<size_t> (size) <= sent.size);
		FUZZ_CHECK (std::memcmp (records, sent.data, static_cast<size_t> (size)) == 0);
		++relayed;
	}
	bool setHiddenParameter (int, double) override { return true; }

	bool open = true;
	int relayed = 0;
	struct
	{
		const uint8_t* data = nullptr;
		size_t size = 0;
	} sent;
};

// Delivers the fuzz bytes as the binary attribute `key` of a "BinaryMessage". The first byte
// opens or closes the window; the result must be kResultOk either way and nothing is relayed
// to a closed window.
inline void deliverPayload (const char* key, const uint8_t* data, size_t size)
{
	static CheckingEditor editor;
	static VampletController* controller = [] {
		scratchHome ();
		auto* c = new VampletController;
		c->initialize (new HostApplication);
		c->setEditor (&editor);
		return c;
	}();
	editor.open = size > 0 && (data[0] & 1);
	if (size > 0)
	{
		++data;
		--size;
	}
	editor.sent.data = data;
	editor.sent.size = size;
	editor.relayed = 0;

	auto* message = new HostMessage;
	message->setMessageID ("BinaryMessage");
	message->getAttributes ()->setBinary (key, data, static_cast<uint32> (size));
	FUZZ_CHECK (controller->notify (message) == kResultOk);
	message->release ();
	if (!editor.open)
		FUZZ_CHECK (editor.relayed == 0);
}

} // namespace vamplet::fuzz
