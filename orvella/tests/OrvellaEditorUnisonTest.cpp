// The synth parts' unison detune control shows only while the chosen
// engine's unison is in: with the virtual-analog engine, unison on and its
// voices at their lowest, a note ("Unison off") stands in its place; with
// more voices the control is back.

#include "OrvellaEditorRuns.h"

using namespace editorpages;

namespace
{
class OrvellaEditorUnison : public OrvellaEditorPages
{
};
} // namespace

TEST_F(OrvellaEditorUnison, TheDetuneControlShowsOnlyWhileTheEnginesUnisonIsIn)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-unison-ids");
    const testsupport::HostRun listed =
        testsupport::RunHostInFreshHome(kVst3Host, "params " + ShellQuote(kBundle), folder);
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    for (const char* name : {"Synth 1 Engine Type", "Synth 1 VA Unison Voices", "Synth 1 VA Unison On"})
        ASSERT_EQ(ids.count(name), 1u) << name;

    const InstalledGui::Element* detune = Gui().ByParam("Synth1_Engine_VA3Osc_Unison_Detune");
    ASSERT_NE(detune, nullptr);
    const Rect& r = detune->rect;
    // The parts' page, the synth part's oscillator section, then the host sets
    // the engine (virtual analog), unison on and the voices.
    const std::string shown = Click(Gui().ByTitle("Main Tab 2")->rect) +
                              Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) + " --set " +
                              ids.at("Synth 1 Engine Type") + "=0 --set " + ids.at("Synth 1 VA Unison On") + "=1";
    const struct
    {
        const char* voices;
        bool detuneShown;
    } cases[] = {{"0", false}, {"0.5", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("voices ") + c.voices);
        const Run run = Editor(std::string("orvella-editor-unison-") + c.voices,
                               shown + " --set " + ids.at("Synth 1 VA Unison Voices") + "=" + c.voices);
        ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
        ASSERT_EQ(run.png.width, 1000);
        // The far end of the control's track (the detune is at 0).
        const uint32_t end = run.png.At(r.x + r.w - 3, r.CentreY());
        if (c.detuneShown)
            EXPECT_EQ(testsupport::Hex(end), testsupport::Hex(kTrack));
        else
            EXPECT_NE(testsupport::Hex(end), testsupport::Hex(kTrack));
    }
}
