// SPDX-License-Identifier: GPL-3.0-or-later
// The render interface over our VST 3 host's plug-in instance, and the loader that picks the
// format by the bundle's suffix.
#include "host/plugininstance.h"
#include "host/render/renderplugin.h"

namespace vamplet::render {

namespace {

// Adapts a host::PluginInstance to the format-neutral RenderPlugin interface: every call is
// forwarded to the owned instance, and everything about channels or buffers addresses bus 0 of
// that instance.
class Vst3RenderPlugin : public RenderPlugin
{
public:
	explicit Vst3RenderPlugin (std::unique_ptr<host::PluginInstance> instance) : plugin (std::move (instance)) {}

	std::string name () const override { return plugin->classInfo ().name; }

	// Only the id and title of each parameter are carried over, in the order the instance reports
	// them.
	std::vector<RenderParameter> parameters () const override
	{
		std::vector<RenderParameter> list;
		for (const host::ParameterInfo& p : plugin->parameterInfos ())
			list.push_back ({p.id, p.title});
		return list;
	}

	bool setup (double sampleRate, int maxBlock, bool doublePrecision, std::string* error) override
	{
		return plugin->setup (sampleRate, maxBlock, doublePrecision, error);
	}
	int inputChannels () const override { return plugin->inputChannels (0); }
	int outputChannels () const override { return plugin->outputChannels (0); }

	// Only tempo, time signature and the playing flag are written; every other field of the
	// instance's transport keeps the value it already had.
	void setTransport (const RenderTransport& t) override
	{
		host::Transport& transport = plugin->transport ();
		transport.tempo = t.tempo;
		transport.timeSigNumerator = t.timeSigNumerator;
		transport.timeSigDenominator = t.timeSigDenominator;
		transport.playing = t.playing;
	}
	bool setParameter (std::uint32_t id, double normalized, int sampleOffset) override
	{
		return plugin->setParameter (id, normalized, sampleOffset);
	}
	bool noteOn (int pitch, float velocity, int sampleOffset) override
	{
		return plugin->noteOn (pitch, velocity, sampleOffset);
	}
	bool noteOff (int pitch, float velocity, int sampleOffset) override
	{
		return plugin->noteOff (pitch, velocity, sampleOffset);
	}

	// These are the buffers of audio bus 0 on each side, the same buses inputChannels and
	// outputChannels count.
	float* input32 (int channel) override { return plugin->input32 (0, channel); }
	float* output32 (int channel) override { return plugin->output32 (0, channel); }
	double* input64 (int channel) override { return plugin->input64 (0, channel); }
	double* output64 (int channel) override { return plugin->output64 (0, channel); }
	bool processBlock (int numSamples) override { return plugin->processBlock (numSamples); }

	// State is saved and restored through the component state alone.
	bool saveState (std::vector<char>& out) override { return plugin->getComponentState (out); }
	bool restoreState (const std::vector<char>& in) override { return plugin->setComponentState (in); }

private:
	std::unique_ptr<host::PluginInstance> plugin;
};

bool endsWith (const std::string& text, const std::string& end)
{
	// The size check comes first so the unsigned subtraction cannot wrap: "a.clap" against ".clap"
	// compares its last five characters, while "clap" against ".clap" is false at once.
	return text.size () >= end.size () && text.compare (text.size () - end.size (), end.size (), end) == 0;
}

} // namespace

std::unique_ptr<RenderPlugin> loadVst3RenderPlugin (const std::string& path, const std::string& className,
                                                    std::string* error)
{
	// A null instance means loading failed; whatever the loader wrote to error goes back to the
	// caller unchanged.
	std::unique_ptr<host::PluginInstance> instance = host::PluginInstance::load (path, error, className);
	if (!instance)
		return nullptr;
	return std::make_unique<Vst3RenderPlugin> (std::move (instance));
}

std::unique_ptr<RenderPlugin> loadRenderPlugin (const std::string& path, const std::string& className,
                                                std::string* error)
{
	std::string bare = path;
	// Trailing slashes are stripped so a bundle directory written as "Synth.lv2/" still matches
	// its suffix; the size guard leaves a lone "/" as it is.
	while (bare.size () > 1 && bare.back () == '/')
		bare.pop_back ();
	// CLAP loading gets the path as given and no class name, LV2 gets the stripped path, and any
	// path without either suffix is opened as a VST 3 bundle.
	if (endsWith (bare, ".clap"))
		return loadClapRenderPlugin (path, error);
	if (endsWith (bare, ".lv2"))
		return loadLv2RenderPlugin (bare, className, error);
	return loadVst3RenderPlugin (path, className, error);
}

} // namespace vamplet::render
