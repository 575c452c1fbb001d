// Modulation by drag and drop in the product's editor, from the installed
// bundle, with the real pointer: LFO 1 pressed on its button of the
// Modulation page, dragged onto the "Layer A" tab, where resting opens that
// page, then onto the filter cutoff's knob and let go there. The route from
// LFO 1 to the cutoff is made at 0.625 as one step of the edit history; the
// source editor that opens over the cutoff shows the route's knob in LFO 1's
// colour, and LFO 1's routes on the Modulation page list the new row, whose
// clear, like the panel's Clear All, takes the route back in one step.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <filesystem>

using namespace editorpages;
using namespace Quilvane;

// (A namespace of its own: the test files compile in batches.)
namespace modulationdrag
{
constexpr int kLayerATab = 3;
constexpr int kModulationTab = 5;
// LFO 1 is source 6 of the matrix, Layer A's filter cutoff destination 46.
const char* const kLfo1ToCutoff = "Modulations_Dst46_Src6_Amount";
const char* const kLfo2ToCutoff = "Modulations_Dst46_Src7_Amount";
// LFO 1's colour in the modulation editors.
const uint32_t kLfo1Colour = 0xF2F26Du;

std::string Point(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

std::string MoveTo(int x0, int y0, int x1, int y1, double rest)
{
    return " --move " + Point(x0, y0) + "," + Point(x1, y1) + "," + std::to_string(rest);
}

/** The pixels of `png` within `area` near the colour. */
int CountNear(const Png& png, const Rect& area, uint32_t colour)
{
    int count = 0;
    for (int y = std::max(0, area.y); y < std::min(png.height, area.y + area.h); ++y)
        for (int x = std::max(0, area.x); x < std::min(png.width, area.x + area.w); ++x)
            if (Near(png.At(x, y), colour, 24))
                ++count;
    return count;
}

class OrvellaEditorModulationDrag : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** The actions that press LFO 1's button on the Modulation page, drag it
        to rest on the "Layer A" tab and let it go over the cutoff. */
    static std::string DragLfo1OntoTheCutoff()
    {
        const Rect& source = Gui().ByTitle("Modulation Source Button 6 Drag")->rect;
        const Rect& tab = Gui().ByTitle("Main Tab " + std::to_string(kLayerATab))->rect;
        const Rect& cutoff = Gui().ByParamUnder("LayerA_Filter_Cutoff", "Layer A Page")->rect;
        const int sx = source.CentreX(), sy = source.CentreY(), tx = tab.CentreX(), ty = tab.CentreY();
        return Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationTab))->rect) + " --drag 5,630,5,630" +
               " --press " + Point(sx, sy) + MoveTo(sx, sy, sx + 24, sy, 0.3) + MoveTo(sx + 24, sy, tx, ty, 0.8) +
               MoveTo(tx, ty, cutoff.CentreX(), cutoff.CentreY(), 0.4) + " --lift";
    }

    static float Value(const JuceQuilvaneLib::PresetData& state, const std::string& name)
    {
        const auto found = state.values.find(name);
        return found != state.values.end() ? found->second : -1.0f;
    }

    /** The plug-in's state the run saved, when it ran. */
    static bool ReadState(const Run& r, const std::string& file, JuceQuilvaneLib::PresetData& state)
    {
        state = JuceQuilvaneLib::PresetData();
        if (!Succeeded(r.run) || !std::filesystem::is_regular_file(file))
            return false;
        WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(file));
        return true;
    }

    /** The plug-in's undo steps at the run's n-th probe. */
    static int UndoSteps(const Run& r, std::size_t n)
    {
        std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
        return n < probes.size() ? std::stoi(probes[n]["undo"]) : -1;
    }
};

TEST_F(OrvellaEditorModulationDrag, ClearAllOfLfo1sRoutesTakesTheDroppedRouteBackInOneUndoStep)
{
    const InstalledGui::Element* clearAll = Gui().ByTitle("Modulation LFO1 LFO 1 Routes Clear All");
    ASSERT_NE(clearAll, nullptr);
    const std::string folder = testsupport::FreshScratchFolder("orvella-modulation-clear-all");
    const std::string stateFile = folder + "/after.state", listed = folder + "/listed.png";
    const Rect away{700, 450, 1, 1};
    const std::string options = DragLfo1OntoTheCutoff() +
                                Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationTab))->rect) +
                                " --drag 5,630,5,630" + MoveTo(5, 630, away.x, away.y, 0.5) + " --probe 700,450" +
                                " --capture " + ShellQuote(listed) + Click(clearAll->rect) +
                                MoveTo(clearAll->rect.CentreX(), clearAll->rect.CentreY(), away.x, away.y, 0.5) +
                                " --probe 700,450 --state-out-raw " + ShellQuote(stateFile);
    JuceQuilvaneLib::PresetData state;
    const auto took = [&](const Run& r) { return ReadState(r, stateFile, state) && UndoSteps(r, 1) > UndoSteps(r, 0); };
    const Run r = EditorTaking("orvella-modulation-clear-all", options, took);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(took(r)) << "the click on Clear All made no step of the edit history";
    // The drop made the route: the panel listed it before the click.
    const Png shown = ReadPng(listed);
    const Rect& routes = Gui().ByTitle("Modulation LFO1 LFO 1 Routes")->rect;
    EXPECT_GT(CountNear(shown, {routes.x, routes.y, routes.w, 20}, 0xE88723u), 30) << "no route was dropped";
    EXPECT_EQ(UndoSteps(r, 1), UndoSteps(r, 0) + 1);
    EXPECT_FLOAT_EQ(Value(state, kLfo1ToCutoff), 0.5f) << "the route from LFO 1 to the cutoff is still there";
}

TEST_F(OrvellaEditorModulationDrag, ARowsClearTakesTheDroppedRouteBackInOneUndoStep)
{
    // The first row's clear: the row template's place, where the first row sits.
    const InstalledGui::Element* clear = Gui().ByTitle("Modulation LFO1 LFO 1 Routes Dest Clear");
    ASSERT_NE(clear, nullptr);
    const std::string folder = testsupport::FreshScratchFolder("orvella-modulation-row-clear");
    const std::string stateFile = folder + "/after.state";
    const Rect away{700, 450, 1, 1};
    const std::string options =
        DragLfo1OntoTheCutoff() + Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationTab))->rect) +
        " --drag 5,630,5,630" + MoveTo(5, 630, away.x, away.y, 0.5) + " --probe 700,450" + Click(clear->rect) +
        MoveTo(clear->rect.CentreX(), clear->rect.CentreY(), away.x, away.y, 0.5) +
        " --probe 700,450 --state-out-raw " + ShellQuote(stateFile);
    JuceQuilvaneLib::PresetData state;
    const auto took = [&](const Run& r) { return ReadState(r, stateFile, state) && UndoSteps(r, 1) > UndoSteps(r, 0); };
    const Run r = EditorTaking("orvella-modulation-row-clear", options, took);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(took(r)) << "the click on the row's clear made no step of the edit history";
    EXPECT_EQ(UndoSteps(r, 1), UndoSteps(r, 0) + 1);
    EXPECT_FLOAT_EQ(Value(state, kLfo1ToCutoff), 0.5f) << "the row's clear left the route from LFO 1 to the cutoff";
}

TEST_F(OrvellaEditorModulationDrag, Lfo1DraggedOverTheLayerATabOntoTheCutoffMakesItsRouteInOneUndoStep)
{
    const InstalledGui::Element* source = Gui().ByTitle("Modulation Source Button 6 Drag");
    const InstalledGui::Element* tab = Gui().ByTitle("Main Tab " + std::to_string(kLayerATab));
    const InstalledGui::Element* cutoff = Gui().ByParamUnder("LayerA_Filter_Cutoff", "Layer A Page");
    const InstalledGui::Element* routes = Gui().ByTitle("Modulation LFO1 LFO 1 Routes");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(source->tag, "modulation_drag_source");
    ASSERT_EQ(tab->tag, "modulation-drag-target");
    ASSERT_EQ(cutoff->parent->tag, "modulation_drag_dest");
    const int sx = source->rect.CentreX(), sy = source->rect.CentreY();
    const int tx = tab->rect.CentreX(), ty = tab->rect.CentreY();
    const int cx = cutoff->rect.CentreX(), cy = cutoff->rect.CentreY();
    // Where the source editor opens: about the cutoff, a knob's rows of
    // routes above or below it.
    const Rect around{cutoff->rect.x - 120, cutoff->rect.y - 120, cutoff->rect.w + 240, cutoff->rect.h + 240};

    const std::string folder = testsupport::FreshScratchFolder("orvella-modulation-drag");
    const std::string onTab = folder + "/on-tab.png", dropped = folder + "/dropped.png";
    const std::string listed = folder + "/listed.png", stateFile = folder + "/after.state";
    const std::string resting = folder + "/resting.png";
    // (Actions: the page's tab, its first click, the press, three moves, the
    // release, a rest over the cutoff, the Modulation page's tab, a move away.)
    const std::string options = Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationTab))->rect) +
                                " --drag 5,630,5,630" + " --press " + Point(sx, sy) + MoveTo(sx, sy, sx + 24, sy, 0.3) +
                                MoveTo(sx + 24, sy, tx, ty, 0.8) + " --capture " + ShellQuote(onTab) + " --probe " +
                                Point(tx, ty) + MoveTo(tx, ty, cx, cy, 0.4) + " --lift" + " --probe " + Point(cx, cy) +
                                MoveTo(cx, cy, cx + 1, cy, 0.6) + " --capture " + ShellQuote(dropped) +
                                Click(Gui().ByTitle("Main Tab " + std::to_string(kModulationTab))->rect) +
                                MoveTo(sx - 200, sy - 300, sx - 200, sy - 300, 0.3) + " --capture " +
                                ShellQuote(listed) + MoveTo(sx - 200, sy - 300, sx, sy, 0.6) + " --capture " +
                                ShellQuote(resting) + " --state-out-raw " + ShellQuote(stateFile);
    JuceQuilvaneLib::PresetData state;
    const auto took = [&](const Run& r) {
        return ReadState(r, stateFile, state) && Value(state, kLfo1ToCutoff) >= 0.0f &&
               Value(state, kLfo1ToCutoff) != 0.5f;
    };
    const Run r = EditorTaking("orvella-modulation-drag", options, took);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(took(r)) << "no route from LFO 1 to the cutoff";
    EXPECT_FLOAT_EQ(state.values.at(kLfo1ToCutoff), 0.625f);
    EXPECT_FLOAT_EQ(state.values.at(kLfo2ToCutoff), 0.5f) << "another source's route changed";

    // The drop from the tab on is one step of the edit history.
    const int before = UndoSteps(r, 0), after = UndoSteps(r, 1);
    ASSERT_GE(before, 0);
    EXPECT_EQ(after, before + 1);

    // Resting on the tab showed the Layer A page (its tab lit), with no
    // route knob about the cutoff yet; resting on the cutoff after the drop
    // shows one in LFO 1's colour.
    const Png shownOnTab = ReadPng(onTab), shownDropped = ReadPng(dropped), shownListed = ReadPng(listed);
    ASSERT_GT(shownOnTab.width, 0);
    ASSERT_GT(shownDropped.width, 0);
    ASSERT_GT(shownListed.width, 0);
    EXPECT_TRUE(Near(shownOnTab.At(tab->rect.x + 4, tab->rect.CentreY()), kTabOn, 12))
        << "the Layer A page did not open";
    EXPECT_EQ(CountNear(shownOnTab, around, kLfo1Colour), 0);
    // What travels with the pointer over the tab is LFO 1's name in its
    // colour, not a black box (a snapshot of the button missed what the
    // OpenGL pass draws, and its window showed black).
    const Rect underPointer{tx - 40, ty - 8, 80, 16};
    EXPECT_GT(CountNear(shownOnTab, underPointer, kLfo1Colour), 80 * 16 / 2) << "the dragged source is not shown";
    EXPECT_LT(CountNear(shownOnTab, underPointer, 0x000000u), 80 * 16 / 20) << "a black box travels with the drag";
    EXPECT_GT(CountNear(shownDropped, around, kLfo1Colour), 20) << "no route knob in LFO 1's colour over the cutoff";
    // The route's editor opens under the cutoff's value text, which stays readable.
    const InstalledGui::Element* value = Gui().ByTitle(cutoff->title + " Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(CountNear(shownDropped, value->rect, 0xE88723u), 0) << "the route's editor covers the cutoff's value";
    EXPECT_GT(CountNear(shownDropped, value->rect, 0xE4E7EBu), 4) << "the cutoff's value is not drawn";

    // LFO 1's routes list the new row: its name and amount bar fill the
    // panel's first row, which was empty before.
    const Rect firstRow{routes->rect.x, routes->rect.y, routes->rect.w, 20};
    const uint32_t modulation = 0xE88723u;
    EXPECT_GT(CountNear(shownListed, firstRow, modulation), 30) << "LFO 1's routes list no row";

    // Resting on LFO 1's button lists its one route in a box as tall as one
    // row (its 18 pixels and a margin above and below), not eight rows: the
    // box's own dark ground runs down its left margin, under the button.
    const Png shownResting = ReadPng(resting);
    ASSERT_GT(shownResting.width, 0);
    const int column = source->rect.x + 2;
    int boxRows = 0;
    for (int y = source->rect.y + source->rect.h;
         y < shownResting.height && Near(shownResting.At(column, y), 0x1E2227u, 6); ++y)
        ++boxRows;
    EXPECT_GE(boxRows, 18) << "no destination box under the source";
    EXPECT_LE(boxRows, 24) << "the box is taller than its one route";
}
} // namespace modulationdrag
