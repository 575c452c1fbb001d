// The modulation manager in the product's editor, from the installed bundle:
// a source chosen with its button on the Modulation page turns the
// destination bars of every page into that source's amount, so a drag along
// a part's volume bar sets the route from that source to the part's volume in
// the contents' modulation matrix (and leaves the volume itself). Without a
// source the same drag is a host edit of the volume and no route changes.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

using namespace editorpages;
using namespace Quilvane;

namespace
{
/** The Modulation page's tab. */
constexpr int kModulationPage = 4;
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
        ASSERT_EQ(Gui().ByParamUnder("Synth1_Volume", "Mix Page")->tag, "softbar");
    }

    /** A drag along the Mix page's volume bar of synth part 1, after `before`;
        the plug-in's state after the editor closed. */
    Run DragVolume(const std::string& name, const std::string& before, JuceQuilvaneLib::PresetData& state)
    {
        const std::string stateFile = testsupport::FreshScratchFolder(name + "-state") + "/after.state";
        const InstalledGui::Element& bar = *Gui().ByParamUnder("Synth1_Volume", "Mix Page");
        const std::string options = before + Click(Gui().ByTitle("Main Tab 1")->rect) + " --drag 5,630,5,630" +
                                    Move(bar) + " --state-out-raw " + ShellQuote(stateFile);
        const Run r = Editor(name, options);
        if (Succeeded(r.run))
            WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(stateFile));
        return r;
    }

    static std::string VolumeId(const Run& r)
    {
        for (HostFields& fields : HostRecords(r.run.result.out, "param"))
            if (fields["name"] == kVolumeBar)
                return fields["id"];
        return "";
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
    const std::string choose = Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationPage + 1))->rect) +
                               " --drag 5,630,5,630" + Click(Gui().ByTitle("Modulation Source Button 4")->rect);
    JuceQuilvaneLib::PresetData state;
    const Run r = DragVolume("orvella-modulation-velocity", choose, state);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string volume = VolumeId(r);
    ASSERT_FALSE(volume.empty());
    EXPECT_EQ(Edited(r.run.result.out).count(volume), 0u) << "the drag set the volume, not the amount";
    EXPECT_NE(Value(state, kVelocityToVolume), 0.5f) << "the route from velocity to the volume did not change";
    EXPECT_GE(Value(state, kVelocityToVolume), 0.0f);
    EXPECT_FLOAT_EQ(Value(state, kWheelToVolume), 0.5f) << "another source's route changed";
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
