// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's façade over the plug-in, whatever its format: host parameters, the hidden values,
// MIDI learn, the host's name and the messages the window sends to the processor. Each format
// provides a PluginBackend behind it (the VST 3 edit controller's is built from the controller
// itself). Without a backend every call does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Steinberg {
namespace Vst {
class VampletController;
}
} // namespace Steinberg

namespace vamplet {

class VampletView;

// What one plug-in format gives the window.
class PluginBackend
{
public:
	virtual ~PluginBackend () = default;

	virtual double getParameter (int id) const = 0;
	virtual bool setParameterAutomated (int id, double value) = 0;
	virtual void beginEdit (int id) = 0;
	virtual void endEdit (int id) = 0;
	virtual double getHiddenParameter (int id) const = 0;
	virtual bool setHiddenParameter (int id, double value) = 0;
	virtual std::string loopNotesText () const = 0;
	virtual bool learningLoopNote () const = 0;
	virtual std::string getHostName () const = 0;
	virtual void sendIntMessage (const std::string& id, int64_t value) = 0;
	virtual void sendBinaryMessage (const std::string& id, const void* data, uint32_t size) = 0;
	virtual void sendFloatMessage (const std::string& id, float value) = 0;
	virtual void sendStringMessage (const std::string& id, const std::string& text) = 0;
	// The window opened: from now on the plug-in tells it every parameter change and relays
	// the processor's notes and hidden values to it; until detach.
	virtual void attach (VampletView* view) = 0;
	virtual void detach () = 0;
};

class PluginWrapper
{
public:
	// The VST 3 edit controller behind the façade (none when null).
	explicit PluginWrapper (Steinberg::Vst::VampletController* controller);
	explicit PluginWrapper (std::unique_ptr<PluginBackend> backend);
	~PluginWrapper ();

	double getParameter (int id) const;
	// Sets the plug-in's value and tells the host. Hosts record automation only between
	// beginEdit and endEdit: the caller brackets every change with them, a drag once around all
	// its values, a click or a menu choice around its one value.
	bool setParameterAutomated (int id, double value);
	void beginEdit (int id);
	void endEdit (int id);
	double getHiddenParameter (int id) const;
	// Stores the hidden value and relays it to the open editor; false when the table refuses.
	bool setHiddenParameter (int id, double value);

	// MIDI learn: the loop's notes as text, whether a learn waits for its note, and arming or
	// disarming it (the processor learns the next note-on).
	std::string loopNotesText () const;
	bool learningLoopNote () const;
	void learnLoopNote (bool on);

	// The host's name as it reports it; empty without one.
	std::string getHostName () const;

	// One message to the processor each: "IntMessage", "BinaryMessage", "FloatMessage" or
	// "StringMessage" names the type of the one attribute, whose name is id.
	void sendIntMessage (const std::string& id, int64_t value);
	void sendBinaryMessage (const std::string& id, const void* data, uint32_t size);
	void sendFloatMessage (const std::string& id, float value);
	void sendStringMessage (const std::string& id, const std::string& text);

	// The window's open span: see PluginBackend::attach.
	void attach (VampletView* view);
	void detach ();

private:
	std::unique_ptr<PluginBackend> backend;
};

} // namespace vamplet
