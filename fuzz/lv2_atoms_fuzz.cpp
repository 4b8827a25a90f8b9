// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the body of the LV2 plug-in's atom input (a sequence of that many bytes): the
// reader never reads past them, hands on only notes with a pitch and velocity of 0..127,
// positions whose numbers are finite and the window's learn messages, and the transport it feeds
// keeps finite times.
#include "lv2/atomreader.h"
#include "lv2/transport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
	static std::map<std::string, LV2_URID> ids;
	auto it = ids.find (uri);
	if (it != ids.end ())
		return it->second;
	const auto id = static_cast<LV2_URID> (ids.size () + 1);
	ids[uri] = id;
	return id;
}

void check (bool ok)
{
	if (!ok)
		std::abort ();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	using namespace vamplet::lv2;
	static const LV2_URID_Map map {nullptr, mapUri};
	static AtomUrids u;
	if (!u.atomSequence)
		u.map (map);
	if (size > (1u << 20))
		return 0;
	// The sequence header, then the input as its body, in a heap block exactly as long as the
	// atom claims (malloc aligns it for the atoms), so AddressSanitizer sees any read beyond it.
	const size_t bytes = sizeof (LV2_Atom) + size;
	auto* block = static_cast<uint8_t*> (std::malloc (bytes));
	auto* input = reinterpret_cast<LV2_Atom_Sequence*> (block);
	input->atom.type = u.atomSequence;
	input->atom.size = static_cast<uint32_t> (size);
	if (size > 0)
		std::memcpy (block + sizeof (LV2_Atom), data, size);

	Transport transport;
	readSequence (input, u, [&] (const AtomEvent& e) {
		if (e.kind == AtomEvent::kPosition)
		{
			const TransportPosition& p = e.position;
			check (std::isfinite (p.speed) && std::isfinite (p.barBeat) && std::isfinite (p.beat) &&
			       std::isfinite (p.beatUnit) && std::isfinite (p.beatsPerBar) && std::isfinite (p.beatsPerMinute));
			check (p.beatUnit >= 1.0 && p.beatsPerBar > 0.0);
			transport.take (p, 48000.0);
			transport.advance (4096);
			const vamplet::HostTimeInfo* t = transport.time ();
			check (t && std::isfinite (t->ppqPos) && std::isfinite (t->tempo) && std::isfinite (t->samplesPerBeat));
		}
		else
			check (e.pitch >= 0 && e.pitch < 128 && e.velocity >= 0 && e.velocity < 128);
	});
	std::free (block);
	return 0;
}
