#include "VST3/ProcessorBuses.h"

#include "ProcessorInfo.h"

#include "pluginterfaces/vst/vstspeaker.h"

namespace Quilvane::WrapperLib
{
ProcessorCapabilities CapabilitiesOf(const Processor::Info_V6& info)
{
    ProcessorCapabilities capabilities;
    capabilities.mMainInput = info.inputCount > 0;
    return capabilities;
}

std::vector<ProcessorBus> PlanProcessorBuses(const ProcessorCapabilities& capabilities, const std::string& hostName)
{
    using namespace Steinberg::Vst;
    std::vector<ProcessorBus> buses;
    if (capabilities.mMainInput)
        buses.push_back({kAudio, kInput, u"Stereo In", SpeakerArr::kStereo, 0, kMain});
    if (capabilities.mSidechainInput)
    {
        // Mono under the AAX wrapper. A main bus under the VST2 wrapper, and
        // under the maker's standalone host unless the processor also has a
        // main input; auxiliary everywhere else.
        const SpeakerArrangement arrangement =
            hostName == "Quilvane AAX Wrapper" ? SpeakerArr::kMono : SpeakerArr::kStereo;
        BusType type = kAux;
        if (hostName == "VST2 Wrapper")
            type = kMain;
        else if (hostName == "Standalone Quilvane")
            type = capabilities.mMainInput ? kAux : kMain;
        buses.push_back({kAudio, kInput, u"Sidechain", arrangement, 0, type});
    }
    if (capabilities.mMidiOutput)
        buses.push_back({kEvent, kOutput, u"Midi Out", 0, 0, kMain});
    return buses;
}
} // namespace Quilvane::WrapperLib
