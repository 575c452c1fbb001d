// An insert effect chosen in the product's editor (one opening of the slot's
// list, one click on an entry) is heard: the steady level of a held note
// through the chosen reverb falls well below the dry note's, as the reverb
// takes most of it into its tail. The empty slot's own list of effects
// chooses one with a click too, as one host edit and one step of the edit
// history, and the slot then shows that effect's controls.

#include "OrvellaEditorRuns.h"

#include "HeldNoteLevel.h"

using namespace editorpages;

namespace
{
class OrvellaEditorInsertChoice : public OrvellaEditorPages
{
protected:
    /** The steady level (dB) of a held note in a render (RenderFiles). */
    static double SteadyLevel(const std::string& wav)
    {
        // From a quarter of a second on, while the note is held (48 kHz).
        return testsupport::LevelDb(testsupport::ReadHostWav(wav), 12000, 36000);
    }
};

/** The slot's entries are 17 pixels high (the editor's menu text) below the
    list's title, "None" first, 35 pixels below the list's box; the reverb is
    the twelfth of 17. */
constexpr int kReverbBelowBox = 35 + 11 * 17;
constexpr const char* kReverbValue = "0.6875";
} // namespace

TEST_F(OrvellaEditorInsertChoice, AReverbChosenInTheEditorTakesTheSteadyLevelIntoItsTail)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* box = Gui().ByParam("LayerB_InsertFx1_ModuleType");
    ASSERT_NE(box, nullptr);
    const Rect& r = box->rect;
    // The Layer B page's tab, then at once the slot's list and its entry.
    const std::string clicks =
        Click(Gui().ByTitle("Main Tab 4")->rect) + Click(r) + Click({r.x, r.y + r.h + kReverbBelowBox - 4, r.w, 8});
    SCOPED_TRACE(clicks);
    const Run run = Editor("orvella-editor-insert-choice", clicks);
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    std::string slot;
    std::map<std::string, std::string> switches;
    for (const HostFields& described : HostRecords(run.run.result.out, "param"))
    {
        const std::string& name = described.at("name");
        if (name == "Layer B Insert 1 Type")
            slot = described.at("id");
        // The effect switches on, as a musician who hears nothing would set them.
        if (name == "FX Enable" || name == "Layer B FX Enable" || name == "FXB")
            switches[described.at("id")] = "1";
    }
    ASSERT_FALSE(slot.empty());
    const auto edited = Edited(run.run.result.out);
    const auto chosen = edited.find(slot);
    ASSERT_TRUE(chosen != edited.end()) << "no host edit of the slot\n" << run.run.result.out;
    ASSERT_EQ(chosen->second, kReverbValue);

    // Dry and wet, as the instance starts and with the effect switches on, in one run of the host.
    std::vector<std::map<std::string, std::string>> params;
    for (const bool withSwitches : {false, true})
    {
        std::map<std::string, std::string> base = withSwitches ? switches : std::map<std::string, std::string>{};
        params.push_back(base);
        base[slot] = chosen->second;
        params.push_back(base);
    }
    const std::vector<std::string> wavs = RenderFiles("orvella-editor-insert-renders", params);
    for (const bool withSwitches : {false, true})
    {
        SCOPED_TRACE(withSwitches ? "with the effect switches on" : "as the instance starts");
        const std::size_t at = withSwitches ? 2 : 0;
        const double dry = SteadyLevel(wavs[at]);
        const double wet = SteadyLevel(wavs[at + 1]);
        ASSERT_GT(dry, -40.0) << "the dry note is not heard";
        EXPECT_LT(wet, dry - 6.0) << "reverb " << wet << " dB against " << dry << " dB dry";
    }
}

TEST_F(OrvellaEditorInsertChoice, AClickOnAnEffectInTheEmptySlotPutsItThereInOneHostEdit)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* button = Gui().ByTitle("Layer B Insert 2 Effect None Choose Delay");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->tag, "buttoncontrolled");
    const InstalledGui::Element* delayPage = Gui().ByTitle("Layer B Insert 2 Effect Delay");
    ASSERT_NE(delayPage, nullptr);
    // The page's middle, read through the component tree before and after the click.
    const std::string probe =
        " --probe " + std::to_string(button->rect.CentreX()) + "," + std::to_string(button->rect.CentreY());
    const std::string clicks = Click(Gui().ByTitle("Main Tab 4")->rect) + " --drag 5,630,5,630 --wait 0.3" +
                               kUndoReady + probe + Click(button->rect) + " --wait 0.3" + probe;
    const Run run = Editor("orvella-editor-insert-list", clicks);
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    ASSERT_TRUE(HistoryRecording(run.run.result.out)) << run.run.result.out;
    std::string slot;
    for (const HostFields& described : HostRecords(run.run.result.out, "param"))
        if (described.at("name") == "Layer B Insert 2 Type")
            slot = described.at("id");
    ASSERT_FALSE(slot.empty());
    // The delay is the twelfth step of sixteen: 12 / 16.
    std::vector<std::string> kinds;
    for (const HostFields& gesture : HostRecords(run.run.result.out, "gesture"))
    {
        EXPECT_EQ(gesture.at("param"), slot);
        kinds.push_back(gesture.at("kind"));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"begin", "perform", "end"})) << run.run.result.out;
    ASSERT_EQ(Edited(run.run.result.out).count(slot), 1u);
    EXPECT_EQ(Edited(run.run.result.out).at(slot), "0.75");
    const std::vector<HostFields> probes = HostRecords(run.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << run.run.result.out;
    EXPECT_EQ(probes[0].at("name"), button->title);
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << run.run.result.out;
    // The list is gone: the delay's controls stand where it was.
    EXPECT_NE(probes[1].at("name"), button->title);
}

TEST_F(OrvellaEditorInsertChoice, AChorusChosenInTheEmptySlotStartsWithBothCutsOpen)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* button = Gui().ByTitle("Layer B Insert 2 Effect None Choose Chorus");
    ASSERT_NE(button, nullptr);
    // The high cut's and the low cut's frequencies, as the editor writes them under their knobs.
    std::string probes;
    for (const char* value :
         {"Layer B Insert 2 Chorus Low Pass Frequency Value", "Layer B Insert 2 Chorus High Pass Frequency Value"})
    {
        const InstalledGui::Element* text = Gui().ByTitle(value);
        ASSERT_NE(text, nullptr) << value;
        ASSERT_EQ(text->tag, "paramtext");
        probes += " --probe " + std::to_string(text->rect.CentreX()) + "," + std::to_string(text->rect.CentreY());
    }
    const Run run = Editor("orvella-editor-chorus-cuts",
                           Click(Gui().ByTitle("Main Tab 4")->rect) + Click(button->rect) + " --wait 0.3" + probes);
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    const std::vector<HostFields> read = HostRecords(run.run.result.out, "probe");
    ASSERT_EQ(read.size(), 2u) << run.run.result.out;
    // The high cut at the top of the band (it started at 20 Hz, taking the
    // whole band once switched on), the low cut at its bottom.
    EXPECT_EQ(read[0].at("name"), "Layer B Insert 2 Chorus Low Pass Frequency Value");
    EXPECT_EQ(read[0].at("text"), "20.0 kHz");
    EXPECT_EQ(read[1].at("name"), "Layer B Insert 2 Chorus High Pass Frequency Value");
    EXPECT_EQ(read[1].at("text"), "20.0 Hz");
}
