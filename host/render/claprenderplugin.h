// SPDX-License-Identifier: GPL-3.0-or-later
// A CLAP plug-in behind the render interface, with what the conformance tests look at besides:
// the host calls the plug-in made and on which thread, a parameter flush outside processing, and
// the parameters' CLAP descriptions.
#pragma once

#include "host/render/renderplugin.h"
#include "host/songclock.h"

#include <clap/clap.h>

#include <atomic>
#include <limits>
#include <thread>

namespace vamplet::render {

class ClapRenderPlugin : public RenderPlugin
{
public:
	static std::unique_ptr<ClapRenderPlugin> load (const std::string& path, std::string* error);
	~ClapRenderPlugin () override;

	std::string name () const override { return name_; }
	std::vector<RenderParameter> parameters () const override;
	bool setup (double sampleRate, int maxBlock, bool doublePrecision, std::string* error) override;
	int inputChannels () const override { return inChannels_; }
	int outputChannels () const override { return outChannels_; }

	void setTransport (const RenderTransport& transport) override;
	// The normalised value is converted to the parameter's CLAP range.
	bool setParameter (std::uint32_t id, double normalized, int sampleOffset) override;
	bool noteOn (int pitch, float velocity, int sampleOffset) override;
	bool noteOff (int pitch, float velocity, int sampleOffset) override;

	float* input32 (int channel) override;
	float* output32 (int channel) override;
	bool processBlock (int numSamples) override;

	bool saveState (std::vector<char>& out) override;
	bool restoreState (const std::vector<char>& in) override;

	// The queued parameter changes handed to the plug-in's params flush; only while not
	// processing (after stopProcessing, or before setup).
	bool flushParameters ();
	bool stopProcessing ();

	const clap_plugin_t* plugin () const { return plugin_; }
	const std::vector<clap_param_info_t>& parameterInfos () const { return paramInfos_; }

	// The thread the host names as its audio thread; by default the main thread while it is in
	// a block.
	void setAudioThread (std::thread::id id);

	enum class HostCall
	{
		kParamsRescan,      // [main-thread]
		kParamsClear,       // [main-thread]
		kParamsRequestFlush, // [thread-safe, !audio-thread]
		kTailChanged        // [audio-thread]
	};
	struct HostCallRecord
	{
		HostCall call;
		bool onMainThread;
		bool onAudioThread;
	};
	std::vector<HostCallRecord> hostCalls () const;

private:
	ClapRenderPlugin ();
	bool isMainThread () const;
	bool isAudioThread () const;
	void noteHostCall (HostCall call);
	int portChannels (bool input) const;
	bool queueNote (bool on, int pitch, float velocity, int sampleOffset);
	void buildEventList (int numSamples);
	void clearEvents ();
	void fillTransport ();
	void advanceTransport (int numSamples);

	void* library_ = nullptr;
	const clap_plugin_entry_t* entry_ = nullptr;
	const clap_plugin_t* plugin_ = nullptr;
	const clap_plugin_params_t* params_ = nullptr;
	const clap_plugin_state_t* state_ = nullptr;
	const clap_plugin_audio_ports_t* ports_ = nullptr;
	std::string name_;
	std::vector<clap_param_info_t> paramInfos_;

	clap_host_t host_ {};
	clap_host_thread_check_t threadCheck_ {};
	clap_host_params_t hostParams_ {};
	clap_host_tail_t hostTail_ {};
	clap_host_log_t log_ {};
	std::thread::id mainThread_;
	std::atomic<std::thread::id> audioThread_ {};
	std::atomic<bool> inProcess_ {false};
	// Recorded without allocating, since the plug-in may call from its audio thread.
	static constexpr int kMaxHostCalls = 256;
	HostCallRecord hostCalls_[kMaxHostCalls] {};
	std::atomic<int> hostCallCount_ {0};

	double sampleRate_ = 44100.0;
	int maxBlock_ = 0;
	bool active_ = false;
	bool processing_ = false;
	int inChannels_ = 0;
	int outChannels_ = 0;
	std::vector<std::vector<float>> inputs_, outputs_;
	std::vector<float*> inputPointers_, outputPointers_;
	std::int64_t steadyTime_ = 0;

	struct Transport
	{
		double tempo = 120.0;
		int timeSigNumerator = 4;
		int timeSigDenominator = 4;
		bool playing = true;
		bool cycleActive = false;
		double cycleStart = 0.0;
		double cycleEnd = 0.0;
		double ppqPosition = 0.0;
		std::int64_t samplePosition = 0;
	} transport_;
	host::SongClock songClock_;
	clap_event_transport_t clapTransport_ {};

	struct Point
	{
		int offset;
		double value;
	};
	struct Queue
	{
		clap_id id = 0;
		std::vector<Point> points;
	};
	static constexpr int kParameterQueues = 256;
	std::vector<Queue> queues_;
	int usedQueues_ = 0;
	std::vector<clap_event_note_t> notes_;
	union AnyEvent
	{
		clap_event_header_t header;
		clap_event_param_value_t param;
		clap_event_note_t note;
	};
	std::vector<AnyEvent> eventList_;
	clap_input_events_t inputEvents_ {};
	clap_output_events_t outputEvents_ {};
};

} // namespace vamplet::render
