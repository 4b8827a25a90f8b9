// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in as the render tool and the cross-format tests drive it, whatever its format: set up,
// given the transport, parameter changes (normalised 0..1, as the VST 3 controller shows them)
// and notes at sample offsets, then processed block by block over its input and output buffers.
// Each format's loader keeps the song position the way its hosts do (running only while playing,
// derived from the samples played since the tempo last changed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vamplet::render {

struct RenderParameter
{
	std::uint32_t id = 0;
	std::string title;
};

struct RenderTransport
{
	double tempo = 120.0;
	int timeSigNumerator = 4;
	int timeSigDenominator = 4;
	bool playing = true;
};

class RenderPlugin
{
public:
	virtual ~RenderPlugin () = default;

	virtual std::string name () const = 0;
	virtual std::vector<RenderParameter> parameters () const = 0;
	// Activates and starts processing at this rate with blocks of up to maxBlock samples.
	virtual bool setup (double sampleRate, int maxBlock, bool doublePrecision, std::string* error) = 0;
	virtual int inputChannels () const = 0;
	virtual int outputChannels () const = 0;

	// From the next block on.
	virtual void setTransport (const RenderTransport& transport) = 0;
	// For the next block; false when the event does not fit it.
	virtual bool setParameter (std::uint32_t id, double normalized, int sampleOffset) = 0;
	virtual bool noteOn (int pitch, float velocity, int sampleOffset) = 0;
	virtual bool noteOff (int pitch, float velocity, int sampleOffset) = 0;

	// The next block's buffers (32-bit, or 64-bit after a double-precision setup).
	virtual float* input32 (int channel) = 0;
	virtual float* output32 (int channel) = 0;
	virtual double* input64 (int channel) { return nullptr; }
	virtual double* output64 (int channel) { return nullptr; }
	virtual bool processBlock (int numSamples) = 0;

	// The component state as the format saves it, and a restore.
	virtual bool saveState (std::vector<char>& out) = 0;
	virtual bool restoreState (const std::vector<char>& in) = 0;
};

// Loads a plug-in by its bundle's suffix: ".vst3" (the first audio module class, or the class
// named className), ".clap" or ".lv2". Returns nullptr with a one-line reason in *error.
std::unique_ptr<RenderPlugin> loadRenderPlugin (const std::string& path, const std::string& className,
                                                std::string* error);

// Each format's loader.
std::unique_ptr<RenderPlugin> loadVst3RenderPlugin (const std::string& path, const std::string& className,
                                                    std::string* error);
std::unique_ptr<RenderPlugin> loadClapRenderPlugin (const std::string& path, std::string* error);
// An LV2 bundle's plug-in (the one whose URI is uri, or the bundle's first).
std::unique_ptr<RenderPlugin> loadLv2RenderPlugin (const std::string& path, const std::string& uri,
                                                   std::string* error);

} // namespace vamplet::render
