// MIDI configurations as XML and where they travel: the text of a configuration
// (written and read back cell for cell; odd and hostile attributes), the host's
// state chunk carrying the user's learned assignments to another instance, and
// the MIDI helper tables of a part, built from the part's own helpers or from
// its MIDI configuration file.

#include "ControllerModelSupport.h"
#include "SlotRecordsTestAccess.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "Midi/MidiConfigXml.h"
#include "xml_tools.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/StateStream.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/HardwareServices.h"
#include "VST3/ReservedParameters.h"
#include "VST3/SlotData.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include "../../basictools/tests/ValueTextCases.h"
#include "Resources.h"
#include "VST3/HostParameterContainer.h"
#include "stlutils.h"

#include "public.sdk/source/common/memorystream.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <thread>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using controllertest::WaitFor;

namespace
{
const MidiAssignmentCell& CellAt(const MidiAssignments& config, std::int32_t controller, std::int32_t channel)
{
    static const MidiAssignmentCell kNone{};
    const MidiAssignmentCell* cell = config.Find(controller, channel);
    EXPECT_NE(cell, nullptr) << controller << "/" << channel;
    return cell != nullptr ? *cell : kNone;
}
} // namespace

// ---------------------------------------------------------------------------
// The text of a configuration

TEST(MidiConfigXml, CellsRoundTripThroughTheText)
{
    const struct
    {
        std::int32_t mController;
        std::int32_t mChannel;
        std::uint32_t mParamId;
        std::uint8_t mMinimum;
        std::uint8_t mMaximum;
        bool mRelative;
    } cells[] = {
        {7, 0, 2, 0, 127, false},             // full range: no "min", no "max"
        {21, 3, 3, 32, 95, false},            // 0.25 to 0.75 as bytes
        {129, 15, 0x80000005u, 0, 127, true}, // pitch bend, last channel, an internal parameter
        {64, 9, 1000002, 10, 127, false},     // a part's parameter
    };
    MidiAssignments config;
    for (const auto& cell : cells)
    {
        ASSERT_TRUE(config.Assign(cell.mParamId, cell.mController, cell.mChannel));
        config.Update(cell.mController, cell.mChannel, [&](MidiAssignmentCell& stored) {
            stored.mMinimum = cell.mMinimum;
            stored.mMaximum = cell.mMaximum;
            stored.mRelative = cell.mRelative;
        });
    }
    const std::string text = MidiConfigToXml("My Setup", config);
    EXPECT_NE(text.find("<midiconfig name=\"My Setup\" factory=\"0\">"), std::string::npos) << text;
    EXPECT_NE(text.find("controller=\"21\" paramid=\"3\" min=\"0.251969\" max=\"0.748031\" channel=\"3\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("controller=\"7\" paramid=\"2\" channel=\"0\""), std::string::npos) << text;
    EXPECT_NE(text.find("controller=\"129\" paramid=\"-2147483643\" isrelative=\"1\" channel=\"15\""),
              std::string::npos)
        << text;

    const std::optional<MidiConfigEntry> read = MidiConfigFromXml(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->mName, "My Setup");
    EXPECT_FALSE(read->mFactory);
    for (const auto& cell : cells)
    {
        const MidiAssignmentCell& stored = CellAt(read->mAssignments, cell.mController, cell.mChannel);
        EXPECT_EQ(stored.mParamId, cell.mParamId);
        EXPECT_EQ(stored.mMinimum, cell.mMinimum);
        EXPECT_EQ(stored.mMaximum, cell.mMaximum);
        EXPECT_EQ(stored.mRelative, cell.mRelative);
        EXPECT_EQ(stored.mTakeoverMode, 0);
    }
    // Nothing else was made up, and the text is stable.
    EXPECT_EQ(read->mAssignments.Lookup(8, 0), std::nullopt);
    EXPECT_EQ(MidiConfigToXml("My Setup", read->mAssignments), text);
    // A name with XML's own characters comes back as it was.
    const std::string odd = "Live \"Set\" <1> & 'more'";
    const std::optional<MidiConfigEntry> oddRead = MidiConfigFromXml(MidiConfigToXml(odd, config));
    ASSERT_TRUE(oddRead.has_value());
    EXPECT_EQ(oddRead->mName, odd);
    // A lookup on the processing side sees the read cells too.
    ASSERT_TRUE(read->mAssignments.Lookup(21, 3).has_value());
    EXPECT_FLOAT_EQ(read->mAssignments.Lookup(21, 3)->mMaximum, 95.0f / 127.0f);
}

// A host that set a decimal comma locale neither writes "0,251969" nor reads "0.251969" as 0:
// the text and the cells read back are those of the "C" locale. The test starts no thread.
TEST(MidiConfigXml, TheTextIsTheSameWhateverTheHostLocale)
{
    MidiAssignments config;
    ASSERT_TRUE(config.Assign(3, 21, 3));
    config.Update(21, 3, [](MidiAssignmentCell& stored) {
        stored.mMinimum = 32;
        stored.mMaximum = 95;
    });
    const std::string text = MidiConfigToXml("Comma", config);
    ASSERT_NE(text.find("min=\"0.251969\" max=\"0.748031\""), std::string::npos) << text;
    const std::string stored = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><midiconfig name="Stored" factory="0">
  <assignment controller="7" paramid="2" channel="0" min="0.5" max="0.75"/>
</midiconfig></rootnode>
)";
    const bool ran = valuetextcases::InCommaLocale([&](const char* comma) {
        EXPECT_EQ(MidiConfigToXml("Comma", config), text) << comma;
        const std::optional<MidiConfigEntry> read = MidiConfigFromXml(text);
        ASSERT_TRUE(read.has_value()) << comma;
        const MidiAssignmentCell& cell = CellAt(read->mAssignments, 21, 3);
        EXPECT_EQ(cell.mMinimum, 32) << comma;
        EXPECT_EQ(cell.mMaximum, 95) << comma;
        const std::optional<MidiConfigEntry> file = MidiConfigFromXml(stored);
        ASSERT_TRUE(file.has_value()) << comma;
        const MidiAssignmentCell& half = CellAt(file->mAssignments, 7, 0);
        EXPECT_EQ(half.mMinimum, 64) << comma;
        EXPECT_EQ(half.mMaximum, 95) << comma;
    });
    if (!ran)
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef built none";
}

TEST(MidiConfigXml, ReadingHoldsOddValuesAndSkipsWhatACellCannotHold)
{
    const std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <midiconfig factory="0"/>
  <midiconfig name="Odd" factory="1">
    <assignment controller="1" paramid="2" channel="0" min="-0.5" max="2"/>
    <assignment controller="2" paramid="3" channel="0" takeover="scale" onlyifchanged="true"/>
    <assignment controller="3" paramid="4" channel="0" takeover="fast"/>
    <assignment controller="4" paramid="5" param="Cutoff" channel="0"/>
    <assignment controller="5" param="Cutoff" channel="0"/>
    <assignment controller="6" rpn="7" paramid="6" channel="0"/>
    <assignment controller="8" paramid="7" channel="16"/>
    <assignment controller="130" paramid="7" channel="0"/>
    <assignment controller="10" channel="0"/>
    <assignment rpn="7" paramid="8" channel="2"/>
    <assignment rpn="1" nrpn="300" paramid="9" channel="1"/>
    <assignment controller="9" paramid="10" channel="0" isrelative="2"/>
    <other controller="11" paramid="11" channel="0"/>
  </midiconfig>
</rootnode>
)";
    const std::optional<MidiConfigEntry> read = MidiConfigFromXml(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->mName, "Odd");
    EXPECT_TRUE(read->mFactory);
    const MidiAssignments& config = read->mAssignments;

    const MidiAssignmentCell& clamped = CellAt(config, 1, 0);
    EXPECT_EQ(clamped.mMinimum, 0);
    EXPECT_EQ(clamped.mMaximum, 127);
    const MidiAssignmentCell& scaled = CellAt(config, 2, 0);
    EXPECT_EQ(scaled.mTakeoverMode, 2);
    EXPECT_TRUE(scaled.mSkipEqual);
    EXPECT_FALSE(CellAt(config, 9, 0).mRelative); // only "1" is relative
    // Unknown takeover, both parameter forms, a name without resolver, a controller with
    // an RPN, a channel or controller beyond the table, no parameter, another element.
    for (const std::int32_t controller : {3, 4, 5, 6, 10, 11})
        EXPECT_EQ(config.Find(controller, 0), nullptr) << controller;
    EXPECT_EQ(config.Find(8, 15), nullptr);
    EXPECT_EQ(config.PairsOf(7).size(), 0u);
    EXPECT_EQ(config.RpnTable(false).at(2 * 16384 + 7).mParamId, 8u);
    EXPECT_EQ(config.RpnTable(true).at(1 * 16384 + 300).mParamId, 9u);
    EXPECT_EQ(config.RpnTable(false).size(), 1u);

    // A name is resolved when the reader has a resolver.
    MidiParamNameResolver resolver = [](const std::string& name) { return name == "Cutoff" ? 42 : -1; };
    std::string buffer = text;
    rapidxml::xml_document<> document;
    document.parse<0>(buffer.data());
    const std::vector<MidiConfigEntry> resolved = ReadMidiConfigs(document.first_node()->first_node(), resolver);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(CellAt(resolved[0].mAssignments, 5, 0).mParamId, 42u);

    // A strict boolean that is not one fails the whole read; so do syntax errors.
    EXPECT_ANY_THROW(MidiConfigFromXml(
        R"(<rootnode><midiconfig name="A"><assignment controller="1" paramid="2" channel="0" onlyifchanged="yes"/></midiconfig></rootnode>)"));
    EXPECT_ANY_THROW(MidiConfigFromXml("<rootnode><midiconfig name=\"A\">"));
    EXPECT_EQ(MidiConfigFromXml("<rootnode/>"), std::nullopt);
    EXPECT_EQ(MidiConfigFromXml(""), std::nullopt);
}

TEST(MidiConfigXml, EveryNamedConfigurationOfAListIsTheOneItsTextReadAloneGives)
{
    // Six named configurations (more than one growth of a list entry by entry), with a
    // nameless one, a comment and another element among them.
    std::vector<std::string> alone;
    std::string text = "<rootnode>\n  <midiconfig factory=\"1\"><assignment controller=\"1\" paramid=\"1\" "
                       "channel=\"0\"/></midiconfig>\n";
    for (int n = 0; n < 6; ++n)
    {
        std::string config = "<midiconfig name=\"C" + std::to_string(n) + "\" factory=\"" + std::to_string(n % 2) +
                             "\" readonly=\"" + std::to_string(n / 3) + "\">";
        for (int k = 0; k <= n; ++k)
            config += "<assignment controller=\"" + std::to_string(10 + 7 * k + n) + "\" paramid=\"" +
                      std::to_string(100 * n + k) + "\" channel=\"" + std::to_string((n + k) % 16) + "\" min=\"0." +
                      std::to_string(k) + "\"" + (k % 2 ? " isrelative=\"1\"" : "") + "/>";
        config += "<assignment rpn=\"" + std::to_string(n) + "\" paramid=\"" + std::to_string(900 + n) +
                  "\" channel=\"" + std::to_string(n) + "\"/></midiconfig>";
        alone.push_back("<rootnode>" + config + "</rootnode>");
        text += "  " + config + (n == 2 ? "\n  <!-- between -->\n  <other name=\"X\"/>" : "") + "\n";
    }
    text += "</rootnode>\n";
    rapidxml::xml_document<> document;
    xml_tools::ParseInPlace(document, text, false, "configurations");
    const std::vector<MidiConfigEntry> read = ReadMidiConfigs(document.first_node()->first_node(), nullptr);
    ASSERT_EQ(read.size(), alone.size());
    for (std::size_t n = 0; n < alone.size(); ++n)
    {
        SCOPED_TRACE("configuration " + std::to_string(n));
        const std::optional<MidiConfigEntry> one = MidiConfigFromXml(alone[n]);
        ASSERT_TRUE(one.has_value());
        const MidiConfigEntry& got = read[n];
        EXPECT_EQ(got.mName, one->mName);
        EXPECT_EQ(got.mName, "C" + std::to_string(n));
        EXPECT_EQ(got.mFactory, one->mFactory);
        EXPECT_EQ(got.mFactory, n % 2 == 1);
        EXPECT_EQ(got.mReadOnly, one->mReadOnly);
        EXPECT_EQ(got.mReadOnly, n >= 3);
        EXPECT_FALSE(got.mAssignments.mModified);
        // A configuration read is only listed: it keeps no tables until it is put in use.
        ASSERT_FALSE(got.mAssignments.KeepsPublishedTables());
        MidiAssignments inUse;
        inUse = got.mAssignments;
        ASSERT_TRUE(inUse.KeepsPublishedTables());
        std::size_t cells = 0;
        for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
            for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
            {
                const MidiAssignmentCell* a = got.mAssignments.Find(controller, channel);
                const MidiAssignmentCell* b = one->mAssignments.Find(controller, channel);
                ASSERT_EQ(a != nullptr, b != nullptr) << controller << "/" << channel;
                MidiAssignmentEntry published;
                // The tables the delivery threads read follow the cells.
                ASSERT_EQ(inUse.ReadPublished(controller, channel, published), a != nullptr)
                    << controller << "/" << channel;
                if (a == nullptr)
                    continue;
                ++cells;
                EXPECT_EQ(a->mParamId, b->mParamId);
                EXPECT_EQ(published.mParamId, a->mParamId);
                EXPECT_EQ(published.mMinimum, a->mMinimum);
                EXPECT_EQ(a->mMinimum, b->mMinimum);
                EXPECT_EQ(a->mRelative, b->mRelative);
            }
        EXPECT_EQ(cells, n + 1);
        ASSERT_EQ(got.mAssignments.RpnTable(false).size(), 1u);
        EXPECT_EQ(got.mAssignments.RpnTable(false)
                      .at(MidiAssignments::RpnKey(static_cast<std::int32_t>(n), static_cast<std::int32_t>(n)))
                      .mParamId,
                  900u + n);
        std::uint32_t param = 0;
        ASSERT_TRUE(inUse.ReadPublishedRpn(static_cast<std::int32_t>(n), static_cast<std::int32_t>(n), false, param));
        EXPECT_EQ(param, 900u + n);
    }
}

// ---------------------------------------------------------------------------
// The host's state and the part helper tables

namespace
{
constexpr Vst::ParamID kConfigCutoff = 2;
constexpr Vst::ParamID kConfigLevel = 3;

/** A parameter's data bytes; not data when the parameter holds none. */
struct ConfigParamData
{
    const std::uint8_t* mBytes = nullptr;
    std::uint32_t mSize = 0;
    bool mIsData = false;
};

/** A controller whose host name a test chooses, with the calls these tests make through
    its faces, its MIDI control and its MIDI configurations. */
class NamedHostController
{
public:
    tresult initialize(FUnknown* context) const { return mModel.Edit().initialize(context); }
    void SetHostName(const std::string& name) const { mModel.Lifecycle().Facts().mHostName = name; }
    tresult getState(IBStream* state) const { return mModel.Component().getState(state); }
    tresult setState(IBStream* state) const { return mModel.Component().setState(state); }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    ControllerMidiControl& MidiControl() const { return mModel.MidiControl(); }
    bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) const
    {
        return mModel.Face().SetParamData(changeKind, id, std::move(value));
    }
    ConfigParamData GetParamData(std::uint32_t id) const
    {
        ConfigParamData data;
        data.mIsData = mModel.MappingParams().GetParamBytes(id, data.mBytes, data.mSize);
        return data;
    }
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.Face().ReservedIds().GetReservedInternalParamId(kind, slot, id);
    }
    bool IsMidiHelperParam(std::uint32_t id) const { return HostParams().IsMidiHelperParam(id); }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel.SlotEngines().Context(slot); }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    SlotRecord& GetAlternateSlotRecord(std::int32_t slot) const { return mModel.AlternateSlotRecord(slot); }
    const ReservedParamTables& GetReservedTables(bool alternate) const
    {
        return mModel.SlotEngines().ReservedTablesForUpdate(alternate);
    }
    void ReloadSlotParameters(std::int32_t slot, std::int32_t instrumentIndex) const
    {
        mModel.ReloadSlotParameters(slot, instrumentIndex);
    }
    void SwapAlternateSlot(std::int32_t slot, bool swapRecords) const { mModel.SwapAlternateSlot(slot, swapRecords); }
    ParameterDescriptors& GetProductParamDescriptors() const { return mModel.ProductParamDescriptors(); }
    OutputHWManager* GetOutputHWManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputHWManager();
    }
    Quilvane::JuceQuilvaneLib::PresetData GetCurrentPresetData() const { return mModel.CurrentPresetData(); }
    void ForwardBrowserText(const std::string& text) const { mModel.ForwardBrowserText(text); }
    MidiAssignments& GetConfig(std::int32_t index) const { return Configs().GetConfig(index); }
    bool LoadMIDIConfigs(const std::string& path, bool isFactory) const
    {
        return Configs().LoadMIDIConfigs(path, isFactory);
    }
    std::string GetCurrentConfigAsXml() const { return Configs().GetCurrentConfigAsXml(); }
    bool SetCurrentConfigFromXml(const std::string& text) const { return Configs().SetCurrentConfigFromXml(text); }
    const std::string& GetCurrentMidiConfigName() const { return Configs().GetCurrentMidiConfigName(); }
    bool IsCurrentConfigModified() const { return Configs().IsCurrentConfigModified(); }

private:
    /** The MIDI configurations the controller keeps. */
    Quilvane::JuceQuilvaneLib::MidiConfigManager& Configs() const { return mModel.MidiAssignments(); }

    controllertest::ModelController mModel;
};
using ControllerPtr = std::unique_ptr<NamedHostController>;

class MidiConfigState : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "midi-config-state",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
        // The described hardware controllers: the value names of "MIDI Controller".
        const std::string controllers = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/controllers";
        std::filesystem::create_directories(controllers);
        std::ofstream(controllers + "/controllers.prefmidi.xml")
            << "<rootnode><defaultcontroller name=\"Keys A\"/><controller name=\"Keys A\" midiname=\"A\"/>"
               "<controller name=\"Keyboard Mk2\" midiname=\"B\"/><controller name=\"Pad Mk1\" midiname=\"C\"/>"
               "<controller name=\"Keys Z\" midiname=\"D\"/></rootnode>";
    }

    /** A controller initialised without a host context (in a host of that name when one is
        given). One that does not initialise is a fatal failure of the caller's test: call it
        through ASSERT_NO_FATAL_FAILURE, so that the test stops there instead of using it. */
    static void Initialise(ControllerPtr& owned, const std::string& hostName = {})
    {
        auto* controller = new NamedHostController();
        owned.reset(controller);
        ASSERT_EQ(controller->initialize(nullptr), kResultOk);
        if (!hostName.empty())
            controller->SetHostName(hostName);
    }

    static std::string SaveState(NamedHostController& controller)
    {
        auto stream = owned(new MemoryStream());
        EXPECT_EQ(controller.getState(stream), kResultOk);
        return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
    }

    static void Restore(NamedHostController& controller, const std::string& bytes)
    {
        auto stream = owned(new MemoryStream());
        int32 written = 0;
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        const std::int32_t loads = controller.GetPresetManager()->mLoadCount;
        EXPECT_EQ(controller.setState(stream), kResultOk);
        EXPECT_TRUE(WaitFor([&] { return controller.GetPresetManager()->mLoadCount > loads; }));
    }

    static float Value(NamedHostController& controller, Vst::ParamID id)
    {
        return controller.HostParams().GetHostParameters().getParameter(id)->GetValue().GetFloat();
    }

    /** A controller message as the host delivers it: the helper parameter's new value. */
    static void Send(NamedHostController& controller, std::int32_t channel, std::int32_t number, std::int32_t value7)
    {
        const Vst::ParamID helper =
            controller.MidiControl().GetFirstMidiHelperId() + static_cast<Vst::ParamID>(channel * 130 + number);
        EXPECT_EQ(controller.setParamNormalized(helper, value7 / 127.0), kResultOk);
    }
};
} // namespace

TEST_F(MidiConfigState, LearnedAssignmentsTravelWithTheHostState)
{
    ControllerPtr source;
    ASSERT_NO_FATAL_FAILURE(Initialise(source));
    ASSERT_TRUE(source->MidiControl().SetMidiAssignment(kConfigCutoff, 21, 3, 0, false));
    source->MidiControl().SetAssignmentRange(21, 3, 0, 0.25f, 0.75f);
    ASSERT_TRUE(source->MidiControl().SetMidiAssignment(kConfigLevel, 22, 0, 0, false));
    source->GetConfig(0).Update(22, 0, [](MidiAssignmentCell& cell) { cell.mRelative = true; });
    const std::string chunk = SaveState(*source);

    ControllerPtr target;
    ASSERT_NO_FATAL_FAILURE(Initialise(target));
    ASSERT_TRUE(target->MidiControl().SetMidiAssignment(kConfigLevel, 40, 5, 0, false)); // replaced by the restore
    Restore(*target, chunk);
    ASSERT_TRUE(WaitFor([&] { return target->GetConfig(0).Find(21, 3) != nullptr; }));
    const MidiAssignments& restored = target->GetConfig(0);
    EXPECT_EQ(restored.Find(40, 5), nullptr);
    const MidiAssignmentCell& ranged = CellAt(restored, 21, 3);
    EXPECT_EQ(ranged.mParamId, kConfigCutoff);
    EXPECT_EQ(ranged.mMinimum, 32);
    EXPECT_EQ(ranged.mMaximum, 95);
    EXPECT_TRUE(CellAt(restored, 22, 0).mRelative);
    EXPECT_TRUE(restored.mModified);
    EXPECT_EQ(target->GetCurrentConfigAsXml(), source->GetCurrentConfigAsXml());

    // The restored mapping drives the parameters: the top of the controller is the range's top,
    // and the relative encoder steps from the current value.
    Send(*target, 3, 21, 127);
    EXPECT_TRUE(WaitFor([&] { return Value(*target, kConfigCutoff) == 95.0f / 127.0f; }))
        << Value(*target, kConfigCutoff);
    const float level = Value(*target, kConfigLevel);
    Send(*target, 0, 22, 65);
    EXPECT_TRUE(WaitFor([&] { return std::abs(Value(*target, kConfigLevel) - (level + 1.0f / 127.0f)) < 1e-6f; }))
        << Value(*target, kConfigLevel);

    // A text that holds no configuration (the form older states carried) keeps the mapping.
    EXPECT_FALSE(target->SetCurrentConfigFromXml("Generic"));
    EXPECT_FALSE(target->SetCurrentConfigFromXml(""));
    EXPECT_EQ(CellAt(target->GetConfig(0), 21, 3).mParamId, kConfigCutoff);
}

TEST_F(MidiConfigState, AUserConfigurationFileDrivesItsParameterWithinItsRangeAndTravelsAsItsText)
{
    // The user's file as a musician leaves it: CC 74 on the third channel drives the cutoff
    // between 0.2 and 0.8; the file names it as the configuration to start with.
    const std::string folder = testsupport::FreshScratchFolder("midi-config-state-user");
    const std::string userFile = folder + "/plugin.prefmidi.xml";
    std::ofstream(userFile) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2\">\n"
                               "<defaultmidiconfig deprecated=\"1\" name=\"Host Test\" factory=\"0\"/>\n"
                               "<midiconfig name=\"Host Test\" factory=\"0\">\n"
                               "<assignment controller=\"74\" paramid=\"2\" min=\"0.2\" max=\"0.8\" channel=\"2\"/>\n"
                               "</midiconfig>\n</rootnode>\n";
    ControllerPtr controller;
    ASSERT_NO_FATAL_FAILURE(Initialise(controller));
    ASSERT_TRUE(controller->LoadMIDIConfigs(userFile, false));
    EXPECT_EQ(controller->GetCurrentMidiConfigName(), "Host Test");
    EXPECT_FALSE(controller->IsCurrentConfigModified());

    // The controller's whole travel covers the range only (bytes 25 and 102 of 127).
    const float minimum = 25.0f / 127.0f;
    const float maximum = 102.0f / 127.0f;
    for (const std::int32_t value7 : {127, 0, 64})
    {
        Send(*controller, 2, 74, value7);
        const float expected = static_cast<float>(value7) / 127.0f * (maximum - minimum) + minimum;
        EXPECT_TRUE(WaitFor([&] { return std::abs(Value(*controller, kConfigCutoff) - expected) < 1e-6f; }))
            << value7 << ": " << Value(*controller, kConfigCutoff);
    }
    // Another channel's CC 74 drives nothing.
    Send(*controller, 0, 74, 127);
    EXPECT_TRUE(WaitFor([&] {
        return std::abs(Value(*controller, kConfigCutoff) - 64.0f / 127.0f * (maximum - minimum) - minimum) < 1e-6f;
    }));

    // The state carries the configuration as the files' XML.
    Quilvane::JuceQuilvaneLib::PresetData state;
    StateStream::ReadFromArchiveText(state, SaveState(*controller));
    const auto text = state.textValues.find("__STATE__RESERVED__MIDICONFIG");
    ASSERT_NE(text, state.textValues.end());
    EXPECT_NE(text->second.find("<midiconfig name=\"Host Test\" factory=\"0\">"), std::string::npos) << text->second;
    EXPECT_NE(text->second.find("controller=\"74\" paramid=\"2\" min=\"0.196850\" max=\"0.803150\" channel=\"2\""),
              std::string::npos)
        << text->second;
    std::ofstream(folder + "/state.xml") << text->second;
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(folder + "/state.xml")), 0);
}

TEST_F(MidiConfigState, AConfigurationNestedTooDeeplyIsRefusedAndTheRestOfTheStateApplied)
{
    testsupport::LogLinesCapture capture({"description"});
    ControllerPtr source;
    ASSERT_NO_FATAL_FAILURE(Initialise(source));
    source->setParamNormalized(kConfigCutoff, 0.75);
    ASSERT_TRUE(WaitFor([&] { return source->GetCurrentPresetData().values.at("Cutoff") == 0.75f; }));
    // The saved state with its configuration text 50,000 elements deep: the
    // parser would exhaust the message thread's stack on it.
    Quilvane::JuceQuilvaneLib::PresetData state;
    StateStream::ReadFromArchiveText(state, SaveState(*source));
    std::string deep = "<rootnode>";
    for (int i = 0; i < 50000; ++i)
        deep += "<midiconfig name=\"A\">";
    state.textValues["__STATE__RESERVED__MIDICONFIG"] = deep;

    ControllerPtr target;
    ASSERT_NO_FATAL_FAILURE(Initialise(target));
    ASSERT_TRUE(target->MidiControl().SetMidiAssignment(kConfigLevel, 40, 5, 0, false));
    Restore(*target, StateStream::ToArchiveText(state));
    EXPECT_TRUE(WaitFor([&] { return Value(*target, kConfigCutoff) == 0.75f; })) << Value(*target, kConfigCutoff);
    EXPECT_FALSE(target->SetCurrentConfigFromXml(deep));
    if (capture.Active())
    {
        EXPECT_EQ(2u, capture.LinesWith("elements nested deeper than 256 levels").size());
    }

    // The configuration the controller had stays and still drives its parameter.
    EXPECT_EQ(CellAt(target->GetConfig(0), 40, 5).mParamId, kConfigLevel);
    Send(*target, 5, 40, 127);
    EXPECT_TRUE(WaitFor([&] { return Value(*target, kConfigLevel) == 1.0f; })) << Value(*target, kConfigLevel);
}

TEST_F(MidiConfigState, TheRestoreSelectsTheSavedHardwareControllerAndTellsTheHardware)
{
    // The browser shows the controller's name as saved (without the padding of the parameter),
    // a model's other spelling as the model's name.
    for (const auto& [saved, shown] : {std::pair<std::string, std::string>{"Keyboard 61 Mk2", "Keyboard 61 Mk2"},
                                       {"Talvex mk2", "Talvex mkII"},
                                       {"Talvex 61", "Talvex"}})
    {
        SCOPED_TRACE(saved);
        ControllerPtr source;
        ASSERT_NO_FATAL_FAILURE(Initialise(source));
        std::uint32_t nameId = 0;
        ASSERT_TRUE(source->GetReservedInternalParamId(8, 0, nameId)); // "MidiControllerName"
        std::string name(32, '\0');
        name.replace(0, saved.size(), saved);
        source->SetParamData(2, nameId, ParamValue(name.data(), name.size()));
        ASSERT_TRUE(WaitFor([&] {
            const ConfigParamData data = source->GetParamData(nameId);
            return data.mIsData && std::string(reinterpret_cast<const char*>(data.mBytes), data.mSize) == name;
        }));
        const std::string chunk = SaveState(*source);

        ControllerPtr target;
        ASSERT_NO_FATAL_FAILURE(Initialise(target));
        OutputHWManager& hardware = *target->GetOutputHWManager();
        Restore(*target, chunk);
        EXPECT_TRUE(WaitFor([&, shown = shown] {
            return target->GetPresetManager()->RequireBrowserController().View().GetControllerName() == shown;
        })) << target->GetPresetManager()->RequireBrowserController().View().GetControllerName();
        // The hardware shows the restored preset as the loaded one.
        EXPECT_EQ(hardware.GetShownPreset().id.name, "STATE");
        EXPECT_FALSE(hardware.IsShownNotLoaded());
    }
}

TEST_F(MidiConfigState, AControllerNameSelectsItsEntryWhateverItsKeyCountAndCase)
{
    ControllerPtr controller;
    ASSERT_NO_FATAL_FAILURE(Initialise(controller));
    std::uint32_t id = 0;
    ASSERT_TRUE(controller->GetReservedInternalParamId(IControllerFace::kTableCMidiController, 0, id));
    BaseParameter* parameter = Quilvane::WrapperLib::FindParamInterface(id, controller->GetSlotContext(0));
    ASSERT_NE(parameter, nullptr);
    ASSERT_EQ(parameter->GetItems(), (std::vector<std::string>{"Keys A", "Keyboard Mk2", "Pad Mk1", "Keys Z"}));
    const struct
    {
        const char* mName;
        float mValue;
    } cases[] = {
        {"Keyboard 61 Mk2", 1.0f / 3.0f}, // a key count between blanks is not part of the name
        {"KEYBOARD 88 mk2", 1.0f / 3.0f}, // nor is the case
        {"Keyboard Mk2", 1.0f / 3.0f},    {"Keys Z", 1.0f},      {"Keys A", 0.0f},
        {"Keyboard 60 Mk2", 0.0f}, // a count with a 0 stays and matches nothing
        {"Keyboard61 Mk2", 0.0f},         {"Unknown Pad", 0.0f},
    };
    for (const auto& entry : cases)
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            controller->SetParamData(2, id, ParamValue(0.5f));
            controller->ForwardBrowserText(entry.mName);
        });
        EXPECT_FLOAT_EQ(parameter->GetValue().GetFloat(), entry.mValue) << entry.mName;
        // The browser shows the name as given.
        EXPECT_EQ(controller->GetPresetManager()->RequireBrowserController().View().GetControllerName(), entry.mName);
    }
}

// The browser's choices reach the controller through its preset manager: a
// MIDI controller chosen by name selects its entry and shows in the browser,
// and the browser's filter mode sets the reserved filter-mode parameter.
TEST_F(MidiConfigState, TheBrowsersChoicesReachTheReservedParametersThroughThePresetManager)
{
    ControllerPtr controller;
    ASSERT_NO_FATAL_FAILURE(Initialise(controller));
    std::uint32_t controllerId = 0;
    std::uint32_t filterModeId = 0;
    ASSERT_TRUE(controller->GetReservedInternalParamId(IControllerFace::kTableCMidiController, 0, controllerId));
    ASSERT_TRUE(controller->GetReservedInternalParamId(IControllerFace::kTableCHardwareFilterMode, 0, filterModeId));
    BaseParameter* chosen = Quilvane::WrapperLib::FindParamInterface(controllerId, controller->GetSlotContext(0));
    BaseParameter* filterMode = Quilvane::WrapperLib::FindParamInterface(filterModeId, controller->GetSlotContext(0));
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(filterMode, nullptr);
    EXPECT_EQ(filterMode->GetValue().GetFloat(), 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        controller->GetPresetManager()->SelectMidiController("Keys Z");
        controller->GetPresetManager()->SetFilterModeParameter(1.0f);
    });
    EXPECT_FLOAT_EQ(chosen->GetValue().GetFloat(), 1.0f);
    EXPECT_EQ(controller->GetPresetManager()->RequireBrowserController().View().GetControllerName(), "Keys Z");
    EXPECT_FLOAT_EQ(filterMode->GetValue().GetFloat(), 1.0f);
}

TEST_F(MidiConfigState, TheStandaloneHostSavesOnlyAChangedConfiguration)
{
    ControllerPtr controller;
    ASSERT_NO_FATAL_FAILURE(Initialise(controller, "Standalone Quilvane"));
    EXPECT_EQ(SaveState(*controller).find("__STATE__RESERVED__MIDICONFIG"), std::string::npos);
    // Learning changes the configuration: from then on the state carries it.
    ASSERT_TRUE(controller->MidiControl().SetMidiAssignment(kConfigCutoff, 21, 3, 0, false));
    const std::string chunk = SaveState(*controller);
    EXPECT_NE(chunk.find("__STATE__RESERVED__MIDICONFIG"), std::string::npos);
    EXPECT_NE(chunk.find("controller=\"21\" paramid=\"2\" channel=\"3\""), std::string::npos);
}

TEST_F(MidiConfigState, PartHelperTablesComeFromThePartOrItsMidiConfiguration)
{
    ControllerPtr controller;
    ASSERT_NO_FATAL_FAILURE(Initialise(controller));
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string parameterFile = resources.GetResourcesFolder() + "/Orvella.xml";
    std::ofstream(parameterFile) << "<rootnode/>\n";
    const ParameterDescriptors& product = controller->GetProductParamDescriptors();
    const std::uint32_t cutoff = product.FindParamId("Cutoff").value();
    const std::uint32_t level = product.FindParamId("Level").value();
    const std::uint32_t allNotesOff = product.FindParamId("VST3_CtrlAllNotesOff").value();

    // A main instrument whose pitch bend and mod wheel helpers stand for controllers 129 and 1.
    constexpr std::uint32_t kMainInstrument = 7;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kMainInstrument);
    ParameterDescriptors& main = registry.GetSlotDescriptors(kMainInstrument);
    if (!main.FindParamId("VST3_PitchBend"))
    {
        ParameterDescriptor bend;
        bend.mName = "VST3_PitchBend";
        main.AddDescriptor(ParameterDescriptors::TargetList::kVst, bend, 0);
        ParameterDescriptor wheel;
        wheel.mName = "VST3_CtrlModWheel";
        main.AddDescriptor(ParameterDescriptors::TargetList::kVst, wheel, 1);
        main.AddMidiCCHelper("VST3_PitchBend", 129);
        main.AddMidiCCHelper("VST3_CtrlModWheel", 1);
    }
    controller->GetSlotRecord(0).mInstrumentIndex = kMainInstrument;
    controller->GetAlternateSlotRecord(0).mInstrumentIndex = kMainInstrument;

    // The part's factory configuration maps controller 129 to its cutoff, controller 1 past its parameters.
    std::string dataRoot;
    Quilvane::stlutils::GetKnownFolder(0, dataRoot);
    const std::string dataFolder = dataRoot + "Quilvane/Orvella";
    std::filesystem::create_directories(dataFolder + "/resources");
    const auto writeConfig = [](const std::string& path, std::uint32_t bendTarget) {
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                               "<midiconfig name=\"Default\">\n<assignment controller=\"129\" paramid=\""
                            << bendTarget
                            << "\" channel=\"0\"/>\n<assignment controller=\"1\" paramid=\"9999\" channel=\"0\"/>\n"
                               "</midiconfig>\n</rootnode>\n";
    };
    writeConfig(dataFolder + "/resources/plugin.prefmidi.xml", cutoff);

    const auto helpers = [&](bool alternate, std::size_t slot) -> const ReservedParamTables::MidiHelperTable& {
        return controller->GetReservedTables(alternate).MidiHelpersOf(slot);
    };
    constexpr std::size_t kPitchBend = 0;
    constexpr std::size_t kModWheel = 6;
    constexpr std::size_t kAllNotesOff = 8;

    controller->ReloadSlotParameters(1, 101);
    // The part declares "VST3_CtrlAllNotesOff" itself; pitch bend comes through its configuration;
    // the mod wheel's target lies outside the part and is left out.
    EXPECT_TRUE(helpers(false, 1)[kAllNotesOff][0].mPresent);
    EXPECT_EQ(helpers(false, 1)[kAllNotesOff][0].mIndex, ParamIdInSlot(allNotesOff, 1));
    EXPECT_TRUE(helpers(false, 1)[kPitchBend][0].mPresent);
    EXPECT_EQ(helpers(false, 1)[kPitchBend][0].mIndex, ParamIdInSlot(cutoff, 1));
    EXPECT_FALSE(helpers(false, 1)[kModWheel][0].mPresent);
    EXPECT_FALSE(helpers(false, 1)[kPitchBend][1].mPresent); // no per-channel helper in either
    EXPECT_TRUE(controller->IsMidiHelperParam(ParamIdInSlot(cutoff, 1)));
    EXPECT_FALSE(controller->IsMidiHelperParam(ParamIdInSlot(level, 1)));
    EXPECT_FALSE(controller->IsMidiHelperParam(ParamIdInSlot(cutoff, 2)));

    // An empty part has no helpers; the user's copy of the configuration wins over the factory one.
    controller->ReloadSlotParameters(1, 0);
    EXPECT_FALSE(helpers(false, 1)[kPitchBend][0].mPresent);
    EXPECT_FALSE(helpers(false, 1)[kAllNotesOff][0].mPresent);
    std::filesystem::create_directories(dataFolder + "/tmp");
    writeConfig(dataFolder + "/tmp/plugin.prefmidi.xml", level);
    controller->ReloadSlotParameters(1, 101);
    EXPECT_EQ(helpers(false, 1)[kPitchBend][0].mIndex, ParamIdInSlot(level, 1));

    // Loaded into the alternate records, the table changes hands with the swap.
    PresetManager& presets = *controller->GetPresetManager();
    presets.mLoadMode = 1;
    controller->ReloadSlotParameters(2, 101);
    presets.mLoadMode = 0;
    EXPECT_FALSE(helpers(false, 2)[kPitchBend][0].mPresent);
    EXPECT_EQ(helpers(true, 2)[kPitchBend][0].mIndex, ParamIdInSlot(level, 2));
    controller->SwapAlternateSlot(2, true);
    EXPECT_EQ(helpers(false, 2)[kPitchBend][0].mIndex, ParamIdInSlot(level, 2));
    EXPECT_TRUE(controller->IsMidiHelperParam(ParamIdInSlot(level, 2)));

    controller->GetSlotRecord(0).mInstrumentIndex = 101;
    controller->GetAlternateSlotRecord(0).mInstrumentIndex = 101;
    std::filesystem::remove_all(dataFolder);
    std::filesystem::remove(parameterFile);
}

TEST_F(MidiConfigState, HookAndScaleTakeoverHoldTheParameterUntilTheControllerMeetsIt)
{
    ControllerPtr controller;
    ASSERT_NO_FATAL_FAILURE(Initialise(controller));
    const auto sendAndSettle = [&](std::int32_t number, std::int32_t value7) {
        Send(*controller, 0, number, value7);
        std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the change reaches the message thread
    };
    // Hook: positions on one side of the value leave it; passing it hands the parameter over.
    ASSERT_TRUE(controller->MidiControl().SetMidiAssignment(kConfigCutoff, 7, 0, 0, false));
    controller->MidiControl().SetAssignmentMode(1, 7, 0, 0);
    const float start = Value(*controller, kConfigCutoff);
    ASSERT_EQ(start, 0.5f);
    sendAndSettle(7, 20);
    sendAndSettle(7, 30);
    EXPECT_EQ(Value(*controller, kConfigCutoff), start);
    sendAndSettle(7, 70); // from 30 to 70 it passed 63.5
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, kConfigCutoff) == 70.0f / 127.0f; }))
        << Value(*controller, kConfigCutoff);
    sendAndSettle(7, 10); // taken over: it follows
    EXPECT_TRUE(WaitFor([&] { return Value(*controller, kConfigCutoff) == 10.0f / 127.0f; }))
        << Value(*controller, kConfigCutoff);

    // Scale: the parameter moves with the controller, in proportion to what each has left, instead of jumping.
    ASSERT_TRUE(controller->MidiControl().SetMidiAssignment(kConfigLevel, 8, 0, 0, false));
    controller->MidiControl().SetAssignmentMode(2, 8, 0, 0);
    const float level = Value(*controller, kConfigLevel); // 0.25
    sendAndSettle(8, 100);                                // no earlier position: the direction is unknown
    EXPECT_EQ(Value(*controller, kConfigLevel), level);
    sendAndSettle(8, 110);
    const float expected = level + (10.0f / 127.0f) * (1.0f - level) / (1.0f - 110.0f / 127.0f);
    EXPECT_TRUE(WaitFor([&] { return std::abs(Value(*controller, kConfigLevel) - expected) < 1e-5f; }))
        << Value(*controller, kConfigLevel) << " " << expected;
}
