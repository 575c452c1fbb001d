// The product editor's pads and ribbon, from the installed bundle under a
// host: the formant filter's pad shows its handle where its vowel and Q
// put it, a drag on the Modulation page's macro pad edits Morph and Colour in
// one step of the edit history and moves both their knobs, and
// the pitch-bend ribbon bends the note while held and springs back to the
// centre when let go, so that the pitch is the unbent one again.

#include "OrvellaEditorRuns.h"
#include "RenderPitch.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

// Named: the product tests compile in batches, which share one unnamed namespace.
namespace orvellapads
{
using namespace editorpages;

constexpr int kLayerATab = 3, kModulationTab = 5, kGlobalTab = 9;

class OrvellaEditorPads : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    static std::string Tab(int tab) { return Click(Gui().ByTitle("Main Tab " + std::to_string(tab))->rect); }
    static std::string Drag(int x0, int y0, int x1, int y1)
    {
        return " --drag " + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," +
               std::to_string(y1);
    }
    /** The host's fields of the parameter it lists under `name`. */
    static HostFields ParamNamed(const std::string& out, const std::string& name)
    {
        for (HostFields& fields : HostRecords(out, "param"))
            if (fields["name"] == name)
                return fields;
        ADD_FAILURE() << "no parameter " << name;
        return {};
    }
    /** The kinds of the gestures of one parameter, in order. */
    static std::vector<std::string> Gestures(const std::string& out, const std::string& id)
    {
        std::vector<std::string> kinds;
        for (const HostFields& gesture : HostRecords(out, "gesture"))
            if (gesture.at("param") == id)
                kinds.push_back(gesture.at("kind"));
        return kinds;
    }
    static std::vector<double> Performed(const std::string& out, const std::string& id)
    {
        std::vector<double> values;
        for (const HostFields& gesture : HostRecords(out, "gesture"))
            if (gesture.at("param") == id && gesture.at("kind") == "perform")
                values.push_back(std::stod(gesture.at("value")));
        return values;
    }
    /** An attribute of the installed GUI's element of that title. */
    static std::string Attribute(const std::string& title, const std::string& attribute)
    {
        const std::string text = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
        const std::size_t at = text.find("title=\"" + title + "\"");
        if (at == std::string::npos)
            return {};
        const std::size_t start = text.rfind('<', at);
        const std::string element = text.substr(start, text.find('>', at) - start);
        std::smatch match;
        return std::regex_search(element, match, std::regex(attribute + "=\"([^\"]*)\"")) ? match[1].str()
                                                                                          : std::string();
    }
    /** The colour over the background at the alpha, as the editor blends it. */
    static uint32_t Over(uint32_t colour, int alpha, uint32_t background)
    {
        uint32_t mixed = 0;
        for (int shift : {16, 8, 0})
        {
            const int c = static_cast<int>((colour >> shift) & 0xFFu);
            const int b = static_cast<int>((background >> shift) & 0xFFu);
            mixed |= static_cast<uint32_t>((c * alpha + b * (255 - alpha)) / 255) << shift;
        }
        return mixed;
    }
};

TEST_F(OrvellaEditorPads, TheFormantPadsHandleSitsWhereItsVowelAndQPutIt)
{
    const std::string pad = "Layer A Filter Model Formant Vowel Pad";
    const InstalledGui::Element* place = Gui().ByTitle(pad);
    ASSERT_NE(place, nullptr);
    ASSERT_EQ(place->tag, "vocalfilter");
    const InstalledGui::Element* list = Gui().ByParamUnder("LayerA_Filter_ModuleType", "Layer A Page");
    ASSERT_NE(list, nullptr);
    // The host's ids of the two values, from a first run's listing.
    const Run listing = Editor("orvella-pads-listing", " --wait 0.2");
    ASSERT_TRUE(Succeeded(listing.run)) << listing.run.errors;
    const std::string vowel = ParamNamed(listing.run.result.out, "Layer A Filter Formant Vowel")["id"];
    const std::string shift = ParamNamed(listing.run.result.out, "Layer A Filter Formant Q")["id"];
    ASSERT_FALSE(vowel.empty());
    ASSERT_FALSE(shift.empty());

    // The vowel a quarter across, the Q three quarters up; the formant model chosen in the list.
    const Rect& box = list->rect;
    const std::string options = " --set " + vowel + "=0.25 --set " + shift + "=0.75" + Tab(kLayerATab) + " --wait 0.5" +
                                Click(box) + " --wait 0.3" + Click({box.x, box.y + box.h + 35 + 5 * 17 - 4, box.w, 8}) +
                                " --wait 0.5";
    const Run r = EditorTaking("orvella-pads-formant", options, [&](const Run& run) {
        return ParamNamed(run.run.result.out, "Layer A Filter Type")["text"] == "Formant";
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    EXPECT_EQ(ParamNamed(r.run.result.out, "Layer A Filter Formant Vowel")["value"], "0.25");
    EXPECT_EQ(ParamNamed(r.run.result.out, "Layer A Filter Formant Q")["value"], "0.75");

    // The handle (24 pixels) a quarter of the free width across and a quarter
    // of the free height down (the pad shares the model's section with its
    // response screen).
    const Rect& p = place->rect;
    ASSERT_GE(p.w, 64);
    const uint32_t colour = static_cast<uint32_t>(std::stoul(Attribute(pad, "fg-color"), nullptr, 16)) & 0xFFFFFFu;
    const uint32_t background = r.png.At(p.x + 3, p.y + 3);
    // (The ring runs through the handle's centre: the handle is read 5
    // pixels nearer the pad's corner on both axes, outside the ring.)
    const uint32_t handle = Over(colour, 0xCC, background);
    const int free = p.w - 24;
    const int cx = p.x + free / 4 + 12 - 5, cy = p.y + free / 4 + 12 - 5;
    EXPECT_TRUE(Near(r.png.At(cx, cy), handle, 10))
        << testsupport::Hex(r.png.At(cx, cy)) << " instead of " << testsupport::Hex(handle);
    // Inside the ring through the handle, its faint fill; outside it, the background.
    const uint32_t inside = r.png.At(p.x + p.w / 2, p.y + p.h / 2 + 6);
    EXPECT_TRUE(Near(inside, Over(colour, 0x33, background), 10)) << testsupport::Hex(inside);
    const uint32_t outside = r.png.At(p.x + p.w - 6, p.y + p.h / 2);
    EXPECT_TRUE(Near(outside, background, 4)) << testsupport::Hex(outside);
    // Where the handle would be with both values the other way round: none.
    const uint32_t mirrored = r.png.At(p.x + free * 3 / 4 + 12 + 5, p.y + free * 3 / 4 + 12 + 5);
    EXPECT_TRUE(Near(mirrored, background, 4)) << testsupport::Hex(mirrored);
}

TEST_F(OrvellaEditorPads, ADragOnTheMacroPadEditsMorphAndColourInOneUndoStepAndMovesBothKnobs)
{
    const InstalledGui::Element* pad = Gui().ByTitle("Modulation Macro Pad");
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->tag, "xypad");
    const InstalledGui::Element* morph = Gui().ByTitle("Morph Value");
    const InstalledGui::Element* colour = Gui().ByTitle("Colour Value");
    ASSERT_NE(morph, nullptr);
    ASSERT_NE(colour, nullptr);
    const Rect& p = pad->rect;
    // From the pad's bottom-left corner (both at 0) to three quarters across and half way up.
    const std::string options = Tab(kModulationTab) + kUndoReady + " --wait 0.5" + ProbeAt(p) +
                                Drag(p.x + 4, p.y + p.h - 4, p.x + p.w * 3 / 4, p.CentreY()) + " --wait 0.3" +
                                ProbeAt(p) + Tab(kGlobalTab) + " --wait 0.5" + ProbeAt(morph->rect) +
                                ProbeAt(colour->rect);
    std::string morphId, colourId;
    const Run r = EditorTaking("orvella-pads-macro", options, [&](const Run& run) {
        morphId = ParamNamed(run.run.result.out, "Morph")["id"];
        colourId = ParamNamed(run.run.result.out, "Colour")["id"];
        return Edited(run.run.result.out).count(morphId) == 1;
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(HistoryRecording(r.run.result.out)) << r.run.result.out;
    // Each write a whole host edit: the host's edits of the two parameters
    // take turns, each closed before the next opens, none left open.
    std::string open;
    std::map<std::string, int> begun;
    for (const HostFields& gesture : HostRecords(r.run.result.out, "gesture"))
    {
        const std::string& id = gesture.at("param");
        if (id != morphId && id != colourId)
            continue;
        if (gesture.at("kind") == "begin")
        {
            EXPECT_TRUE(open.empty()) << id << " begins while " << open << " is open";
            open = id;
            ++begun[id];
        }
        else if (gesture.at("kind") == "end")
        {
            EXPECT_EQ(open, id);
            open.clear();
        }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_GE(begun[morphId], 1);
    EXPECT_GE(begun[colourId], 1);
    ASSERT_FALSE(Performed(r.run.result.out, morphId).empty());
    ASSERT_FALSE(Performed(r.run.result.out, colourId).empty());
    const double x = Performed(r.run.result.out, morphId).back();
    const double y = Performed(r.run.result.out, colourId).back();
    EXPECT_NEAR(x, 0.75, 0.05);
    EXPECT_NEAR(y, 0.5, 0.05);
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 4u) << r.run.result.out;
    // One step of the edit history, the last one, applied.
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1);
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));
    // Both knobs show the values the host reads now, with their unit.
    for (const auto& [probe, name] : {std::pair{2, "Morph"}, std::pair{3, "Colour"}})
    {
        auto host = ParamNamed(r.run.result.out, name);
        EXPECT_EQ(host["unit"], "%") << name;
        EXPECT_EQ(probes[static_cast<std::size_t>(probe)].at("text"), host["text"] + " " + host["unit"]) << name;
    }
    EXPECT_NE(probes[2].at("text"), "0.000");
    EXPECT_NE(probes[3].at("text"), "0.000");
}

TEST_F(OrvellaEditorPads, TheReleasedRibbonReturnsThePitchBendToTheCentreAndTheNoteToItsPitch)
{
    const InstalledGui::Element* ribbon = Gui().ByTitle("Pitch Bend Ribbon");
    ASSERT_NE(ribbon, nullptr);
    ASSERT_EQ(ribbon->tag, "ribbon");
    const Rect& b = ribbon->rect;
    ASSERT_GE(b.x, 16);
    ASSERT_LE(b.x + b.w, 112);
    // A held note bent from the ribbon's middle to its right end, then let go
    // (the release has a second to come through a busy message thread).
    const std::string options =
        " --hold-note 60 --wait 0.5" + Drag(b.CentreX(), b.CentreY(), b.x + b.w - 1, b.CentreY()) + " --wait 1";
    std::string bend;
    const Run r = EditorTaking("orvella-pads-ribbon", options, [&](const Run& run) {
        bend = ParamNamed(run.run.result.out, "Pitch Bend")["id"];
        return !Performed(run.run.result.out, bend).empty();
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<std::string> kinds = Gestures(r.run.result.out, bend);
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "begin");
    EXPECT_EQ(kinds.back(), "end");
    const std::vector<double> values = Performed(r.run.result.out, bend);
    const double most = *std::max_element(values.begin(), values.end());
    EXPECT_GT(most, 0.7);
    EXPECT_DOUBLE_EQ(values.back(), 0.5);
    EXPECT_EQ(ParamNamed(r.run.result.out, "Pitch Bend")["value"], "0.5");

    // The note with the bend the ribbon reached sounds higher; with the value
    // it left, as it sounds unbent.
    const auto pitch = [](const std::string& wav) {
        const testsupport::HostWav read = testsupport::ReadHostWav(wav);
        std::vector<double> mono;
        for (std::size_t i = 9600; i < std::min<std::size_t>(read.left.size(), 38400); ++i)
            mono.push_back(0.5 * (static_cast<double>(read.left[i]) + read.right[i]));
        return testsupport::DominantFrequency(mono);
    };
    const std::vector<std::string> wavs = RenderFiles(
        "orvella-pads-renders", {{}, {{bend, std::to_string(most)}}, {{bend, std::to_string(values.back())}}});
    const double unbent = pitch(wavs[0]);
    const double bent = pitch(wavs[1]);
    const double released = pitch(wavs[2]);
    ASSERT_GT(unbent, 100.0);
    EXPECT_GT(bent, unbent * 1.02);
    EXPECT_NEAR(released, unbent, unbent * 0.003);
}
} // namespace orvellapads
