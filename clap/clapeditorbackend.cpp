// SPDX-License-Identifier: GPL-3.0-or-later
#include "clap/clapeditorbackend.h"

#include "clap/clapplugin.h"
#include "editor/vampletview.h"
#include "params/parameters.h"
#include "params/paramtext.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vamplet::clapshell {

namespace {

class ClapEditorBackend : public PluginBackend
{
public:
	explicit ClapEditorBackend (ClapPlugin& plugin) : plugin (plugin)
	{
		if (plugin.engineValues (engine))
			std::copy (std::begin (engine), std::end (engine), shown.begin ());
	}
	~ClapEditorBackend () override { detach (); }

	double getParameter (int id) const override
	{
		return id >= 0 && id < kNumEngineParams ? shown[static_cast<size_t> (id)] : 0.0;
	}

	bool setParameterAutomated (int id, double value) override
	{
		if (!hostParameter (id))
			return false;
		shown[static_cast<size_t> (id)] = value;
		plugin.sendWindowEdit ({WindowEdit::kValue, id, value});
		return true;
	}

	void beginEdit (int id) override
	{
		if (!hostParameter (id))
			return;
		editing[static_cast<size_t> (id)] = true;
		plugin.sendWindowEdit ({WindowEdit::kBegin, id, 0.0});
	}

	void endEdit (int id) override
	{
		if (!hostParameter (id))
			return;
		editing[static_cast<size_t> (id)] = false;
		plugin.sendWindowEdit ({WindowEdit::kEnd, id, 0.0});
	}

	double getHiddenParameter (int id) const override { return plugin.hiddenParameters ().getParamValue (id); }

	bool setHiddenParameter (int id, double value) override
	{
		if (!plugin.hiddenParameters ().setParamValue (id, value))
			return false;
		if (view)
			view->setHiddenParameter (id, value);
		return true;
	}

	std::string loopNotesText () const override { return plugin.loopNotesText (); }
	bool learningLoopNote () const override { return plugin.learningLoopNote (); }

	std::string getHostName () const override
	{
		const clap_host_t* host = plugin.clapHost ();
		return host && host->name ? std::string (host->name) : std::string ();
	}

	void sendIntMessage (const std::string& id, int64_t value) override
	{
		if (id == "linuxtimer")
			tick ();
		else if (id == "midilearn")
			plugin.requestLearn (value != 0);
	}

	// The window sends no other message the CLAP build has a use for.
	void sendBinaryMessage (const std::string&, const void*, uint32_t) override {}
	void sendFloatMessage (const std::string&, float) override {}
	void sendStringMessage (const std::string&, const std::string&) override {}

	void attach (VampletView* openView) override { view = openView; }
	void detach () override { view = nullptr; }

private:
	static bool hostParameter (int id) { return id >= 0 && id < kNumEngineParams && isHostParam (id); }

	// The main-thread chores of the window's tick: a learned note to the file, then every
	// value the engine changed since the last tick (host automation, a restored state, notes
	// that switch the loop) to the window. A control the user is dragging keeps its place.
	void tick ()
	{
		plugin.onWindowTick ();
		double now[kNumEngineParams];
		if (!plugin.engineValues (now))
			return;
		for (int id = 0; id < kNumEngineParams; ++id)
		{
			const auto i = static_cast<size_t> (id);
			if (now[i] == engine[i])
				continue;
			engine[i] = now[i];
			if (editing[i])
				continue;
			shown[i] = now[i];
			if (view)
				view->setParameter (id, now[i]);
		}
	}

	ClapPlugin& plugin;
	VampletView* view = nullptr;
	// The engine's values at the last tick, and the values as the window knows them (its own
	// edits first, before the engine has taken them).
	double engine[kNumEngineParams] {};
	std::array<double, kNumEngineParams> shown {};
	std::array<bool, kNumEngineParams> editing {};
};

} // namespace

std::unique_ptr<PluginBackend> makeEditorBackend (ClapPlugin& plugin)
{
	return std::make_unique<ClapEditorBackend> (plugin);
}

} // namespace vamplet::clapshell
