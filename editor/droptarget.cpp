// SPDX-License-Identifier: GPL-3.0-or-later
// Drops on the window and the relays from the processor: both end without a visible effect.
#include "editor/vampletview.h"

#include <cstdint>
#include <cstring>

namespace vamplet {

using namespace VSTGUI;

DragOperation VampletView::onDragEnter (DragEventData)
{
	return DragOperation::Copy;
}

DragOperation VampletView::onDragMove (DragEventData)
{
	return DragOperation::Move;
}

void VampletView::onDragLeave (DragEventData)
{
}

bool VampletView::onDrop (DragEventData data)
{
	if (!data.drag)
		return true;
	const uint32_t count = data.drag->getCount ();
	for (uint32_t i = 0; i < count; ++i)
	{
		const void* buffer = nullptr;
		IDataPackage::Type type = IDataPackage::kError;
		const uint32_t size = data.drag->getData (i, buffer, type);
		// The path ends at its terminator or at the item's size, whichever comes first.
		if (type == IDataPackage::kFilePath && buffer)
			loadFromDropFile (std::string (static_cast<const char*> (buffer),
			                               strnlen (static_cast<const char*> (buffer), size)));
	}
	return true;
}

void VampletView::processMidiNoteFromhost (const void* records, int size)
{
	if (!isOpen || !records || size < 0)
		return;
	// Records of four 32-bit fields: kind (1 on, 2 off), note, sample offset, velocity.
	constexpr int kRecordBytes = 16;
	const auto* bytes = static_cast<const unsigned char*> (records);
	for (int i = 0; i + kRecordBytes <= size; i += kRecordBytes)
	{
		int32_t fields[4];
		std::memcpy (fields, bytes + i, sizeof (fields));
		if (fields[0] == 1)
			noteOn (fields[1], fields[3]);
		else if (fields[0] == 2)
			noteOff (fields[1], fields[3]);
	}
}

} // namespace vamplet
