#pragma once
// The buses a processor adds to the plug-in beside "Stereo Out" and "Midi In":
// a main audio input, a sidechain input and a MIDI output, each when the
// processor has it, with the arrangement and bus type the host calls for.

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <string>
#include <vector>

namespace Quilvane::Processor
{
struct Info_V6;
}

namespace Quilvane::WrapperLib
{
/** What a processor offers besides its audio output. */
struct ProcessorCapabilities
{
    bool mMainInput = false;
    bool mSidechainInput = false;
    bool mMidiOutput = false;
};

/** The capabilities an information record tells: a main input when the
    processor takes input channels. The record carries no sidechain or MIDI
    output flag, so a processor described by it has neither. */
ProcessorCapabilities CapabilitiesOf(const Processor::Info_V6& info);

/** One bus to add: an audio input (with its arrangement) or an event output. */
struct ProcessorBus
{
    Steinberg::Vst::MediaType mMediaType = Steinberg::Vst::kAudio;
    Steinberg::Vst::BusDirection mDirection = Steinberg::Vst::kInput;
    const char16_t* mName = u"";
    /** Audio buses only. */
    Steinberg::Vst::SpeakerArrangement mArrangement = 0;
    /** Event buses only. */
    Steinberg::int32 mChannelCount = 0;
    Steinberg::Vst::BusType mBusType = Steinberg::Vst::kMain;
};

/** The buses of a processor with these capabilities under the host or wrapper
    named `hostName`, in the order they are added; all active by default. */
std::vector<ProcessorBus> PlanProcessorBuses(const ProcessorCapabilities& capabilities, const std::string& hostName);
} // namespace Quilvane::WrapperLib
