// The buses a processor brings beside "Stereo Out" and "Midi In": what its
// information record tells of it, and each host's arrangement and bus type.

#include "VST3/ProcessorBuses.h"

#include "ProcessorInfo.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
// The SDK's names stay in this file: other files of its batch have a ParamValue of their own.
namespace ProcessorBusesTest
{
using namespace Steinberg::Vst;

namespace
{
/** A bus as the table below writes it. */
struct PlannedBus
{
    MediaType mMediaType;
    BusDirection mDirection;
    std::u16string mName;
    SpeakerArrangement mArrangement;
    BusType mType;
    bool operator==(const PlannedBus& other) const
    {
        return mMediaType == other.mMediaType && mDirection == other.mDirection && mName == other.mName &&
               mArrangement == other.mArrangement && mType == other.mType;
    }
};

std::ostream& operator<<(std::ostream& out, const PlannedBus& bus)
{
    return out << std::string(bus.mName.begin(), bus.mName.end()) << " media " << bus.mMediaType << " dir "
               << bus.mDirection << " arr " << bus.mArrangement << " type " << bus.mType;
}

std::vector<PlannedBus> Plan(bool main, bool sidechain, bool midi, const std::string& host)
{
    ProcessorCapabilities capabilities;
    capabilities.mMainInput = main;
    capabilities.mSidechainInput = sidechain;
    capabilities.mMidiOutput = midi;
    std::vector<PlannedBus> buses;
    for (const ProcessorBus& bus : PlanProcessorBuses(capabilities, host))
    {
        EXPECT_EQ(0, bus.mChannelCount);
        buses.push_back({bus.mMediaType, bus.mDirection, bus.mName, bus.mArrangement, bus.mBusType});
    }
    return buses;
}

const PlannedBus kStereoIn{kAudio, kInput, u"Stereo In", SpeakerArr::kStereo, kMain};
const PlannedBus kMidiOut{kEvent, kOutput, u"Midi Out", 0, kMain};
PlannedBus Sidechain(SpeakerArrangement arrangement, BusType type)
{
    return {kAudio, kInput, u"Sidechain", arrangement, type};
}
} // namespace

TEST(ProcessorBuses, EachHostGetsItsSidechainArrangementAndType)
{
    struct Case
    {
        const char* mHost;
        bool mMainInput;
        SpeakerArrangement mArrangement;
        BusType mType;
    };
    const Case cases[] = {
        {"Some DAW", false, SpeakerArr::kStereo, kAux},
        {"Some DAW", true, SpeakerArr::kStereo, kAux},
        {"Quilvane AAX Wrapper", false, SpeakerArr::kMono, kAux},
        {"Quilvane AAX Wrapper", true, SpeakerArr::kMono, kAux},
        {"VST2 Wrapper", false, SpeakerArr::kStereo, kMain},
        {"VST2 Wrapper", true, SpeakerArr::kStereo, kMain},
        {"Standalone Quilvane", false, SpeakerArr::kStereo, kMain},
        {"Standalone Quilvane", true, SpeakerArr::kStereo, kAux},
        {"VST3-AU Wrapper", false, SpeakerArr::kStereo, kAux},
    };
    for (const Case& test : cases)
    {
        std::vector<PlannedBus> expected;
        if (test.mMainInput)
            expected.push_back(kStereoIn);
        expected.push_back(Sidechain(test.mArrangement, test.mType));
        EXPECT_EQ(expected, Plan(test.mMainInput, true, false, test.mHost)) << test.mHost << " " << test.mMainInput;
    }
}

TEST(ProcessorBuses, InputSidechainAndMidiOutputEachOnlyWhenOffered)
{
    const std::string host = "Some DAW";
    EXPECT_EQ(std::vector<PlannedBus>{}, Plan(false, false, false, host));
    EXPECT_EQ(std::vector<PlannedBus>{kStereoIn}, Plan(true, false, false, host));
    EXPECT_EQ(std::vector<PlannedBus>{kMidiOut}, Plan(false, false, true, host));
    EXPECT_EQ((std::vector<PlannedBus>{kStereoIn, Sidechain(SpeakerArr::kStereo, kAux), kMidiOut}),
              Plan(true, true, true, host));
    // The MIDI output is the same under every wrapper.
    EXPECT_EQ(std::vector<PlannedBus>{kMidiOut}, Plan(false, false, true, "Quilvane AAX Wrapper"));
    EXPECT_EQ(std::vector<PlannedBus>{kMidiOut}, Plan(false, false, true, "Standalone Quilvane"));
}

TEST(ProcessorBuses, TheInformationRecordTellsOnlyTheMainInput)
{
    for (const std::int32_t inputs : {0, 1, 2, 4, -1})
    {
        Quilvane::Processor::Info_V6 info{};
        info.inputCount = inputs;
        info.outputCount = 2;
        info.auxiliaryCount = 4;
        const ProcessorCapabilities capabilities = CapabilitiesOf(info);
        EXPECT_EQ(inputs > 0, capabilities.mMainInput) << inputs;
        EXPECT_FALSE(capabilities.mSidechainInput);
        EXPECT_FALSE(capabilities.mMidiOutput);
    }
}
} // namespace ProcessorBusesTest
