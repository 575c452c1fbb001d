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
    const testsupport::HostRun listed = sharedruns::SharedParameterListing(folder);
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    for (const char* name : {"Synth 1 Engine Type", "Synth 1 VA Unison Voices", "Synth 1 VA Unison On"})
        ASSERT_EQ(ids.count(name), 1u) << name;

    const InstalledGui::Element* detune = Gui().ByParam("Synth1_Engine_VA3Osc_Unison_Detune");
    ASSERT_NE(detune, nullptr);
    const Rect& r = detune->rect;
    // The engine's sub-page that holds the control.
    static const std::regex numbered(".* Page [0-9]+");
    const InstalledGui::Element* subPage = detune->parent;
    while (subPage != nullptr && !std::regex_match(subPage->title, numbered))
        subPage = subPage->parent;
    ASSERT_NE(subPage, nullptr);
    const std::string pages = subPage->title.substr(0, subPage->title.rfind(" Page "));
    const InstalledGui::Element* subTab =
        Gui().ByTitle(pages + " Pages Tab " + subPage->title.substr(subPage->title.rfind(' ') + 1));
    ASSERT_NE(subTab, nullptr) << subPage->title;
    // A state with the virtual-analog engine and its unison on, so that the
    // engine's sub-pages are shown from the start.
    const std::string state = folder + "/va.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host,
        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + " --param " + ids.at("Synth 1 Engine Type") +
            "=0 --param " + ids.at("Synth 1 VA Unison On") + "=1",
        folder + "-state");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    // The parts' page, the synth part's oscillator section and its sub-page,
    // then the host sets the voices.
    const std::string shown = " --state-in " + ShellQuote(state) + Click(Gui().ByTitle("Main Tab 2")->rect) +
                              Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) + Click(subTab->rect);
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
        ASSERT_EQ(run.png.width, kEditorWidth);
        // The knob's ring at three o'clock shows its track (the detune is at
        // 0); the note has no pixel of that colour.
        bool track = false;
        for (int x = r.CentreX() + r.w / 4; x < r.x + r.w; ++x)
            track = track || testsupport::Hex(run.png.At(x, r.CentreY())) == testsupport::Hex(kTrack);
        EXPECT_EQ(track, c.detuneShown);
    }
}
