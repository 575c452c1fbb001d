// The process-wide registry of descriptor sets and its lookups by name, by
// slot-prefixed text, by processor id and by MIDI controller; the controller's
// proxy; slot-prefixed names.

#include "ParamTestSupport.h"

#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamIds.h"
#include "Params/ParamNames.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
using paramtest::AddInternal;
using paramtest::AddVst;
using paramtest::Descriptor;

namespace
{
InstrumentParamDescArray& Registry()
{
    return *InstrumentParamDescArray::GetInstance();
}

/** An instrument with VST parameters Volume, Cutoff and internal Gain. */
std::uint32_t InstrumentWithParams()
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    AddVst(set, Descriptor("Volume"));
    AddVst(set, Descriptor("Cutoff"));
    AddVst(set, Descriptor("_Slot2Cutoff"));
    AddVst(set, Descriptor("_Slot_Cutoff"));
    AddInternal(set, Descriptor("Gain"));
    return instrument;
}
} // namespace

TEST(InstrumentParamDescArray, SetsByInstrument)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors* set = Registry().FindDescriptorSet(instrument);
    ASSERT_NE(nullptr, set);
    Registry().EnsureDescriptorSet(instrument); // a second call keeps the set
    EXPECT_EQ(set, Registry().FindDescriptorSet(instrument));
    EXPECT_EQ(set, &Registry().GetSlotDescriptors(instrument));

    EXPECT_EQ(nullptr, Registry().FindDescriptorSet(0));
    EXPECT_EQ(nullptr, Registry().FindDescriptorSet(999));
    EXPECT_EQ(nullptr, Registry().FindDescriptorSet(0xFFFFFFFFu));
    try
    {
        Registry().GetSlotDescriptors(999);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ("unordered_map::at: key not found", error.what());
    }
    EXPECT_EQ(0u, Registry().GetVstParamCount(999));
    EXPECT_EQ(0u, Registry().GetInternalParamCount(999));
    EXPECT_THROW(Registry().EnsureDescriptorSet(InstrumentParamDescArray::kInstrumentIndexLimit), std::out_of_range);
}

TEST(InstrumentParamDescArray, ConcurrentCreationMakesOneSet)
{
    const std::uint32_t instrument = 900;
    std::vector<std::thread> threads;
    std::vector<ParameterDescriptors*> seen(8, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            Registry().EnsureDescriptorSet(instrument);
            seen[i] = Registry().FindDescriptorSet(instrument);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (ParameterDescriptors* set : seen)
        EXPECT_EQ(seen[0], set);
    EXPECT_NE(nullptr, seen[0]);
}

TEST(InstrumentParamDescArray, LookupsByName)
{
    const std::uint32_t instrument = InstrumentWithParams();
    EXPECT_EQ((InstrumentParamDescArray::Lookup{1, true}), Registry().FindParamIdByName(instrument, "Cutoff"));
    EXPECT_EQ((InstrumentParamDescArray::Lookup{kInternalParamFlag, true}),
              Registry().FindParamIdByName(instrument, "Gain"));
    // Not found is never id 0 reported as found.
    for (const auto& [index, name] : {std::pair<std::uint32_t, const char*>{instrument, "Unknown"},
                                      {instrument, ""},
                                      {999, "Volume"},
                                      {0, "Volume"}})
    {
        const auto found = Registry().FindParamIdByName(index, name);
        EXPECT_FALSE(found.second) << index << " " << name;
        EXPECT_EQ(kInvalidParamId, found.first) << index << " " << name;
    }
    EXPECT_EQ(4u, Registry().GetVstParamCount(instrument));
    EXPECT_EQ(1u, Registry().GetInternalParamCount(instrument));
}

TEST(InstrumentParamDescArray, LookupsBySlotText)
{
    const std::uint32_t instrument = InstrumentWithParams();
    const struct
    {
        const char* text;
        bool found;
        std::uint32_t id;
    } cases[] = {
        {"Cutoff", true, 1},
        {"_Slot2_Cutoff", true, 2000001},
        {"_Slot1_Volume", true, 1000000},
        {"_Slot7_Cutoff", true, 7000001}, // the slot count is not checked
        {"_Slot2Cutoff", true, 2},        // no "_" after the digits: the whole text is a name
        {"_Slot_Cutoff", true, 3},        // no digits
        {"_Slot1_Gain", true, kInternalParamFlag | 1000000},
        {"_Slot0_Cutoff", true, 1},
        {"_Slot2", false, kInvalidParamId},  // ends after the digits
        {"_Slot2_", false, kInvalidParamId}, // empty name
        {"_Slot2_Unknown", false, kInvalidParamId},
        {"_Slot99999999999_Cutoff", false, kInvalidParamId}, // no id holds that slot
        {"Unknown", false, kInvalidParamId},
    };
    for (const auto& c : cases)
    {
        const auto found = Registry().GetParamIdFromString(instrument, c.text);
        EXPECT_EQ(c.found, found.second) << c.text;
        EXPECT_EQ(c.id, found.first) << c.text;
    }
    EXPECT_FALSE(Registry().GetParamIdFromString(999, "_Slot1_Volume").second);
}

TEST(InstrumentParamDescArray, LookupsByProcessorId)
{
    testsupport::LogLinesCapture capture({"parameters"});
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    AddVst(set, Descriptor("v0"));
    AddVst(set, Descriptor("v1"));
    for (int i = 0; i < 6; ++i)
        AddInternal(set, Descriptor("i" + std::to_string(i)));
    ASSERT_TRUE(set.SetDescriptorPlugInsBinding(1, std::nullopt, 300));
    ASSERT_TRUE(set.SetDescriptorPlugInsBinding(kInternalParamFlag | 5, std::nullopt, 305));

    const struct
    {
        std::uint32_t slot;
        std::uint32_t engineId;
        bool found;
        std::uint32_t id;
    } cases[] = {
        {0, 300, true, 1},
        {2, 300, true, 2000001},
        {1, 305, true, kInternalParamFlag | 1000005},
        {0, 305, true, kInternalParamFlag | 5},
        {0, 301, false, 12345}, // a miss leaves the out value alone
    };
    for (const auto& c : cases)
    {
        std::uint32_t out = 12345;
        EXPECT_EQ(c.found, Registry().GetParamIdFromEngineId(instrument, c.slot, c.engineId, out)) << c.engineId;
        EXPECT_EQ(c.id, out) << c.engineId;
    }
    std::uint32_t out = 12345;
    EXPECT_FALSE(Registry().GetParamIdFromEngineId(999, 0, 300, out));
    EXPECT_EQ(12345u, out);

    // A binding that points past the list is refused with 0xFFFFFFFF.
    set.mEngineIdToParamId[400] = 7;
    EXPECT_FALSE(Registry().GetParamIdFromEngineId(instrument, 0, 400, out));
    EXPECT_EQ(0xFFFFFFFFu, out);
    if (capture.Active())
    {
        const auto lines = capture.LinesWith("InstrumentParamDescProxy: out of range vst param index ");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("[LOG] ## inSlotParamIdx = 7"));
        EXPECT_NE(std::string::npos, lines[0].find("[LOG] ## inInstrumentId = " + std::to_string(instrument)));
    }
}

TEST(InstrumentParamDescArray, MidiControllerHelpers)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    AddVst(set, Descriptor("Filler"));
    AddVst(set, Descriptor("VST3_AfterTouch"));
    for (int n = 1; n <= 3; ++n)
        AddVst(set, Descriptor("Channel" + std::to_string(n) + "_VST3_AfterTouch"));
    set.AddMidiCCHelper("VST3_AfterTouch", 128); // entries 0 (id 1) to 3 (ids 2 to 4)

    const struct
    {
        std::int32_t controller;
        std::int32_t channel;
        bool found;
        std::uint32_t id;
    } cases[] = {
        {128, 17, true, 1}, {128, 0, true, 2},  {128, 2, true, 4},  {128, 3, true, 1},
        {128, 15, true, 1}, {128, -1, true, 1}, {128, -5, true, 1}, {7, 0, false, kInvalidParamId},
    };
    for (const auto& c : cases)
    {
        const auto found = Registry().GetMidiCCHelperParamId(instrument, c.controller, c.channel);
        EXPECT_EQ(c.found, found.second) << c.controller << "/" << c.channel;
        EXPECT_EQ(c.id, found.first) << c.controller << "/" << c.channel;
    }
    // An instrument without a set reports not found (never id 0 as found).
    const auto unknown = Registry().GetMidiCCHelperParamId(999, 128, 17);
    EXPECT_FALSE(unknown.second);
    EXPECT_EQ(kInvalidParamId, unknown.first);
}

TEST(InstrumentParamDescProxy, SlotsAndDescriptors)
{
    testsupport::LogLinesCapture capture({"internal"});
    const std::uint32_t instrument = 901;
    const InstrumentParamDescProxy proxy(3, instrument);
    ASSERT_NE(nullptr, Registry().FindDescriptorSet(instrument)); // created for the reader to fill
    EXPECT_EQ(3, proxy.mSlotNb);
    AddVst(paramtest::SetOf(instrument), Descriptor("Volume"));

    EXPECT_EQ("Volume", proxy.GetDescriptor(instrument, 0).mName);
    EXPECT_TRUE(proxy.GetDescriptor(instrument, 5).mName.empty());
    EXPECT_EQ(&proxy.mDefaultDescriptor, &proxy.GetDescriptor(998, 0));

    const struct
    {
        std::uint32_t id;
        std::uint32_t slot;
        bool inRange;
    } cases[] = {{0, 0, true},
                 {2000005, 2, true},
                 {kInternalParamFlag | 1000003, 1, true},
                 {3000000, 3, false},
                 {kInternalParamFlag | 5000000, 5, false}};
    for (const auto& c : cases)
    {
        std::uint32_t slot = 99;
        EXPECT_EQ(c.inRange, proxy.GetSlotIdFromParamId(c.id, slot)) << c.id;
        EXPECT_EQ(c.slot, slot) << c.id;
    }
    if (capture.Active())
    {
        const auto lines = capture.LinesWith("[GetSlotIdFromParamId] out of range slot id ");
        ASSERT_EQ(2u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("[LOG] ## outSlotId = 3"));
        EXPECT_NE(std::string::npos, lines[0].find("[LOG] ## mSlotNb = 3"));
    }

    EXPECT_FALSE(InstrumentParamDescProxy::IsParamIndexOutOfRange(instrument, 0, true));
    EXPECT_TRUE(InstrumentParamDescProxy::IsParamIndexOutOfRange(instrument, 1, true));
    EXPECT_TRUE(InstrumentParamDescProxy::IsParamIndexOutOfRange(instrument, 0, false));
    EXPECT_THROW(InstrumentParamDescProxy::IsParamIndexOutOfRange(998, 0, true), std::out_of_range);
}

TEST(ParamNames, SlotPrefixedNames)
{
    EXPECT_EQ("Cutoff", ParamNames::MakeSlotParamName(0, "Cutoff"));
    EXPECT_EQ("_Slot1_Cutoff", ParamNames::MakeSlotParamName(1, "Cutoff"));
    EXPECT_EQ("_Slot2_Cutoff", ParamNames::MakeSlotParamName(2, "Cutoff"));
    EXPECT_EQ("", ParamNames::GetSlotParamPrefix(0));

    // A slot-prefixed name reads back as the same parameter of that slot.
    const std::uint32_t instrument = InstrumentWithParams();
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        const auto found = Registry().GetParamIdFromString(instrument, ParamNames::MakeSlotParamName(slot, "Cutoff"));
        EXPECT_TRUE(found.second);
        EXPECT_EQ(MakeVstParamId(slot, 1), found.first);
    }
}
