// The controller's NKS metadata call: the performance page of the "Pocora 3"
// configuration's knobs, attributes from the parameter descriptions, and a
// failed request (no knob assigned) answered without throwing.

#include "ControllerModelSupport.h"

#include "Midi/MidiConfigXml.h"
#include "NKS/NKSMetadata.h"
#include "VST3/HardwareServices.h"
#include "VST3/NKSHostNotifier.h"
#include "VST3/NKSLayout.h"
#include "VST3/ParameterGroups.h"
#include "Params/InstrumentParamDescArray.h"
#include "Processing/MessageThreadCall.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::WrapperLib;
using namespace Steinberg;

using controllertest::kProduct;

class ControllerNKS : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controller-nks",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Delay On/Off\"/>\n"
            "<param name=\"Osc Wave\"><item text=\"Sine\"/><item text=\"Saw Up\"/><item text=\"Square\"/></param>\n"
            "<param name=\"Split Mode\"/>\n<param name=\"Split Point\"/>\n<param name=\"MIDI Mode\"/>\n"
            "<param name=\"Lower Split\"/>\n<param name=\"Upper Split\"/>\n"
            "<param name=\"Mono\"/>\n<param name=\"MonoInput\"/>\n<param name=\"MonoOutput\"/>\n",
            "");
    }

protected:
    static std::uint32_t Index(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return index;
    }

    /** The controller's document, decoded; a nil object when the request failed. */
    static msgpack::object_handle Metadata(const controllertest::ModelController& controller, tresult& result)
    {
        IPtr<MemoryStream> stream = owned(new MemoryStream());
        result = controller.NKSMetadata().getNKSMetadata(stream);
        return msgpack::unpack(stream->getData(), static_cast<std::size_t>(stream->getSize()));
    }

    /** The value of a text key of a msgpack map. */
    static const msgpack::object& At(const msgpack::object& map, const std::string& key)
    {
        for (std::uint32_t i = 0; i < map.via.map.size; ++i)
            if (map.via.map.ptr[i].key.type == msgpack::type::STR && map.via.map.ptr[i].key.as<std::string>() == key)
                return map.via.map.ptr[i].val;
        throw std::out_of_range(key);
    }
};
} // namespace

TEST_F(ControllerNKS, MetadataHoldsThePerformanceKnobsAndTheDescribedParameters)
{
    const controllertest::ModelController controller("NKS Host");
    MidiConfigEntry pocora;
    pocora.mName = "Pocora 3";
    pocora.mAssignments.Assign(Index("Cutoff"), 74, 0);
    pocora.mAssignments.Assign(Index("Delay On/Off"), 71, 0);
    controller.MidiAssignments().mConfigList.push_back(pocora);

    const std::vector<nks::metadata::Parameter> page = controller.NKSPerformanceParameters();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, Index("Cutoff"));
    EXPECT_EQ(page[1].id, Index("Delay On/Off"));

    tresult result = kResultFalse;
    const msgpack::object_handle handle = Metadata(controller, result);
    ASSERT_EQ(result, kResultOk);
    const msgpack::object& document = handle.get();
    EXPECT_EQ(At(document, "version").as<unsigned>(), 1u);
    const auto performance =
        At(At(document, "parameter_navigation"), "performance_mode").as<std::vector<msgpack::object>>();
    ASSERT_EQ(performance.size(), 1u);
    EXPECT_EQ(At(performance[0], "name").as<std::string>(), "Main");
    EXPECT_EQ(At(performance[0], "parameters").via.array.size, 2u);
    // The toggle and the waveform icons, by parameter id.
    const auto info = At(document, "parameter_descriptive_info").as<std::map<std::uint32_t, msgpack::object>>();
    ASSERT_EQ(info.count(Index("Delay On/Off")), 1u);
    EXPECT_EQ(At(info.at(Index("Delay On/Off")), "type").as<int>(), 2);
    ASSERT_EQ(info.count(Index("Osc Wave")), 1u);
    EXPECT_EQ(At(info.at(Index("Osc Wave")), "display_values").as<std::vector<std::string>>(),
              (std::vector<std::string>{"sine", "saw", "square"}));
    EXPECT_EQ(info.count(Index("Cutoff")), 0u);
}

TEST_F(ControllerNKS, WithoutAssignedKnobsTheRequestFailsQuietly)
{
    const controllertest::ModelController controller("NKS Host");
    controller.MidiAssignments().mConfigList.clear();
    controller.MidiAssignments().GetConfig(0) = MidiAssignments();
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    // The page "Main" has no parameter: the document is not valid and nothing is written.
    EXPECT_EQ(controller.NKSMetadata().getNKSMetadata(stream), kResultFalse);
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_EQ(controller.NKSMetadata().getNKSMetadata(nullptr), kResultFalse);
}

// ---------------------------------------------------------------------------
// Key colours

namespace
{
/** The same product as the metadata tests': one product per test program run. */
class ControllerKeyColours : public ControllerNKS
{
protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("NKS Host");
        mController->Face().GetNKSHostNotifier().mVst3HostLink = &mHost;
    }
    void TearDown() override { mController->Face().GetNKSHostNotifier().mVst3HostLink = nullptr; }

    std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return index;
    }
    /** Sets a value on the message thread (where it applies at once), then forgets what the
        change itself sent. */
    void Set(const char* name, float value)
    {
        const std::uint32_t id = Id(name);
        CallOnMessageThread([&] { mController->Face().SetParamData(0, id, ParamValue(value)); });
        mHost.mSent.clear();
        mHost.mLast.clear();
    }
    /** The colours that follow from a change of `name` (-1 when null), on the message thread. */
    void Update(const char* name)
    {
        const std::int32_t id = name != nullptr ? static_cast<std::int32_t>(Id(name)) : -1;
        CallOnMessageThread([&] { mController->UpdateKeyColours(id); });
    }
    /** The keys of a colour, from the last code each key received. */
    std::vector<int> KeysOf(int colour) const
    {
        std::vector<int> keys;
        for (const auto& [key, code] : mHost.mLast)
            if (code == colour)
                keys.push_back(key);
        return keys;
    }
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> keys;
        for (int k = from; k <= to; ++k)
            keys.push_back(k);
        return keys;
    }

    std::unique_ptr<controllertest::ModelController> mController;
    controllertest::NKSKeysHeard mHost{20};
};
} // namespace

TEST_F(ControllerKeyColours, SplitPointColoursBothSidesAndSendsTheSplitKeyTwice)
{
    Set("Split Point", 0.5f);
    Set("Split Mode", 1.0f);
    Update("Split Point");
    ASSERT_EQ(mHost.mSent.size(), 65u + 64u);
    EXPECT_EQ(KeysOf(1), Range(0, 63));
    EXPECT_EQ(KeysOf(6), Range(64, 127));
    // Without split mode every key is back to the default colour.
    Set("Split Mode", 0.0f);
    Update(nullptr);
    EXPECT_EQ(KeysOf(16), Range(0, 127));
}

TEST_F(ControllerKeyColours, MidiModesColourTheirZones)
{
    Set("MIDI Mode", 0.5f); // two zones
    Update("MIDI Mode");
    EXPECT_EQ(KeysOf(10), Range(36, 48));
    EXPECT_EQ(KeysOf(17).size(), 128u - 13u);
    // A change of a split while in that mode sends nothing.
    mHost.mSent.clear();
    Update("Upper Split");
    EXPECT_TRUE(mHost.mSent.empty());
    // Mode 1 with the lower split at 0: its bound is 255, no key gets the lower colour.
    Set("Lower Split", 0.0f);
    Set("Upper Split", 0.5f);
    Set("MIDI Mode", 0.25f);
    Update("Lower Split");
    EXPECT_EQ(KeysOf(10), Range(36, 48));
    EXPECT_TRUE(KeysOf(1).empty());
}

TEST_F(ControllerKeyColours, NothingIsComputedForAHostThatIsNoNksHost)
{
    mController->Face().GetNKSHostNotifier().mVst3HostLink = nullptr;
    Update(nullptr);
    EXPECT_TRUE(mHost.mSent.empty());
}

// ---------------------------------------------------------------------------
// The layout file and the viewer menu; the mono settings

namespace
{
TEST(NKSLayout, LinesAndMenuFollowTheLayout)
{
    const std::vector<nks::metadata::Parameter> performance = {{12, "Cutoff"}, {13, "Reso"}, {14, "Drive"}};
    const std::vector<ParameterGroup> groups = {{"Master", {{"Main", {{12, "Cutoff"}, {13, "Delay On/Off"}}}}},
                                                {"FX", {{"Delay", {{20, "Time"}}}, {"Reverb", {}}}}};
    const NKSLayout layout = BuildNKSLayout(performance, groups);
    const std::vector<std::string> lines = {
        "# PERFORMANCE", "--- 12 Cutoff", "--- 13 Reso",     "--- 14 Drive",          "# GROUPS",
        "# Master",      "=== Main",      "----- 12 Cutoff", "----- 13 Delay On/Off", "# FX",
        "=== Delay",     "----- 20 Time", "=== Reverb"};
    EXPECT_EQ(layout.mLines, lines);
    ASSERT_EQ(layout.mMenu.mItems.size(), 3u);
    EXPECT_EQ(layout.mMenu.mItems[0].mName, "Performance");
    EXPECT_EQ(layout.mMenu.mItems[0].mItems.size(), 3u);
    // One section: its items straight in the group's menu; the ids run on across the parts.
    const NKSLayoutMenu& master = layout.mMenu.mItems[1];
    ASSERT_EQ(master.mItems.size(), 2u);
    EXPECT_EQ(master.mItems[0].mId, 4);
    EXPECT_EQ(master.mItems[1].mName, "Delay On/Off");
    // Two sections: a sub-menu each, the empty one too.
    const NKSLayoutMenu& fx = layout.mMenu.mItems[2];
    ASSERT_EQ(fx.mItems.size(), 2u);
    EXPECT_EQ(fx.mItems[0].mId, 0);
    EXPECT_EQ(fx.mItems[0].mItems.at(0).mId, 6);
    EXPECT_TRUE(fx.mItems[1].mItems.empty());
}

TEST(NKSLayout, WithoutPerformanceKnobsTheGroupsFollowAtOnce)
{
    const NKSLayout layout = BuildNKSLayout({}, {});
    EXPECT_EQ(layout.mLines, (std::vector<std::string>{"# PERFORMANCE", "# GROUPS"}));
    ASSERT_EQ(layout.mMenu.mItems.size(), 1u);
    EXPECT_TRUE(layout.mMenu.mItems[0].mItems.empty());
}
} // namespace

TEST_F(ControllerKeyColours, MonoSettingsSetTheirReservedParameters)
{
    CallOnMessageThread([&] { EXPECT_TRUE(mController->SetMonoInOut(true, false)); });
    EXPECT_EQ(mController->Face().GetParamFloat(Id("Mono")), 0.0f);
    EXPECT_EQ(mController->Face().GetParamFloat(Id("MonoInput")), 1.0f);
    EXPECT_EQ(mController->Face().GetParamFloat(Id("MonoOutput")), 0.0f);
    CallOnMessageThread([&] { EXPECT_TRUE(mController->SetMonoInOut(true, true)); });
    EXPECT_EQ(mController->Face().GetParamFloat(Id("Mono")), 1.0f);
    EXPECT_EQ(mController->SkipPresetCharacteristicSets(), 0);
}
