// Moving a control on each page of the product's editor (the pointer really
// moves, on a virtual X server of its own) changes what the engine renders.

#include "OrvellaEditorRuns.h"

#include <sstream>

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
        // A list's entries are 17 pixels high (the editor's menu text), the
        // first one 35 pixels below the box, under the list's title.
        {"oscillator type", 1, "Synth1_Engine_ModuleType", "", true, 35},
        {"synth part control", 1, "Synth1_Engine_Coarse", "", true, 0},
        // Layer A holds the two sample parts, which play nothing until an
        // instrument is chosen: its controls are host edits.
        {"layer A voice filter control", 2, "LayerA_Filter_Cutoff", "", false, 0},
        // The slot's reverb, its twelfth entry (the click that closes the
        // first menu goes beside it).
        {"insert effect", 3, "LayerB_InsertFx1_ModuleType", "", true, 35 + 11 * 17, "5,630", "FX Enable"},
        {"voice filter switch", 3, "LayerB_FilterOn1", "", true, 0},
        // Modulation sources and functions reach the sound through the
        // modulation matrix only: their controls are host edits.
        {"modulation source control", 4, "", "Modulation LFO1", false, 0},
        {"function control", 5, "", "Function1 Function 1 Section", false, 0},
        {"arpeggiator switch", 6, "ArpSeq_On", "", true, 0},
        {"master delay mix", 7, "MasterFX_Delay_Wet", "", true, 0},
        {"master tune", 8, "Master Tune", "", true, 0},
    };
    // The actions that reach and move each case's control.
    std::vector<std::string> actions;
    std::vector<std::string> params;
    for (const Case& c : cases)
    {
        std::string param = c.param;
        const InstalledGui::Element* control =
            param.empty() ? Gui().FirstUnder(c.under, "softknob", param)
                          : Gui().ByParamUnder(param, kPages[static_cast<std::size_t>(c.page)] + " Page");
        ASSERT_NE(control, nullptr) << c.what;
        std::string moves = Reach(*control, c.page) + Move(*control);
        if (control->tag == "combobox")
        {
            // The list's menu takes a choice once it has been open a moment:
            // open it, close it, open it again and choose.
            const Rect& box = control->rect;
            moves += std::string(" --drag ") + c.away + "," + c.away + Click(box) +
                     Click({box.x, box.y + box.h + c.item - 4, box.w, 8});
        }
        actions.push_back(moves);
        params.push_back(param);
    }
    // One editor takes the cases in turn, a capture after each: what the host
    // heard before a capture is that case's edits.
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-sound-captures");
    std::string tour;
    for (std::size_t k = 0; k < cases.size(); ++k)
        tour += actions[k] + " --capture " + ShellQuote(folder + "/" + std::to_string(k) + ".png");
    const Run all = Editor("orvella-editor-sound-tour", tour);
    ASSERT_TRUE(Succeeded(all.run)) << all.run.errors;
    std::vector<std::string> parts(1);
    {
        std::istringstream lines(all.run.result.out);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("png\t", 0) == 0)
                parts.emplace_back();
            else
                parts.back() += line + "\n";
        }
    }
    ASSERT_EQ(parts.size(), cases.size() + 2) << all.run.result.out;

    // The renders of the cases that change the sound, each with its edits and
    // without them (the instance as it starts, or with the case's switch), all
    // made in one run of the host after the editor's.
    struct Heard
    {
        std::size_t k;
        std::size_t reference;
        std::size_t after;
    };
    std::vector<Heard> heard;
    std::vector<std::map<std::string, std::string>> renders = {{}};
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const Case& c = cases[k];
        const std::string& param = params[k];
        const std::string name = "orvella-editor-sound-" + std::to_string(k);
        SCOPED_TRACE(std::string(c.what) + ":" + actions[k]);
        std::map<std::string, std::string> edited = Edited(parts[k]);
        // An editor may lose a click that follows a page's first frame: a
        // case whose control the tour did not edit runs in an editor of its own.
        std::string out = all.run.result.out;
        if (edited.empty())
        {
            std::cout << c.what << ": nothing edited in the tour, the case alone\n";
            const Run r =
                EditorTaking(name, actions[k], [](const Run& run) { return !Edited(run.run.result.out).empty(); });
            ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
            out = r.run.result.out;
            edited = Edited(out);
        }
        EXPECT_FALSE(edited.empty()) << param << ": no host edit";
        if (edited.empty())
            continue;
        if (!c.changesSound)
            continue;
        std::map<std::string, std::string> base;
        if (c.enable[0] != '\0')
            for (const HostFields& described : HostRecords(out, "param"))
                if (described.count("name") != 0 && described.at("name") == c.enable)
                    base[described.at("id")] = "1";
        std::map<std::string, std::string> changed = base;
        for (const auto& [id, value] : edited)
            changed[id] = value;
        Heard h{k, 0, 0};
        if (!base.empty())
        {
            h.reference = renders.size();
            renders.push_back(base);
        }
        h.after = renders.size();
        renders.push_back(changed);
        heard.push_back(h);
    }
    std::vector<std::string> bytes;
    for (const std::string& wav : RenderFiles("orvella-editor-sound-renders", renders))
        bytes.push_back(testsupport::ReadFileBytes(wav));
    ASSERT_GT(bytes.front().size(), 1000u);
    for (const Heard& h : heard)
    {
        const Case& c = cases[h.k];
        SCOPED_TRACE(std::string(c.what) + ":" + actions[h.k]);
        EXPECT_TRUE(bytes[h.after] != bytes[h.reference])
            << c.what << " (" << params[h.k] << ") did not change the render";
    }
}
