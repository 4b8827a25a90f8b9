// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/pluginwrapper.h"

namespace vamplet {

PluginWrapper::PluginWrapper (std::unique_ptr<PluginBackend> backend) : backend (std::move (backend)) {}

// Destroying the backend here also ends its window span: the VST 3 backend detaches in its own
// destructor.
PluginWrapper::~PluginWrapper () = default;

double PluginWrapper::getParameter (int id) const
{
	// Without a backend, 0.0 comes back, indistinguishable from a parameter at its minimum.
	return backend ? backend->getParameter (id) : 0.0;
}

bool PluginWrapper::setParameterAutomated (int id, double value)
{
	// False without a backend, otherwise whatever the backend reports, false when it refuses the
	// value.
	return backend && backend->setParameterAutomated (id, value);
}

void PluginWrapper::beginEdit (int id)
{
	if (backend)
		backend->beginEdit (id);
}

void PluginWrapper::endEdit (int id)
{
	if (backend)
		backend->endEdit (id);
}

double PluginWrapper::getHiddenParameter (int id) const
{
	return backend ? backend->getHiddenParameter (id) : 0.0;
}

bool PluginWrapper::setHiddenParameter (int id, double value)
{
	// False without a backend; nothing is stored then and nothing reaches an open editor.
	return backend && backend->setHiddenParameter (id, value);
}

std::string PluginWrapper::loopNotesText () const
{
	return backend ? backend->loopNotesText () : std::string ();
}

bool PluginWrapper::learningLoopNote () const
{
	return backend && backend->learningLoopNote ();
}

void PluginWrapper::learnLoopNote (bool on)
{
	// Arming sends 1 and disarming 0, as the int attribute named midilearn.
	sendIntMessage ("midilearn", on ? 1 : 0);
}

std::string PluginWrapper::getHostName () const
{
	// Empty without a backend, the same as a host that reports no name.
	return backend ? backend->getHostName () : std::string ();
}

void PluginWrapper::sendIntMessage (const std::string& id, int64_t value)
{
	if (backend)
		backend->sendIntMessage (id, value);
}

void PluginWrapper::sendBinaryMessage (const std::string& id, const void* data, uint32_t size)
{
	if (backend)
		backend->sendBinaryMessage (id, data, size);
}

void PluginWrapper::sendFloatMessage (const std::string& id, float value)
{
	if (backend)
		backend->sendFloatMessage (id, value);
}

void PluginWrapper::sendStringMessage (const std::string& id, const std::string& text)
{
	if (backend)
		backend->sendStringMessage (id, text);
}

void PluginWrapper::attach (VampletView* view)
{
	// Without a backend the window is never told of parameter changes.
	if (backend)
		backend->attach (view);
}

void PluginWrapper::detach ()
{
	if (backend)
		backend->detach ();
}

} // namespace vamplet
