// SPDX-License-Identifier: GPL-3.0-or-later
// The VST 3 edit controller behind the editor's façade: parameters through the controller's
// parameter objects (whose changes the open window follows as their dependent), hidden values
// through its table, messages to the processor through the controller's connection.
#include "editor/pluginwrapper.h"

#include "editor/vampletview.h"
#include "plugin/controller.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/utility/stringconvert.h"
#include "public.sdk/source/vst/vstparameters.h"

#include <stdexcept>

namespace vamplet {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A dependent of the controller's parameter objects: hands every parameter change to the open
// window.
class ParameterListener : public FObject
{
public:
	// Null while the window is closed: changes then go nowhere.
	void setView (VampletView* openView) { view = openView; }

	void PLUGIN_API update (FUnknown* changed, int32 message) override
	{
		if (message != IDependent::kChanged || !view)
			return;
		// The SDK's type query: the sender is one of the controller's parameter objects.
		auto* parameter = FCast<Parameter> (changed);
		if (!parameter)
			return;
		view->setParameter (static_cast<int> (parameter->getInfo ().id), parameter->getNormalized ());
	}

private:
	VampletView* view = nullptr;
};

class ControllerBackend : public PluginBackend
{
public:
	explicit ControllerBackend (VampletController* controller) : controller (controller) {}
	~ControllerBackend () override { detach (); }

	double getParameter (int id) const override
	{
		return controller->getParamNormalized (static_cast<ParamID> (id));
	}

	bool setParameterAutomated (int id, double value) override
	{
		const auto pid = static_cast<ParamID> (id);
		if (controller->setParamNormalized (pid, value) == kResultFalse)
			return false;
		return controller->performEdit (pid, value) != kResultFalse;
	}

	void beginEdit (int id) override { controller->beginEdit (static_cast<ParamID> (id)); }
	void endEdit (int id) override { controller->endEdit (static_cast<ParamID> (id)); }

	double getHiddenParameter (int id) const override
	{
		return controller->getHiddenParameters ().getParamValue (id);
	}

	bool setHiddenParameter (int id, double value) override
	{
		if (!controller->getHiddenParameters ().setParamValue (id, value))
			return false;
		controller->setHiddenParamNormalized (static_cast<ParamID> (id), value);
		return true;
	}

	std::string loopNotesText () const override { return controller->loopNotesText (); }
	bool learningLoopNote () const override { return controller->learningLoopNote (); }

	std::string getHostName () const override
	{
		FUnknownPtr<IHostApplication> host (controller->getHostContext ());
		String128 name {};
		if (!host || host->getName (name) != kResultOk)
			return {};
		name[127] = 0;
		// Malformed UTF-16 from the host makes the SDK's conversion throw: no name then.
		try
		{
			return StringConvert::convert (name);
		}
		catch (const std::range_error&)
		{
			return {};
		}
	}

	void sendIntMessage (const std::string& id, int64_t value) override
	{
		send ("IntMessage", [&] (IAttributeList& a) { a.setInt (id.c_str (), value); });
	}

	void sendBinaryMessage (const std::string& id, const void* data, uint32_t size) override
	{
		send ("BinaryMessage", [&] (IAttributeList& a) { a.setBinary (id.c_str (), data, data ? size : 0); });
	}

	void sendFloatMessage (const std::string& id, float value) override
	{
		send ("FloatMessage", [&] (IAttributeList& a) { a.setFloat (id.c_str (), static_cast<double> (value)); });
	}

	void sendStringMessage (const std::string& id, const std::string& text) override
	{
		// The SDK's conversion throws on malformed UTF-8 (a file name in another encoding, say);
		// such text goes out as an empty string rather than an exception through the host.
		std::u16string wide;
		try
		{
			wide = StringConvert::convert (text);
		}
		catch (const std::range_error&)
		{
		}
		send ("StringMessage", [&] (IAttributeList& a) {
			a.setString (id.c_str (), reinterpret_cast<const TChar*> (wide.c_str ()));
		});
	}

	void attach (VampletView* view) override
	{
		controller->setEditor (view);
		listener.setView (view);
		if (!listening)
			listen (true);
	}

	// Only a window that attached lets go: another window of the same controller may be open.
	void detach () override
	{
		if (!listening)
			return;
		listen (false);
		listener.setView (nullptr);
		controller->setEditor (nullptr);
	}

private:
	// Allocates a message from the controller, lets fill() set its one attribute, sends it to
	// the processor and releases it.
	template <typename Fill>
	void send (const char* messageId, Fill fill)
	{
		IMessage* msg = controller->allocateMessage ();
		if (!msg)
			return;
		msg->setMessageID (messageId);
		if (IAttributeList* attrs = msg->getAttributes ())
			fill (*attrs);
		controller->sendMessage (msg);
		msg->release ();
	}

	void listen (bool on)
	{
		listening = on;
		for (int id = 0; id < VampletView::kNumControls; ++id)
			if (Parameter* p = controller->getParameterObject (static_cast<ParamID> (id)))
			{
				if (on)
					p->addDependent (&listener);
				else
					p->removeDependent (&listener);
			}
	}

	VampletController* controller;
	ParameterListener listener;
	bool listening = false;
};

} // namespace

PluginWrapper::PluginWrapper (VampletController* controller)
: backend (controller ? std::make_unique<ControllerBackend> (controller) : nullptr)
{
}

} // namespace vamplet
