// Moving a control on each page of the product's editor (the pointer really
// moves, on a virtual X server of its own) changes what the engine renders.

#include "OrvellaEditorRuns.h"

using namespace editorpages;

namespace
{
class OrvellaEditorSound : public OrvellaEditorPages
{
};
} // namespace

TEST_F(OrvellaEditorSound, AControlOnEachPageChangesTheSound)
{
    SKIP_WITHOUT_X_SERVER();
    struct Case
    {
        const char* what;
        int page;
        std::string param; // the control's parameter, or empty for the first bar below `under`
        const char* under;
        bool changesSound;
        int item;                   // for a list: how far below the box the chosen entry of its menu is
        const char* away = "5,630"; // for a list: where the click that closes its first menu goes
        const char* enable = "";    // a switch set in both renders (by its name)
    };
    const std::vector<Case> cases = {
        {"mixer fader", 0, "LayerB_Volume", "", true, 0},
        {"oscillator type", 1, "Synth1_Engine_ModuleType", "", true, 65},
        {"synth part control", 1, "Synth1_Engine_Coarse", "", true, 0},
        // Layer A holds the two sample parts, which play nothing until an
        // instrument is chosen: its controls are host edits.
        {"layer A voice filter control", 2, "LayerA_Filter_Cutoff", "", false, 0},
        // The slot's reverb (its entries are 40 pixels high; the click that
        // closes the first menu goes beside it).
        {"insert effect", 3, "LayerB_InsertFx1_ModuleType", "", true, 550, "5,630", "FX Enable"},
        {"voice filter switch", 3, "LayerB_FilterOn1", "", true, 0},
        // Modulation sources and functions reach the sound through the
        // modulation matrix only: their controls are host edits.
        {"modulation source control", 4, "", "Modulation LFO1", false, 0},
        {"function control", 5, "", "Function1 Page 1", false, 0},
        {"arpeggiator switch", 6, "ArpSeq_On", "", true, 0},
        {"master delay mix", 7, "MasterFX_Delay_Wet", "", true, 0},
        {"master tune", 8, "Master Tune", "", true, 0},
    };
    const std::string before = Render("orvella-editor-sound-before", {});
    ASSERT_GT(before.size(), 1000u);
    for (const Case& c : cases)
    {
        std::string param = c.param;
        const InstalledGui::Element* control =
            param.empty() ? Gui().FirstUnder(c.under, "knob", param)
                          : Gui().ByParamUnder(param, kPages[static_cast<std::size_t>(c.page)] + " Page");
        ASSERT_NE(control, nullptr) << c.what;
        const std::string name = std::string("orvella-editor-sound-") + std::to_string(&c - cases.data());
        std::string actions = Reach(*control, c.page) + Move(*control);
        if (control->tag == "combobox")
        {
            // The list's menu takes a choice once it has been open a moment:
            // open it, close it, open it again and choose.
            const Rect& box = control->rect;
            actions += std::string(" --drag ") + c.away + "," + c.away + Click(box) +
                       Click({box.x, box.y + box.h + c.item - 4, box.w, 8});
        }
        SCOPED_TRACE(std::string(c.what) + ":" + actions);
        const Run r = EditorTaking(name, actions, [](const Run& run) { return !Edited(run.run.result.out).empty(); });
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        const auto edited = Edited(r.run.result.out);
        EXPECT_FALSE(edited.empty()) << param << ": no host edit";
        if (edited.empty())
            continue;
        if (!c.changesSound)
            continue;
        std::map<std::string, std::string> base;
        if (c.enable[0] != '\0')
            for (const HostFields& described : HostRecords(r.run.result.out, "param"))
                if (described.count("name") != 0 && described.at("name") == c.enable)
                    base[described.at("id")] = "1";
        std::map<std::string, std::string> changed = base;
        for (const auto& [id, value] : edited)
            changed[id] = value;
        const std::string reference = base.empty() ? before : Render(name + "-reference", base);
        const std::string after = Render(name + "-after", changed);
        EXPECT_TRUE(after != reference) << c.what << " (" << param << ") did not change the render";
    }
}
