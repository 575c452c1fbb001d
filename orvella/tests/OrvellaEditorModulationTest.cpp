// The modulation manager in the product's editor, from the installed bundle:
// a source chosen with its button on the Modulation page turns the
// destination bars of every page into that source's amount, so a drag along
// a part's volume bar (or a layer's, a source's, a master effect's or the
// arpeggiator's destination bar) sets the route from that source to it in
// the contents' modulation matrix (and leaves the parameter itself). Without a
// source the same drag is a host edit of the volume and no route changes.

#include "OrvellaBrowserData.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <filesystem>
#include <set>

using namespace editorpages;
using namespace Quilvane;

namespace
{
/** The Modulation page's tab. */
constexpr int kModulationPage = 4;
constexpr int kMixPage = 0;
const char* const kVolumeBar = "Synth 1 Volume";
// Synth part 1's volume is destination 36 of the matrix, velocity source 3.
const char* const kVelocityToVolume = "Modulations_Dst37_Src4_Amount";
const char* const kWheelToVolume = "Modulations_Dst37_Src1_Amount";

class OrvellaEditorModulation : public OrvellaEditorPages
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        ASSERT_NE(Gui().ByParamUnder("Synth1_Volume", "Mix Page"), nullptr);
        // A destination is a soft knob or a fader (the part's level on the
        // Mix page) that shows the amount.
        ASSERT_EQ(Gui().ByParamUnder("Synth1_Volume", "Mix Page")->tag, "softbar");
    }

    /** A drag along the bar of `param` on `page` (its sub-page shown first),
        after `before`; the plug-in's state after the editor closed. */
    Run DragBar(const std::string& name, const std::string& before, const std::string& param, int page,
                JuceQuilvaneLib::PresetData& state)
    {
        const std::string stateFile = testsupport::FreshScratchFolder(name + "-state") + "/after.state";
        const InstalledGui::Element& bar = *Gui().ByParamUnder(param, kPages[static_cast<std::size_t>(page)] + " Page");
        // The Modulation page, where the source buttons are, stays shown after
        // a choice there.
        const std::string reach = !before.empty() && page == kModulationPage ? std::string() : Reach(bar, page);
        const std::string options = before + reach + Move(bar) + " --state-out-raw " + ShellQuote(stateFile);
        const Run r = Editor(name, options);
        if (Succeeded(r.run))
            WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(stateFile));
        return r;
    }

    Run DragVolume(const std::string& name, const std::string& before, JuceQuilvaneLib::PresetData& state)
    {
        return DragBar(name, before, "Synth1_Volume", kMixPage, state);
    }

    static std::string IdOf(const Run& r, const std::string& hostName)
    {
        for (HostFields& fields : HostRecords(r.run.result.out, "param"))
            if (fields["name"] == hostName)
                return fields["id"];
        return "";
    }

    static std::string VolumeId(const Run& r) { return IdOf(r, kVolumeBar); }

    /** The clicks that choose velocity with its source button. */
    static std::string ChooseVelocity()
    {
        return Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationPage + 1))->rect) + " --drag 5,630,5,630" +
               Click(Gui().ByTitle("Modulation Source Button 4")->rect);
    }

    static float Value(const JuceQuilvaneLib::PresetData& state, const std::string& name)
    {
        const auto found = state.values.find(name);
        return found != state.values.end() ? found->second : -1.0f;
    }
};
} // namespace

TEST_F(OrvellaEditorModulation, AChosenSourcesAmountIsSetOnTheDestinationBar)
{
    JuceQuilvaneLib::PresetData state;
    const Run r = DragVolume("orvella-modulation-velocity", ChooseVelocity(), state);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string volume = VolumeId(r);
    ASSERT_FALSE(volume.empty());
    EXPECT_EQ(Edited(r.run.result.out).count(volume), 0u) << "the drag set the volume, not the amount";
    EXPECT_NE(Value(state, kVelocityToVolume), 0.5f) << "the route from velocity to the volume did not change";
    EXPECT_GE(Value(state, kVelocityToVolume), 0.0f);
    EXPECT_FLOAT_EQ(Value(state, kWheelToVolume), 0.5f) << "another source's route changed";
}

// Destinations of the other groups the engine's matrix drives: a layer's
// voice filter, a modulation source's own input, a master effect, the
// arpeggiator, the envelopes' times, the running insert effects' values
// (whose routes follow the engine's own order of each effect's values, not
// the order of their names) and the layers' volume faders. Each bar takes
// velocity's route to its destination (the engine's destination index + 1 in
// the route's name). One editor run drags every bar of the table, from a state
// in which layer A's first insert slot runs the compressor and layer B's
// second the chorus, so that their controls are shown.
TEST_F(OrvellaEditorModulation, DestinationBarsOfEachGroupSetTheirRoute)
{
    struct Case
    {
        const char* param;
        int page;
        int destination;
    };
    const std::vector<Case> cases = {
        {"LayerA_Filter_Cutoff", 2, 45},
        {"LFO1_LFO_Amp", kModulationPage, 70},
        {"MasterFX_Delay_Wet", 7, 157},
        {"ArpSeq_PitchScaleTranspose", 6, 171},
        {"Synth1_VCAEnv_Attack", 1, 88},
        {"MultiSample2_VCAEnv_ADSR_Sustain", 1, 108},
        {"LayerB_Filter_Env_Release", 3, 121},
        {"LayerA_InsertFx1_Compressor_Threshold", 2, 125},
        {"LayerA_InsertFx1_Compressor_Release", 2, 124},
        {"LayerB_InsertFx2_Chorus_Feedback", 3, 150},
        {"LayerB_InsertFx2_Dry_Wet", 3, 148},
        {"LayerB_Volume", kMixPage, 156},
    };
    const std::map<std::string, std::string> displayNames = DisplayNames();
    const std::string folder = testsupport::FreshScratchFolder("orvella-modulation-groups-state");
    const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-modulation-groups-params");
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (HostFields& fields : HostRecords(listed.result.out, "param"))
        ids[fields["name"]] = fields["id"];
    // The slots' type lists have 17 entries: the compressor is the fourth,
    // the chorus the seventh.
    ASSERT_EQ(ids.count("Layer A Insert 1 Type"), 1u);
    ASSERT_EQ(ids.count("Layer B Insert 2 Type"), 1u);
    const std::string slots = folder + "/slots.state";
    ASSERT_EQ(orvellatests::RunTool(kVst3Host,
                                    "state-save " + ShellQuote(kBundle) + " " + ShellQuote(slots) + " --param " +
                                        ids["Layer A Insert 1 Type"] + "=0.1875 --param " +
                                        ids["Layer B Insert 2 Type"] + "=0.375 --raw",
                                    "orvella-modulation-groups-save")
                  .mStatus,
              0);

    JuceQuilvaneLib::PresetData restored;
    WrapperLib::StateStream::ReadFromArchiveText(restored, testsupport::ReadFileBytes(slots));
    std::string options = " --state-in-raw " + ShellQuote(slots) + ChooseVelocity();
    std::vector<const InstalledGui::Element*> bars;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param);
        const InstalledGui::Element* bar =
            Gui().ByParamUnder(c.param, kPages[static_cast<std::size_t>(c.page)] + " Page");
        ASSERT_NE(bar, nullptr);
        // A knob's ring or a layer's fader.
        ASSERT_TRUE(bar->tag == "softknob" || bar->tag == "softbar") << bar->tag;
        ASSERT_EQ(displayNames.count(c.param), 1u);
        options += Reach(*bar, c.page) + Move(*bar);
        bars.push_back(bar);
    }
    const std::string stateFile = folder + "/after.state";
    options += " --state-out-raw " + ShellQuote(stateFile);
    const auto route = [](int destination, int source) {
        return "Modulations_Dst" + std::to_string(destination + 1) + "_Src" + std::to_string(source) + "_Amount";
    };
    JuceQuilvaneLib::PresetData state;
    const auto readState = [&](const Run& r) {
        state = JuceQuilvaneLib::PresetData();
        if (!Succeeded(r.run) || !std::filesystem::is_regular_file(stateFile))
            return false;
        WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(stateFile));
        for (const Case& c : cases)
            if (Value(state, route(c.destination, 4)) == 0.5f)
                return false;
        return true;
    };
    const Run r = EditorTaking("orvella-modulation-groups", options, readState);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    readState(r);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param);
        EXPECT_NE(Value(state, route(c.destination, 4)), 0.5f) << "the route from velocity did not change";
        EXPECT_GE(Value(state, route(c.destination, 4)), 0.0f);
        EXPECT_FLOAT_EQ(Value(state, route(c.destination, 1)), 0.5f) << "another source's route changed";
        // The restored state reaches the host as edits of every parameter; a
        // drag of the parameter itself would have left another value last.
        const std::string id = IdOf(r, displayNames.at(c.param));
        ASSERT_FALSE(id.empty()) << "no host parameter named " << displayNames.at(c.param);
        const auto edited = Edited(r.run.result.out);
        if (const auto last = edited.find(id); last != edited.end())
        {
            EXPECT_NEAR(std::stof(last->second), Value(restored, c.param), 1e-5)
                << "the drag set the parameter, not the amount";
        }
    }
    // No bar moved a route of a destination outside the table.
    std::set<int> dragged;
    for (const Case& c : cases)
        dragged.insert(c.destination);
    for (int d = 0; d < 172; ++d)
    {
        if (dragged.count(d) == 0)
        {
            EXPECT_FLOAT_EQ(Value(state, route(d, 4)), 0.5f) << "destination " << d << " moved";
        }
    }
}

TEST_F(OrvellaEditorModulation, WithoutASourceTheBarEditsItsOwnParameter)
{
    JuceQuilvaneLib::PresetData state;
    const Run r = DragVolume("orvella-modulation-none", "", state);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string volume = VolumeId(r);
    ASSERT_FALSE(volume.empty());
    EXPECT_EQ(Edited(r.run.result.out).count(volume), 1u) << "the drag made no host edit of the volume";
    EXPECT_FLOAT_EQ(Value(state, kVelocityToVolume), 0.5f);
    EXPECT_FLOAT_EQ(Value(state, kWheelToVolume), 0.5f);
}
