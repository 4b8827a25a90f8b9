// SPDX-License-Identifier: GPL-3.0-or-later
// The module's exported factory: vendor information and the two classes, processor first.
#include "plugin/controller.h"
#include "plugin/ids.h"
#include "plugin/processor.h"

#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace vamplet {
namespace {

using namespace Steinberg;

// The SDK's factory, refusing null arguments with kInvalidArgument where the SDK's would
// dereference them.
class Factory : public CPluginFactory
{
public:
	using CPluginFactory::CPluginFactory;

	tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE
	{
		return info ? CPluginFactory::getFactoryInfo (info) : kInvalidArgument;
	}

	tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE
	{
		// obj is checked before anything is written through it. Once it is known to be valid it is
		// cleared, so a refusal for a null class or interface ID still leaves the caller a null
		// pointer.
		if (!obj)
			return kInvalidArgument;
		*obj = nullptr;
		if (!cid || !iid)
			return kInvalidArgument;
		// With all three arguments present, the SDK's lookup of the class ID and interface does
		// the rest.
		return CPluginFactory::createInstance (cid, iid, obj);
	}
};

FUnknown* createProcessor (void*)
{
	// The processor reaches FUnknown through more than one interface, so the cast names
	// IAudioProcessor to make the conversion unambiguous.
	return static_cast<Vst::IAudioProcessor*> (new Vst::Vamplet ());
}

FUnknown* createController (void*)
{
	// The controller derives from IMidiMapping as well as the edit controller, so the cast picks
	// the IEditController path to FUnknown.
	return static_cast<Vst::IEditController*> (new Vst::VampletController ());
}

} // namespace
} // namespace vamplet

// The processor is declared distributable, so it may run apart from its controller. The controller
// entry carries no flags and an empty subcategory.
BEGIN_FACTORY_CLASS (vamplet::Factory, vamplet::kVendor, vamplet::kVendorUrl, vamplet::kVendorEmail,
                     PFactoryInfo::kUnicode)

DEF_CLASS2 (INLINE_UID_FROM_FUID (vamplet::kProcessorUID), PClassInfo::kManyInstances,
            kVstAudioEffectClass, vamplet::kProcessorName, Vst::kDistributable, Vst::PlugType::kFx,
            vamplet::kVersion, vamplet::kSdkVersion, vamplet::createProcessor)

DEF_CLASS2 (INLINE_UID_FROM_FUID (vamplet::kControllerUID), PClassInfo::kManyInstances,
            kVstComponentControllerClass, vamplet::kControllerName, 0, "", vamplet::kVersion,
            vamplet::kSdkVersion, vamplet::createController)

END_FACTORY
