// The macros' strip in the header, in view on every page: each macro shows the
// text of its name parameter, its knob and its value text. A drag on a macro's
// knob is one host edit gesture of that macro and one step of the edit
// history, its value text moves, and the control of the engine macro its first
// default row drives over the whole range shows the macro's value. The strip's
// add-destination button starts the assignment: the next control clicked
// becomes a destination of the edited macro, as one step of the edit history,
// follows the macro from then on and is kept in the host's state.

#include "OrvellaEditorRuns.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{
namespace
{
struct StripMacro
{
    int number;
    /** The name a fresh instance gives it. */
    std::string name;
    /** The engine macro its first row drives from 0 to 1. */
    std::string engineMacro;
};
const std::vector<StripMacro> kStripMacros = {
    {1, "Brightness", "Colour"}, {2, "Timbre", "Morph"}, {3, "Time", "Time"}, {4, "Movement", "Movement"}};

std::string Probe(const Rect& r)
{
    return " --probe " + std::to_string(r.CentreX()) + "," + std::to_string(r.CentreY());
}

constexpr int kGlobalPage = 8;
} // namespace

class OrvellaEditorMacroStrip : public OrvellaEditorPages
{
};

TEST_F(OrvellaEditorMacroStrip, EachKnobIsOneGestureAndOneUndoStepOfItsMacroAndItsEngineMacroFollows)
{
    SKIP_WITHOUT_X_SERVER();
    std::string before, after, engine;
    std::vector<const InstalledGui::Element*> values, engineValues;
    for (const StripMacro& macro : kStripMacros)
    {
        const std::string n = std::to_string(macro.number);
        const InstalledGui::Element* name = Gui().ByTitle("Macro " + n + " Name");
        const InstalledGui::Element* knob = Gui().ByTitle("Macro " + n + " Knob");
        const InstalledGui::Element* value = Gui().ByTitle("Macro " + n + " Knob Value");
        ASSERT_NE(name, nullptr) << n;
        ASSERT_NE(knob, nullptr) << n;
        ASSERT_NE(value, nullptr) << n;
        ASSERT_EQ(knob->tag, "softknob");
        ASSERT_EQ(value->tag, "paramtext");
        before += Probe(name->rect) + Probe(value->rect);
        // From the knob's middle up (a fresh macro stands at 0).
        const Rect& k = knob->rect;
        after += " --drag " + std::to_string(k.CentreX()) + "," + std::to_string(k.CentreY()) + "," +
                 std::to_string(k.CentreX()) + "," + std::to_string(std::max(0, k.CentreY() - 60)) + " --wait 0.3" +
                 Probe(value->rect);
        values.push_back(value);
        // The engine macro's value text on the Global page, read after the drags.
        const InstalledGui::Element* engineKnob = Gui().ByParamUnder(macro.engineMacro, "Global Page");
        ASSERT_NE(engineKnob, nullptr) << macro.engineMacro;
        const InstalledGui::Element* engineValue = Gui().ByTitle(engineKnob->title + " Value");
        ASSERT_NE(engineValue, nullptr) << macro.engineMacro;
        engine += Probe(engineValue->rect);
        engineValues.push_back(engineValue);
    }
    const std::string global =
        Click(Gui().ByTitle("Main Tab " + std::to_string(kGlobalPage + 1))->rect) + " --drag 5,630,5,630 --wait 0.3";
    std::map<std::string, std::string> ids;
    const Run r =
        EditorTaking("orvella-macro-strip", " --wait 0.3" + before + after + global + engine, [&](const Run& run) {
            for (HostFields& fields : HostRecords(run.run.result.out, "param"))
                ids[fields["name"]] = fields["id"];
            const std::map<std::string, std::string> edited = Edited(run.run.result.out);
            return std::all_of(kStripMacros.begin(), kStripMacros.end(), [&](const StripMacro& macro) {
                return edited.count(ids["Macro " + std::to_string(macro.number)]) == 1;
            });
        });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;

    std::map<std::string, HostFields> params;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        params[fields["name"]] = fields;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 4 * kStripMacros.size()) << r.run.result.out;
    for (const HostFields& read : probes)
        ASSERT_EQ(read.at("found"), "1") << r.run.result.out;
    const int firstUndo = std::stoi(probes[0].at("undo"));
    for (std::size_t i = 0; i < kStripMacros.size(); ++i)
    {
        const StripMacro& macro = kStripMacros[i];
        const std::string label = "Macro " + std::to_string(macro.number);
        SCOPED_TRACE(label);
        // The strip shows the macro's name and its value text before the drag.
        EXPECT_EQ(probes[2 * i].at("name"), label + " Name");
        EXPECT_EQ(probes[2 * i].at("text"), macro.name);
        const HostFields& shownBefore = probes[2 * i + 1];
        const HostFields& shownAfter = probes[2 * kStripMacros.size() + i];
        EXPECT_EQ(shownBefore.at("name"), values[i]->title);
        EXPECT_EQ(shownAfter.at("name"), values[i]->title);
        EXPECT_NE(shownBefore.at("text"), shownAfter.at("text"));
        // Each drag is one more step of the edit history, applied.
        EXPECT_EQ(std::stoi(shownAfter.at("undo")), firstUndo + static_cast<int>(i) + 1) << r.run.result.out;
        EXPECT_EQ(shownAfter.at("applied"), shownAfter.at("undo"));

        // One gesture of the macro: its begin, its performs, its end.
        ASSERT_EQ(params.count(label), 1u) << r.run.result.out;
        const std::string id = params[label].at("id");
        std::vector<std::string> kinds;
        for (const HostFields& gesture : HostRecords(r.run.result.out, "gesture"))
            if (gesture.at("param") == id)
                kinds.push_back(gesture.at("kind"));
        ASSERT_GE(kinds.size(), 3u);
        EXPECT_EQ(kinds.front(), "begin");
        EXPECT_EQ(kinds.back(), "end");
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);

        // The macro moved and its value text is the host's; the engine macro
        // of its first row (from 0 to 1, as the macro) shows the same value.
        EXPECT_GT(std::stod(params[label].at("value")), 0.05);
        EXPECT_EQ(shownAfter.at("text"), params[label].at("text"));
        const HostFields& engineShown = probes[3 * kStripMacros.size() + i];
        EXPECT_EQ(engineShown.at("name"), engineValues[i]->title);
        EXPECT_EQ(engineShown.at("text"), params[label].at("text")) << macro.engineMacro;
    }
}

TEST_F(OrvellaEditorMacroStrip, AssignModeMakesTheClickedControlADestinationInOneUndoStepThatTheStateKeeps)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* add = Gui().ByTitle("Panel Macro Add Destination");
    const InstalledGui::Element* volume = Gui().ByTitle("Layer A Part 1 Volume");
    const InstalledGui::Element* volumeValue = Gui().ByTitle("Layer A Part 1 Volume Value");
    const InstalledGui::Element* knob = Gui().ByTitle("Macro 1 Knob");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volumeValue, nullptr);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(add->tag, "buttoncontrolled");
    // Not a default destination of the first macro ("Brightness").
    ASSERT_EQ(Gui().ByParam("LayerA_Part1Volume"), volume);

    const std::string folder = testsupport::FreshScratchFolder("orvella-macro-assign-state");
    const std::string state = folder + "/assigned.state";
    const Rect& k = knob->rect;
    const std::string options = " --wait 0.3" + Probe(volumeValue->rect) + Click(add->rect) + " --wait 0.3" +
                                Click(volume->rect) + " --wait 0.3" + Probe(volumeValue->rect) + Click(add->rect) +
                                " --wait 0.3" + Probe(add->rect) + Click(add->rect) + " --wait 0.3" + " --drag " +
                                std::to_string(k.CentreX()) + "," + std::to_string(k.CentreY()) + "," +
                                std::to_string(k.CentreX()) + "," + std::to_string(std::max(0, k.CentreY() - 60)) +
                                " --wait 0.3" + Probe(volumeValue->rect) + " --state-out-raw " + ShellQuote(state);
    std::map<std::string, std::string> ids;
    const Run r = EditorTaking("orvella-macro-assign", options, [&](const Run& run) {
        for (HostFields& fields : HostRecords(run.run.result.out, "param"))
            ids[fields["name"]] = fields["id"];
        return Edited(run.run.result.out).count(ids["Macro 1"]) == 1;
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 4u) << r.run.result.out;
    for (const HostFields& read : probes)
        ASSERT_EQ(read.at("found"), "1") << r.run.result.out;

    // The click in assign mode maps the control and does not move it: no gesture of
    // its own, its text as it was; the mapping is one step of the history.
    const std::string volumeId = ids["Layer A Part 1 Volume"];
    ASSERT_FALSE(volumeId.empty()) << r.run.result.out;
    for (const HostFields& gesture : HostRecords(r.run.result.out, "gesture"))
        EXPECT_FALSE(gesture.at("param") == volumeId && gesture.at("kind") == "perform") << r.run.result.out;
    EXPECT_EQ(probes[1].at("text"), probes[0].at("text"));
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << r.run.result.out;
    // The mapping left the assign mode: the next press on the button turns it on again,
    // and one more leaves it; neither is a step of the history.
    EXPECT_EQ(probes[2].at("undo"), probes[1].at("undo"));
    // The macro's move shows on its new destination.
    EXPECT_NE(probes[3].at("text"), probes[0].at("text"));

    // The state the host saves holds the row: one selector of the first macro names the
    // destination (the row after the three default ones).
    std::ifstream in(state, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> rows;
    for (int row = 1; row <= 32; ++row)
    {
        const std::string key =
            std::to_string(13 + std::to_string(row).size()) + " Macro1_Mapped" + std::to_string(row) + " 4 ";
        const std::size_t at = bytes.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        std::int32_t destination = -1;
        ASSERT_LE(at + key.size() + sizeof(destination), bytes.size());
        std::memcpy(&destination, bytes.data() + at + key.size(), sizeof(destination));
        if (std::to_string(destination) == volumeId)
            rows.push_back(row);
    }
    EXPECT_EQ(rows, std::vector<int>{4});
}
} // namespace editorpages
