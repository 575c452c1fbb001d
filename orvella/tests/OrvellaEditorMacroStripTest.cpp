// The macros' strip in the header, in view on every page: each macro shows the
// text of its name parameter, its knob and its value text. A drag on a macro's
// knob is one host edit gesture of that macro and one step of the edit
// history, its value text moves, and the control of the engine macro its first
// default row drives over the whole range shows the macro's value. The strip's
// add-destination button starts the assignment: the next control clicked
// becomes a destination of the edited macro, as one step of the edit history,
// follows the macro from then on and is kept in the host's state. A click on a
// macro's name makes it the edited macro and opens the macro panel with its
// rows; rows selected there (Shift-click for a range) go with the Delete key,
// and a row's chooser picks its destination from the popup's "Main" submenu; a
// selected row's destination is the target until the rows are shown anew.
// In assign mode the edited macro's destinations are marked apart from the
// other controls; MIDI learn and the assignment of destinations end each other.
// While a part is shown and edited (a state of the preset player that plays
// this instrument in its first part), the panel lists that part's rows, none of
// the main part's, and the strip keeps its macros' names.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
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

constexpr int kGlobalPage = 8;
/** The macro panel's ground, and the card of each of its slots. */
constexpr uint32_t kPanelDark = 0x1E2227u;
constexpr uint32_t kSlotCard = 0x2A2F36u;

/** The destination id each of a macro's 32 rows names in a raw state the host saved
    (-1 for none); empty when a row is not in it. */
std::vector<std::int32_t> RowDestinations(const std::string& stateFile, int macro)
{
    std::ifstream in(stateFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int32_t> rows;
    for (int row = 1; row <= 32; ++row)
    {
        const std::string name = "Macro" + std::to_string(macro) + "_Mapped" + std::to_string(row);
        const std::string key = std::to_string(name.size()) + " " + name + " 4 ";
        const std::size_t at = bytes.find(key);
        std::int32_t destination = -1;
        if (at == std::string::npos || at + key.size() + sizeof(destination) > bytes.size())
            return {};
        std::memcpy(&destination, bytes.data() + at + key.size(), sizeof(destination));
        rows.push_back(destination);
    }
    return rows;
}

/** The editor of a row's curve keeps half a point's side free above and below it. */
constexpr int kCurveHalfPoint = 4;
constexpr int kCurvePointSide = 9;

/** The level (0 at the bottom, 1 at the top) at which the curve drawn in an editor's box
    shows at tenths 2 to 8 of its width, -1 where that column shows no curve colour. */
std::vector<double> CurveLevels(const Png& png, const Rect& box)
{
    std::vector<double> levels;
    for (int k = 2; k <= 8; ++k)
    {
        const int x = box.x + box.w * k / 10;
        double sum = 0.0;
        int count = 0;
        for (int y = box.y; y < box.y + box.h; ++y)
        {
            const uint32_t p = png.At(x, y);
            if (((p >> 16) & 0xFF) > 0x60 && ((p >> 8) & 0xFF) > 0x90 && (p & 0xFF) > 0xB0)
                sum += y, ++count;
        }
        levels.push_back(count == 0 ? -1.0 : 1.0 - (sum / count - box.y - kCurveHalfPoint) / (box.h - kCurvePointSide));
    }
    return levels;
}

/** The curve an editor of that title shows runs straight from level `from` (left) to `to`
    (right); -1 for both: it shows none. */
void ExpectCurveLevels(const Png& png, const std::string& editor, double from, double to)
{
    SCOPED_TRACE(editor);
    const InstalledGui::Element* box = Gui().ByTitle(editor);
    ASSERT_NE(box, nullptr);
    const std::vector<double> levels = CurveLevels(png, box->rect);
    for (int k = 2; k <= 8; ++k)
    {
        const double expected = from < 0.0 ? -1.0 : from + (to - from) * k / 10.0;
        EXPECT_NEAR(levels[std::size_t(k - 2)], expected, 0.12) << "at tenth " << k;
    }
}

/** The option that clicks the element of that title. */
std::string ClickOn(const InstalledGui& gui, const std::string& title)
{
    const InstalledGui::Element* element = gui.ByTitle(title);
    EXPECT_NE(element, nullptr) << title;
    return element != nullptr ? Click(element->rect) : std::string();
}
} // namespace

class OrvellaEditorMacroStrip : public OrvellaEditorPages
{
protected:
    static constexpr const char* kPanelRun = "orvella-macro-panel";

    /** The run that opens the second macro's panel, adds the first synth's volume (which
        the fresh instance's sound follows) to its rows with the add button (the panel steps
        aside meanwhile: "assigning"), closes the panel and saves the host's state. */
    static Run TimbrePanelRun(std::string& state)
    {
        const InstalledGui::Element* volume = Gui().ByTitle("Synth 1 Volume Fader");
        EXPECT_NE(volume, nullptr);
        std::string rows;
        for (int n = 1; n <= 4; ++n)
            rows += ProbeAt(Gui().ByTitle("Macro Container " + std::to_string(n))->rect);
        state = testsupport::ScratchRoot() + "/orvella-macro-panel-state/timbre.state";
        std::filesystem::create_directories(testsupport::ScratchRoot() + "/orvella-macro-panel-state");
        const std::string options =
            " --wait 0.3" + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" + CaptureHere(kPanelRun, "timbre") + rows +
            ClickOn(Gui(), "Panel Macro Add Destination") + " --wait 0.5" + CaptureHere(kPanelRun, "assigning") +
            Click(volume->rect) + " --wait 0.5" + rows + ClickOn(Gui(), "Macro Panel Close") + " --wait 0.3" +
            CaptureHere(kPanelRun, "closed") + " --state-out-raw " + ShellQuote(state);
        return EditorTaking(kPanelRun, options, [&](const Run& taken) {
            const std::vector<HostFields> probes = HostRecords(taken.run.result.out, "probe");
            return probes.size() == 8 && probes[0].at("name") == "Macro Container 1";
        });
    }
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
        before += ProbeAt(name->rect) + ProbeAt(value->rect);
        // From the knob's middle up (a fresh macro stands at 0).
        const Rect& k = knob->rect;
        after += " --drag " + std::to_string(k.CentreX()) + "," + std::to_string(k.CentreY()) + "," +
                 std::to_string(k.CentreX()) + "," + std::to_string(std::max(0, k.CentreY() - 60)) + " --wait 0.3" +
                 ProbeAt(value->rect);
        values.push_back(value);
        // The engine macro's value text on the Global page, read after the drags.
        const InstalledGui::Element* engineKnob = Gui().ByParamUnder(macro.engineMacro, "Global Page");
        ASSERT_NE(engineKnob, nullptr) << macro.engineMacro;
        const InstalledGui::Element* engineValue = Gui().ByTitle(engineKnob->title + " Value");
        ASSERT_NE(engineValue, nullptr) << macro.engineMacro;
        engine += ProbeAt(engineValue->rect);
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
        EXPECT_EQ(shownAfter.at("text"), params[label].at("text") + " " + params[label].at("unit"));
        EXPECT_EQ(params[label].at("unit"), "%");
        const HostFields& engineShown = probes[3 * kStripMacros.size() + i];
        EXPECT_EQ(engineShown.at("name"), engineValues[i]->title);
        EXPECT_EQ(engineShown.at("text"), params[label].at("text") + " %") << macro.engineMacro;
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
    // The history records nothing for 3 s after the load's state cleared it:
    // the run's wait (one value, made before each probe and capture) is that
    // long, so that the mapping, made after the first probe, is not within
    // them however fast the editor opens.
    const std::string wait = " --wait 3";
    const std::string options = wait + ProbeAt(volumeValue->rect) + Click(add->rect) + wait + Click(volume->rect) +
                                wait + ProbeAt(volumeValue->rect) + Click(add->rect) + wait + ProbeAt(add->rect) +
                                Click(add->rect) + wait + " --drag " + std::to_string(k.CentreX()) + "," +
                                std::to_string(k.CentreY()) + "," + std::to_string(k.CentreX()) + "," +
                                std::to_string(std::max(0, k.CentreY() - 60)) + wait + ProbeAt(volumeValue->rect) +
                                " --state-out-raw " + ShellQuote(state);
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
    const std::vector<std::int32_t> destinations = RowDestinations(state, 1);
    ASSERT_EQ(destinations.size(), 32u);
    std::vector<int> rows;
    for (int row = 1; row <= 32; ++row)
        if (std::to_string(destinations[std::size_t(row - 1)]) == volumeId)
            rows.push_back(row);
    EXPECT_EQ(rows, std::vector<int>{4});
}

TEST_F(OrvellaEditorMacroStrip, AClickOnAMacrosNameOpensItsRowsAndMakesItTheMacroTheAddButtonFills)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* volume = Gui().ByTitle("Synth 1 Volume Fader");
    const InstalledGui::Element* panel = Gui().ByTitle("Macro Content Panel");
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tag, "macro-content-panel");
    ASSERT_NE(Gui().ByTitle("Macro 2 Selector"), nullptr);
    EXPECT_EQ(Gui().ByTitle("Macro 2 Selector")->tag, "param-selector");
    // The destination to click lies under the open panel: the panel steps aside while the
    // assignment runs.
    ASSERT_GE(volume->rect.x, panel->rect.x);
    ASSERT_LE(volume->rect.x + volume->rect.w, panel->rect.x + panel->rect.w);
    ASSERT_GE(volume->rect.y, panel->rect.y);
    ASSERT_LE(volume->rect.y + volume->rect.h, panel->rect.y + panel->rect.h);
    const std::string run = kPanelRun;
    std::string state;
    std::map<std::string, std::string> names;
    const Run r = TimbrePanelRun(state);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        names[fields["id"]] = fields["name"];
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 8u) << r.run.result.out;

    // The panel shows the second macro's three default rows under their destinations' names,
    // and no fourth; after the assignment the fourth row is the clicked control.
    const std::vector<std::int32_t> timbre = RowDestinations(state, 2);
    ASSERT_EQ(timbre.size(), 32u);
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE("row " + std::to_string(n));
        for (const HostFields* shown : {&probes[std::size_t(n - 1)], &probes[std::size_t(n + 3)]})
        {
            EXPECT_EQ(shown->at("name"), "Macro Container " + std::to_string(n));
            EXPECT_EQ(shown->at("text"), names[std::to_string(timbre[std::size_t(n - 1)])]);
        }
    }
    EXPECT_NE(probes[3].at("name"), "Macro Container 4");
    EXPECT_EQ(probes[7].at("name"), "Macro Container 4");
    EXPECT_EQ(probes[7].at("text"), names[std::to_string(timbre[3])]);
    const std::string volumeName = names[std::to_string(timbre[3])];
    EXPECT_NE(volumeName.find("Volume"), std::string::npos) << volumeName;

    // The state: the clicked control is the second macro's fourth row, no row of the first.
    for (const std::int32_t destination : RowDestinations(state, 1))
        EXPECT_NE(destination, timbre[3]);

    // Open, the panel covers its place with its own dark ground (between its two columns of
    // slots); while the assignment runs and once closed, the page shows there (the fader
    // that was clicked); after the assignment the panel showed again with the new row.
    const Png open = Captured(run, "timbre"), assigning = Captured(run, "assigning"), closed = Captured(run, "closed");
    const Rect& left = Gui().ByTitle("Macro Slot 8 Back Frame")->rect;
    const int x = left.x + left.w + 4, y = left.CentreY();
    EXPECT_TRUE(Near(open.At(x, y), kPanelDark, 6)) << std::hex << open.At(x, y);
    EXPECT_FALSE(Near(assigning.At(x, y), kPanelDark, 6)) << std::hex << assigning.At(x, y);
    EXPECT_FALSE(Near(closed.At(x, y), kPanelDark, 6)) << std::hex << closed.At(x, y);
    const Rect& fader = volume->rect;
    for (const Png* shown : {&assigning, &closed})
        EXPECT_NE(open.At(fader.CentreX(), fader.CentreY()), shown->At(fader.CentreX(), fader.CentreY()));
}

TEST_F(OrvellaEditorMacroStrip, TheOpenPanelCoversThePageAreaOfEveryPageWholeAndItsRowsShowTheirRangesWithValueTexts)
{
    SKIP_WITHOUT_X_SERVER();
    const std::vector<std::string> sections = {"Mix Sample 1 Section", "Mix Sample 2 Section", "Mix Synth 1 Section",
                                               "Mix Synth 2 Section",  "Mix Layer A Section",  "Mix Layer B Section",
                                               "Mix Master Section"};
    for (const std::string& section : sections)
        ASSERT_NE(Gui().ByTitle(section), nullptr) << section;
    int pages = 0;
    while (Gui().ByTitle("Main Tab " + std::to_string(pages + 1)) != nullptr)
        ++pages;
    ASSERT_GT(pages, int(kPages.size()) - 1);
    const InstalledGui::Element* panel = Gui().ByTitle("Macro Content Panel");
    ASSERT_NE(panel, nullptr);
    // Page by page: the panel opened, then closed; the pointer rests on the product's name
    // for each picture (no tooltip shows).
    const InstalledGui::Element* product = Gui().ByTitle("ProductName");
    ASSERT_NE(product, nullptr);
    const std::string rest = " --move " + std::to_string(product->rect.CentreX()) + "," +
                             std::to_string(product->rect.CentreY()) + "," + std::to_string(product->rect.CentreX()) +
                             "," + std::to_string(product->rect.CentreY());
    const std::string run = "orvella-macro-panel-place";
    std::string options = " --wait 0.3";
    for (int page = 0; page < pages; ++page)
    {
        const std::string n = std::to_string(page + 1);
        options += Click(Gui().ByTitle("Main Tab " + n)->rect) + " --drag 5,630,5,630 --wait 1" +
                   ClickOn(Gui(), "Macro 2 Name") + rest + " --wait 1" + CaptureHere(run, "open-" + n) +
                   ClickOn(Gui(), "Macro Panel Close") + rest + " --wait 0.5" + CaptureHere(run, "closed-" + n);
    }
    const Run r = Editor(run, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png open = Captured(run, "open-1"), closed = Captured(run, "closed-1");
    ASSERT_GT(open.width, 0);
    ASSERT_EQ(open.width, closed.width);

    // On every page the open panel is the same picture over the whole page area: no part
    // of a section shows beside it or through it. Closed, the page shows there; the header
    // with the macros' strip stays as it is.
    const Rect& area = panel->rect;
    for (int page = 0; page < pages; ++page)
    {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const std::string n = std::to_string(page + 1);
        const Png openHere = Captured(run, "open-" + n), closedHere = Captured(run, "closed-" + n);
        ASSERT_EQ(openHere.width, open.width);
        ASSERT_EQ(closedHere.width, open.width);
        long unlike = 0, shown = 0, header = 0;
        for (int y = area.y; y < area.y + area.h; ++y)
            for (int x = area.x; x < area.x + area.w; ++x)
            {
                unlike += openHere.At(x, y) != open.At(x, y) ? 1 : 0;
                shown += openHere.At(x, y) != closedHere.At(x, y) ? 1 : 0;
            }
        for (int y = 0; y < area.y; y += 2)
            for (int x = 0; x < open.width; x += 2)
                header += openHere.At(x, y) != closedHere.At(x, y) ? 1 : 0;
        const long pixels = long(area.w) * area.h;
        EXPECT_LT(unlike, pixels / 1000) << unlike << " pixels of the open panel differ from the Mix page's";
        EXPECT_GT(shown, pixels / 20) << "closed, the page does not show";
        EXPECT_LT(header, long(open.width) * area.y / 4 / 200) << header << " header pixels differ";
    }

    // The Mix page's sections are hidden whole, the faders down to their value texts at
    // the page's bottom.
    const auto hidden = [&](const Rect& q) {
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{q.CentreX(), q.CentreY()},
                                                                   {q.x + 2, q.y + 2},
                                                                   {q.x + q.w - 3, q.y + 2},
                                                                   {q.x + 2, q.y + q.h - 3},
                                                                   {q.x + q.w - 3, q.y + q.h - 3}})
            if (open.At(x, y) != closed.At(x, y))
                return true;
        return false;
    };
    for (const std::string& section : sections)
    {
        int under = 0, left = 0;
        for (const InstalledGui::Element* control : Gui().Below(section))
            if (control->tag == "softknob" || control->tag == "fader" || control->tag == "paramtext")
                ++(hidden(control->rect) ? under : left);
        EXPECT_GT(under, 0) << section;
        EXPECT_EQ(left, 0) << section << ": " << under << " hidden, " << left << " shown";
    }

    // The second macro's first row: its range knobs show their whole ring, lit up to their
    // values, and each its value text; the first slot without destination only its number.
    for (const char* role : {"Min", "Max"})
    {
        SCOPED_TRACE(role);
        const Rect& knob = Gui().ByTitle("Macro " + std::string(role) + " 1 Knob")->rect;
        const int radius = knob.w * 2 / 5;
        for (const double angle : {-2.0, -1.0, 0.0, 1.0, 2.0})
        {
            const int x = knob.CentreX() + int(std::lround(radius * std::sin(angle)));
            const int y = knob.CentreY() - int(std::lround(radius * std::cos(angle)));
            EXPECT_FALSE(Near(open.At(x, y), kSlotCard, 4)) << angle << " " << std::hex << open.At(x, y);
        }
        const Rect& value = Gui().ByTitle("Macro " + std::string(role) + " 1 Knob Value")->rect;
        int lit = 0;
        for (int y = value.y; y < value.y + value.h; ++y)
            for (int x = value.x; x < value.x + value.w; ++x)
                lit += (open.At(x, y) & 0xFF) > 0x90 ? 1 : 0;
        EXPECT_GE(lit, 4) << "no value text";
    }
    const Rect& empty = Gui().ByTitle("Macro Slot 4 Back Frame")->rect;
    EXPECT_TRUE(Near(open.At(empty.x + empty.w - 8, empty.CentreY()), kSlotCard, 4))
        << std::hex << open.At(empty.x + empty.w - 8, empty.CentreY());

    // The first row's curve, a default row's straight one, rises from the editor's lower
    // left to its upper right; the empty slot shows no curve.
    ExpectCurveLevels(open, "Macro Envelope 1 Editor", 0.0, 1.0);
    ExpectCurveLevels(open, "Macro Envelope 4 Editor", -1.0, -1.0);
}

TEST_F(OrvellaEditorMacroStrip, ARowsCurveDrawnInThePanelIsItsMacrosOwnAndShowsAgainWithIt)
{
    SKIP_WITHOUT_X_SERVER();
    // The second macro's first row: its curve's end point dragged to the bottom.
    const Rect& curve = Gui().ByTitle("Macro Envelope 1 Editor")->rect;
    const int endX = curve.x + curve.w - 2;
    const std::string run = "orvella-macro-panel-curve";
    const std::string options = " --wait 0.3" + ClickOn(Gui(), "Macro 2 Name") + " --wait 1 --drag " +
                                std::to_string(endX) + "," + std::to_string(curve.y + kCurveHalfPoint) + "," +
                                std::to_string(endX) + "," + std::to_string(curve.y + curve.h + 20) + " --wait 0.5" +
                                CaptureHere(run, "bent") + ClickOn(Gui(), "Macro 1 Name") + " --wait 1" +
                                CaptureHere(run, "first") + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" +
                                CaptureHere(run, "again");
    const Run r = Editor(run, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // Bent, the curve lies flat along the bottom, from (0, 0) to (1, 0); the first macro's
    // row keeps its own straight curve; the second macro's shows bent again.
    ExpectCurveLevels(Captured(run, "bent"), "Macro Envelope 1 Editor", 0.0, 0.0);
    ExpectCurveLevels(Captured(run, "first"), "Macro Envelope 1 Editor", 0.0, 1.0);
    ExpectCurveLevels(Captured(run, "again"), "Macro Envelope 1 Editor", 0.0, 0.0);
}

TEST_F(OrvellaEditorMacroStrip, ARowsCurveBentInOneUndoStepMovesItsDestinationAtOnceAndShowsWhereTheMacroSits)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* knob = Gui().ByTitle("Macro 1 Knob");
    const InstalledGui::Element* close = Gui().ByTitle("Macro Panel Close");
    const InstalledGui::Element* colourKnob = Gui().ByParamUnder("Colour", "Global Page");
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(colourKnob, nullptr);
    const InstalledGui::Element* colourValue = Gui().ByTitle(colourKnob->title + " Value");
    ASSERT_NE(colourValue, nullptr);
    const Rect& curve = Gui().ByTitle("Macro Envelope 1 Editor")->rect;
    const InstalledGui::Element* view = Gui().ByTitle("Macro Envelope 1 Macro View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tag, "softbar");
    const int endX = curve.x + curve.w - 2;
    const Rect& k = knob->rect;
    const std::string row = ProbeAt(Gui().ByTitle("Macro Container 1")->rect);
    const std::string global =
        Click(Gui().ByTitle("Main Tab " + std::to_string(kGlobalPage + 1))->rect) + " --drag 5,630,5,630 --wait 0.3";
    const std::string run = "orvella-macro-panel-bend";
    // "Brightness" up, its panel opened, its first row's curve end dragged to the bottom (the
    // row drives "Colour" from 0 to 1), the destination read on the Global page, the drag
    // undone, the destination read again and the panel opened again; then "Timbre"'s rows.
    const std::string options =
        " --wait 0.3 --drag " + std::to_string(k.CentreX()) + "," + std::to_string(k.CentreY()) + "," +
        std::to_string(k.CentreX()) + "," + std::to_string(std::max(0, k.CentreY() - 60)) + " --wait 0.3" + global +
        ProbeAt(colourValue->rect) + ClickOn(Gui(), "Macro 1 Name") + " --wait 1" + CaptureHere(run, "straight") + row +
        " --drag " + std::to_string(endX) + "," + std::to_string(curve.y + kCurveHalfPoint) + "," +
        std::to_string(endX) + "," + std::to_string(curve.y + curve.h + 20) + " --wait 0.5" + row +
        CaptureHere(run, "bent") + Click(close->rect) + " --wait 0.5" + ProbeAt(colourValue->rect) +
        " --undo --wait 0.5" + ProbeAt(colourValue->rect) + ClickOn(Gui(), "Macro 1 Name") + " --wait 1" +
        CaptureHere(run, "undone") + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" + CaptureHere(run, "timbre");
    std::map<std::string, std::string> ids;
    const Run r = EditorTaking(run, options, [&](const Run& taken) {
        for (HostFields& fields : HostRecords(taken.run.result.out, "param"))
            ids[fields["name"]] = fields["id"];
        return Edited(taken.run.result.out).count(ids["Macro 1"]) == 1 &&
               HostRecords(taken.run.result.out, "probe").size() == 5;
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    std::map<std::string, HostFields> params;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        params[fields["name"]] = fields;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 5u) << r.run.result.out;
    for (const HostFields& read : probes)
        ASSERT_EQ(read.at("found"), "1") << r.run.result.out;
    const double macro = std::stod(params["Macro 1"].at("value"));
    ASSERT_GT(macro, 0.2) << r.run.result.out;
    ASSERT_LT(macro, 0.4) << r.run.result.out;

    // Over the straight curve "Colour" shows the macro's value; the bent curve (flat at 0)
    // takes it to its bottom at once, with no move of the macro; the undo brings it back.
    const std::string moved = probes[0].at("text");
    EXPECT_EQ(moved, params["Macro 1"].at("text") + " %");
    EXPECT_NE(probes[3].at("text"), moved);
    EXPECT_EQ(probes[4].at("text"), moved);
    // The drag is one step of the history, the undo takes it back.
    EXPECT_EQ(std::stoi(probes[2].at("undo")), std::stoi(probes[1].at("undo")) + 1) << r.run.result.out;
    EXPECT_EQ(std::stoi(probes[4].at("applied")), std::stoi(probes[3].at("applied")) - 1) << r.run.result.out;
    // The host heard one gesture, the macro's knob: the curve's drag adds none of its own to
    // another parameter (the curve's are the plug-in's own, not the host's).
    int begins = 0, ends = 0;
    for (const HostFields& gesture : HostRecords(r.run.result.out, "gesture"))
    {
        begins += gesture.at("kind") == "begin";
        ends += gesture.at("kind") == "end";
        if (gesture.at("kind") != "perform")
        {
            EXPECT_EQ(gesture.at("param"), ids["Macro 1"]) << r.run.result.out;
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    ExpectCurveLevels(Captured(run, "straight"), "Macro Envelope 1 Editor", 0.0, 1.0);
    ExpectCurveLevels(Captured(run, "bent"), "Macro Envelope 1 Editor", 0.0, 0.0);
    ExpectCurveLevels(Captured(run, "undone"), "Macro Envelope 1 Editor", 0.0, 1.0);
    // Under the curve, near its top in its left half (which the curve reaches only at its right
    // end), the macro's place: the shade from the left edge to the macro's position, the card's
    // plain colour after it; "Timbre" stands at 0 and shows none.
    const int y = curve.y + kCurveHalfPoint + 2;
    for (const char* stem : {"straight", "bent", "undone", "timbre"})
    {
        SCOPED_TRACE(stem);
        const Png png = Captured(run, stem);
        ASSERT_GT(png.width, 0);
        const bool timbre = std::string(stem) == "timbre";
        for (int twentieth = 1; twentieth <= 9; ++twentieth)
        {
            const double at = twentieth / 20.0;
            if (std::fabs(at - macro) < 0.05)
                continue;
            const uint32_t p = png.At(curve.x + static_cast<int>(curve.w * at), y);
            const bool shaded = !timbre && at < macro;
            EXPECT_EQ(Near(p, kSlotCard, 4), !shaded) << "at " << at << " " << std::hex << p;
            if (shaded)
            {
                EXPECT_TRUE(Near(p, 0x3A4858u, 8)) << "at " << at << " " << std::hex << p;
            }
        }
    }
}

TEST_F(OrvellaEditorMacroStrip, ThePanelsCloseButtonIsUnlitAtEveryOpeningAndClosesItEachTime)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* close = Gui().ByTitle("Macro Panel Close");
    ASSERT_NE(close, nullptr);
    const std::string run = "orvella-macro-panel-close";
    constexpr int kOpenings = 4;
    std::string options = " --wait 0.3";
    for (int k = 1; k <= kOpenings; ++k)
        options += ClickOn(Gui(), "Macro " + std::to_string(1 + k % 2) + " Name") + " --wait 0.7" +
                   CaptureHere(run, "open-" + std::to_string(k)) + Click(close->rect) + " --wait 0.5" +
                   CaptureHere(run, "closed-" + std::to_string(k));
    const Run r = Editor(run, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // The button's ground beside its text: the unlit colour at each opening; the panel's
    // ground between its two columns of slots while open, the page there once closed.
    constexpr uint32_t kUnlit = 0x353B43u, kLit = 0x5C7FA3u;
    const Rect& left = Gui().ByTitle("Macro Slot 8 Back Frame")->rect;
    const int gapX = left.x + left.w + 4, gapY = left.CentreY();
    for (int k = 1; k <= kOpenings; ++k)
    {
        SCOPED_TRACE("opening " + std::to_string(k));
        const Png open = Captured(run, "open-" + std::to_string(k)),
                  closed = Captured(run, "closed-" + std::to_string(k));
        ASSERT_GT(open.width, 0);
        const uint32_t ground = open.At(close->rect.x + 3, close->rect.y + 3);
        EXPECT_TRUE(Near(ground, kUnlit, 6)) << std::hex << ground;
        EXPECT_FALSE(Near(ground, kLit, 24)) << std::hex << ground;
        EXPECT_TRUE(Near(open.At(gapX, gapY), kPanelDark, 6)) << std::hex << open.At(gapX, gapY);
        EXPECT_FALSE(Near(closed.At(gapX, gapY), kPanelDark, 6)) << std::hex << closed.At(gapX, gapY);
    }
}

TEST_F(OrvellaEditorMacroStrip, ShiftClickedRowsOfThePanelGoWithTheDeleteKeyEachAsOneUndoStep)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string state = testsupport::FreshScratchFolder("orvella-macro-delete-state") + "/time.state";
    const auto row = [&](int n) { return Gui().ByTitle("Macro Container " + std::to_string(n)); };
    ASSERT_NE(row(5), nullptr);
    std::string probes;
    for (int n = 1; n <= 5; ++n)
        probes += ProbeAt(row(n)->rect);
    // "Time" has four default rows; the add button makes a fifth.
    const std::string options =
        " --wait 0.3" + ClickOn(Gui(), "Macro 3 Name") + " --wait 0.5" + ClickOn(Gui(), "Panel Macro Add Destination") +
        " --wait 0.3" + ClickOn(Gui(), "Synth 1 Volume Fader") + " --wait 0.5" + probes + Click(row(2)->rect) +
        " --wait 0.3 --key-down Shift_L" + Click(row(5)->rect) +
        " --key-up Shift_L --wait 0.3 --key Delete --wait 0.5" + probes + " --state-out-raw " + ShellQuote(state);
    const Run r = EditorTaking("orvella-macro-delete", options, [&](const Run& taken) {
        const std::vector<HostFields> read = HostRecords(taken.run.result.out, "probe");
        return read.size() == 10 && read[4].at("name") == "Macro Container 5";
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 10u) << r.run.result.out;
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(read[std::size_t(n - 1)].at("name"), "Macro Container " + std::to_string(n)) << r.run.result.out;
    // After: the first row stays, rows 2 to 5 went, each one step of the history.
    EXPECT_EQ(read[5].at("name"), "Macro Container 1");
    EXPECT_EQ(read[5].at("text"), read[0].at("text"));
    for (int n = 2; n <= 5; ++n)
        EXPECT_NE(read[std::size_t(n + 4)].at("name"), "Macro Container " + std::to_string(n)) << n;
    EXPECT_EQ(std::stoi(read[5].at("undo")), std::stoi(read[4].at("undo")) + 4) << r.run.result.out;
    const std::vector<std::int32_t> time = RowDestinations(state, 3);
    ASSERT_EQ(time.size(), 32u);
    EXPECT_NE(time[0], -1);
    for (int n = 2; n <= 32; ++n)
        EXPECT_EQ(time[std::size_t(n - 1)], -1) << n;
}
TEST_F(OrvellaEditorMacroStrip, ARowsChooserPicksItsDestinationUnderMainAsOneUndoStep)
{
    SKIP_WITHOUT_X_SERVER();
    const auto element = [&](const std::string& title) {
        const InstalledGui::Element* found = Gui().ByTitle(title);
        EXPECT_NE(found, nullptr) << title;
        return found;
    };
    for (int n = 1; n <= 4; ++n)
        ASSERT_NE(element("Macro 2 Destination " + std::to_string(n)), nullptr);
    ASSERT_EQ(element("Macro 2 Destination 2")->tag, "param-selector");
    std::string rows;
    for (int n = 1; n <= 3; ++n)
        rows += ProbeAt(element("Macro Container " + std::to_string(n))->rect);
    const std::string run = "orvella-macro-chooser";
    const std::string state = testsupport::FreshScratchFolder("orvella-macro-chooser-state") + "/timbre.state";
    // The second row's chooser; in its popup the "Main" submenu, its eleventh destination, which
    // no macro drives yet (one another macro drives it gives up as a step of its own).
    std::string keys = " --key Down --key Right --wait 0.4";
    for (int k = 0; k < 10; ++k)
        keys += " --key Down";
    const std::string options = " --wait 0.3" + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" + rows +
                                CaptureHere(run, "rows") + ClickOn(Gui(), "Macro 2 Destination 2") + " --wait 0.7" +
                                keys + " --wait 0.3 --key Return --wait 0.5" + rows + " --state-out-raw " +
                                ShellQuote(state);
    const Run r = EditorTaking(run, options, [&](const Run& taken) {
        const std::vector<HostFields> read = HostRecords(taken.run.result.out, "probe");
        return read.size() == 6 && read[0].at("name") == "Macro Container 1";
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    std::map<std::string, std::string> names;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        names[fields["id"]] = fields["name"];
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 6u) << r.run.result.out;
    const std::vector<std::int32_t> timbre = RowDestinations(state, 2);
    ASSERT_EQ(timbre.size(), 32u);

    // The chosen destination names the row, in the state too; the other rows stay; one step.
    EXPECT_EQ(read[4].at("name"), "Macro Container 2");
    EXPECT_EQ(read[4].at("text"), "Layer A Filter Envelope Amount");
    EXPECT_NE(read[1].at("text"), read[4].at("text"));
    EXPECT_EQ(names[std::to_string(timbre[1])], "Layer A Filter Envelope Amount");
    for (const std::size_t row : {0u, 2u})
        EXPECT_EQ(read[row].at("text"), read[row + 3].at("text")) << row;
    EXPECT_EQ(std::stoi(read[4].at("undo")), std::stoi(read[1].at("undo")) + 1) << r.run.result.out;

    // Each shown row has its chooser beside its name; the first row without destination has none.
    constexpr uint32_t kChooser = 0x353B43u;
    const Png rowsShown = Captured(run, "rows");
    for (int n = 1; n <= 4; ++n)
    {
        const Rect& place = element("Macro 2 Destination " + std::to_string(n))->rect;
        const uint32_t ground = rowsShown.At(place.x + 3, place.CentreY());
        EXPECT_EQ(Near(ground, kChooser, 6), n <= 3) << n << " " << std::hex << ground;
        if (n == 4)
        {
            EXPECT_TRUE(Near(ground, kSlotCard, 6)) << std::hex << ground;
        }
    }
}

TEST_F(OrvellaEditorMacroStrip, ASelectedRowIsTheTargetUntilTheRowsAreShownAgainForTheirMacro)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* first = Gui().ByTitle("Macro Container 1");
    ASSERT_NE(first, nullptr);
    const std::string run = "orvella-macro-row-target";
    // The second row's chooser, its popup's "Main" submenu, its ninth destination.
    std::string pick = ClickOn(Gui(), "Macro 2 Destination 2") + " --wait 0.7 --key Down --key Right --wait 0.4";
    for (int k = 0; k < 8; ++k)
        pick += " --key Down";
    pick += " --wait 0.3 --key Return --wait 0.5";
    // The first row selected (its destination the target), then the rows shown twice anew.
    const std::string options = " --wait 0.3" + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" + Click(first->rect) +
                                " --wait 0.3" + CaptureHere(run, "selected") + pick + CaptureHere(run, "shown") + pick +
                                CaptureHere(run, "again") + ProbeAt(Gui().ByTitle("Macro Container 2")->rect);
    const auto picked = [](const Run& taken) {
        const std::vector<HostFields> read = HostRecords(taken.run.result.out, "probe");
        return read.size() == 1 && read[0].at("text") == "Layer A Filter Cutoff";
    };
    const Run r = EditorTaking(run, options, picked);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(picked(r)) << r.run.result.out;
    constexpr uint32_t kRowOn = 0x5C7FA3u;
    constexpr uint32_t kRowOff = 0x202428u;
    // Right of the row's name, on the button's ground.
    const int x = first->rect.x + first->rect.w - 4;
    const int y = first->rect.CentreY();
    // Shown anew, the rows' macro is the target: the row selected before still shows it,
    // the next showing has no row of a target.
    for (const auto& [stem, on] :
         std::vector<std::pair<std::string, bool>>{{"selected", true}, {"shown", true}, {"again", false}})
    {
        const uint32_t ground = Captured(run, stem).At(x, y);
        EXPECT_TRUE(Near(ground, on ? kRowOn : kRowOff, 6)) << stem << " " << std::hex << ground;
    }
}

TEST_F(OrvellaEditorMacroStrip, ARowsAssignMakesTheNextControlClickedTheRowAfterTheLastMappedOne)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* volume = Gui().ByTitle("Synth 1 Volume Fader");
    ASSERT_NE(volume, nullptr);
    std::string rows;
    for (int n = 1; n <= 4; ++n)
        rows += ProbeAt(Gui().ByTitle("Macro Container " + std::to_string(n))->rect);
    const std::string run = "orvella-macro-row-assign";
    const std::string state = testsupport::FreshScratchFolder("orvella-macro-row-assign-state") + "/timbre.state";
    // The first row's chooser; in its popup "Assign", after "Main" and "-".
    const std::string options = " --wait 0.3" + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" + rows +
                                ClickOn(Gui(), "Macro 2 Destination 1") +
                                " --wait 0.7 --key Down --key Down --key Down --wait 0.3 --key Return --wait 0.5" +
                                Click(volume->rect) + " --wait 0.5" + rows + " --state-out-raw " + ShellQuote(state);
    const Run r = EditorTaking(run, options, [&](const Run& taken) {
        const std::vector<HostFields> read = HostRecords(taken.run.result.out, "probe");
        return read.size() == 8 && read[0].at("name") == "Macro Container 1";
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    std::map<std::string, std::string> names;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        names[fields["id"]] = fields["name"];
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 8u) << r.run.result.out;
    const std::vector<std::int32_t> timbre = RowDestinations(state, 2);
    ASSERT_EQ(timbre.size(), 32u);
    // The three rows stay; the clicked control is the fourth, one step of the history.
    for (const std::size_t row : {0u, 1u, 2u})
        EXPECT_EQ(read[row].at("text"), read[row + 4].at("text")) << row;
    EXPECT_NE(read[3].at("name"), "Macro Container 4");
    EXPECT_EQ(read[7].at("name"), "Macro Container 4");
    EXPECT_EQ(names[std::to_string(timbre[3])], "Synth 1 Volume") << r.run.result.out;
    EXPECT_EQ(read[7].at("text"), "Synth 1 Volume");
    EXPECT_EQ(std::stoi(read[7].at("undo")), std::stoi(read[3].at("undo")) + 1) << r.run.result.out;
}

TEST_F(OrvellaEditorMacroStrip, InAssignModeTheEditedMacrosDestinationsAreMarkedApartFromTheOthers)
{
    SKIP_WITHOUT_X_SERVER();
    // On the first filter page of Layer A: the resonance is a default destination of
    // "Timbre", the cutoff is none of its.
    const InstalledGui::Element* resonance = Gui().ByTitle("Layer A Filter Resonance");
    const InstalledGui::Element* cutoff = Gui().ByTitle("Layer A Filter Cutoff");
    const InstalledGui::Element* add = Gui().ByTitle("Panel Macro Add Destination");
    ASSERT_NE(resonance, nullptr);
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(add, nullptr);
    const std::string run = "orvella-macro-marks";
    const std::string options = Reach(*resonance, 2) + " --wait 0.5" + ClickOn(Gui(), "Macro 2 Name") + " --wait 1" +
                                Click(add->rect) + " --wait 0.7" + CaptureHere(run, "assigning") + Click(add->rect) +
                                " --wait 0.7" + CaptureHere(run, "done");
    const Run r = Editor(run, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // The knob's middle under the learn overlay: red for a destination of the edited
    // macro, violet for one it does not drive; without the mode neither.
    const auto tint = [](const Png& png, const Rect& rect) {
        const uint32_t rgb = png.At(rect.CentreX(), rect.CentreY());
        const int red = int(rgb >> 16), blue = int(rgb & 0xFF);
        return red > 2 * blue + 40 ? 'r' : blue > red + 20 ? 'v' : '-';
    };
    const Png assigning = Captured(run, "assigning"), done = Captured(run, "done");
    EXPECT_EQ(tint(assigning, resonance->rect), 'r')
        << std::hex << assigning.At(resonance->rect.CentreX(), resonance->rect.CentreY());
    EXPECT_EQ(tint(assigning, cutoff->rect), 'v')
        << std::hex << assigning.At(cutoff->rect.CentreX(), cutoff->rect.CentreY());
    EXPECT_NE(tint(done, resonance->rect), 'r');
    EXPECT_NE(tint(done, cutoff->rect), 'v');
}

TEST_F(OrvellaEditorMacroStrip, MidiLearnAndTheAssignmentOfDestinationsExcludeEachOther)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* add = Gui().ByTitle("Panel Macro Add Destination");
    const InstalledGui::Element* learn = Gui().ByTitle("Header MIDI Learn");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(learn, nullptr);
    const std::string run = "orvella-macro-learn";
    // Assigning; then learn (the assignment ends); then assigning again (learn ends).
    const std::string options = " --wait 0.3" + Click(add->rect) + " --wait 0.3" + CaptureHere(run, "assigning") +
                                Click(learn->rect) + " --wait 0.3" + CaptureHere(run, "learning") + Click(add->rect) +
                                " --wait 0.3" + CaptureHere(run, "assigning-again");
    const Run r = Editor(run, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // A switch's ground beside its text: the pressed colour while on, the track's while off.
    constexpr uint32_t kOn = 0x5C7FA3u, kOff = 0x202428u;
    const auto on = [](const Png& png, const Rect& rect) {
        const uint32_t ground = png.At(rect.x + 4, rect.CentreY());
        EXPECT_TRUE(Near(ground, kOn, 24) || Near(ground, kOff, 24)) << std::hex << ground;
        return Near(ground, kOn, 24);
    };
    for (const auto& [stem, assigning] :
         std::vector<std::pair<std::string, bool>>{{"assigning", true}, {"learning", false}, {"assigning-again", true}})
    {
        SCOPED_TRACE(stem);
        const Png png = Captured(run, stem);
        EXPECT_EQ(on(png, add->rect), assigning);
        EXPECT_EQ(on(png, learn->rect), !assigning);
    }
}
} // namespace editorpages

namespace editorpages
{
namespace
{
/** The RMS of both channels of a render over [from, to) seconds. */
double MacroRenderLevel(const testsupport::HostWav& wav, double from, double to)
{
    double sum = 0.0;
    std::size_t count = 0;
    const double rate = wav.rate > 0 ? wav.rate : 48000.0;
    for (std::size_t i = static_cast<std::size_t>(from * rate);
         i < static_cast<std::size_t>(to * rate) && i < wav.left.size() && i < wav.right.size(); ++i, ++count)
        sum += double(wav.left[i]) * wav.left[i] + double(wav.right[i]) * wav.right[i];
    return count == 0 ? 0.0 : std::sqrt(sum / (2.0 * static_cast<double>(count)));
}
} // namespace

TEST_F(OrvellaEditorMacroStrip, AnOfflineRenderOfTheSavedStateHearsTheAssignedRowWhenTheMacroMoves)
{
    SKIP_WITHOUT_X_SERVER();
    std::string state;
    const Run r = TimbrePanelRun(state);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    std::map<std::string, std::string> ids;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        ids[fields["name"]] = fields["id"];
    ASSERT_EQ(ids.count("Macro 2"), 1u);
    const std::vector<std::int32_t> timbre = RowDestinations(state, 2);
    ASSERT_EQ(timbre.size(), 32u);
    ASSERT_NE(timbre[3], -1) << "the run did not assign the volume";

    // Offline, as an export: the state is restored right before the first block (or while
    // the render plays), with no turn of the message loop before the macro moves; then the
    // same with a fresh instance.
    const std::string folder = testsupport::FreshScratchFolder("orvella-macro-render");
    const std::string macro = " --param " + ids["Macro 2"] + "=1@0";
    const std::vector<std::pair<std::string, std::string>> renders = {
        {"restored", " --state-in-raw " + ShellQuote(state)},
        {"restored-moved", " --state-in-raw " + ShellQuote(state) + macro},
        {"fresh", ""},
        {"fresh-moved", macro},
        // Restored while it plays, the macro moved a little later.
        {"restored-while-playing",
         " --state-at-raw " + ShellQuote("0.3:" + state) + " --param " + ids["Macro 2"] + "=1@0.5"}};
    std::string arguments = "render " + ShellQuote(kBundle);
    for (std::size_t i = 0; i < renders.size(); ++i)
        arguments += std::string(i == 0 ? "" : " --then") +
                     " --offline --rate 48000 --block 512 --seconds 1.0 --note 0.05:60:100:0.8" + renders[i].second +
                     " --out " + ShellQuote(folder + "/" + renders[i].first + ".wav");
    const orvellatests::ToolRun rendered = orvellatests::RunTool(kVst3Host, arguments, "orvella-macro-render-home");
    ASSERT_EQ(rendered.mStatus, 0) << rendered.mOut.substr(0, 4000);
    std::map<std::string, double> level;
    for (const auto& [name, options] : renders)
    {
        level[name] = MacroRenderLevel(testsupport::ReadHostWav(folder + "/" + name + ".wav"), 0.15, 0.8);
        ASSERT_GT(level[name], 1e-4) << name << " is silent";
    }
    // The restored row takes the volume to its top with the macro: the held note is
    // clearly louder than the macro's default rows alone make it.
    const double restoredGain = level["restored-moved"] / level["restored"];
    const double freshGain = level["fresh-moved"] / level["fresh"];
    EXPECT_GT(restoredGain, 2.0 * freshGain) << "restored " << restoredGain << ", fresh " << freshGain;
    const double later = MacroRenderLevel(testsupport::ReadHostWav(folder + "/restored-while-playing.wav"), 0.6, 0.8) /
                         MacroRenderLevel(testsupport::ReadHostWav(folder + "/restored.wav"), 0.6, 0.8);
    EXPECT_GT(later, 2.0 * freshGain) << "restored while playing " << later << ", fresh " << freshGain;
}
} // namespace editorpages

TEST_F(OrvellaEditorMacroStrip, WhileAPartIsShownThePanelListsThatPartsRowsAndNoneOfTheMainParts)
{
    SKIP_WITHOUT_X_SERVER();
    // The preset player's state with this instrument in its first part: the part is shown and
    // edited. This instrument's parts hold no instrument of their own, so the part shown has no
    // macro rows; the main part keeps the fresh instance's (the second macro's three rows).
    JuceQuilvaneLib::PresetData state;
    state.id.name = "Part Shown";
    state.id.packName = "Tests";
    state.id.instrumentIndex = 60;
    state.id.mode = 0;
    state.id.instrumentPart1 = 101;
    JuceQuilvaneLib::PresetDataId part;
    part.instrumentIndex = 101;
    state.parts = {part};
    const std::string file = testsupport::FreshScratchFolder("orvella-macro-part-state") + "/part.state";
    testsupport::WriteFileBytes(file, WrapperLib::StateStream::ToArchiveText(state));
    constexpr const char* kPartRun = "orvella-macro-part-shown";
    std::string rows;
    for (int n = 1; n <= 3; ++n)
        rows += ProbeAt(Gui().ByTitle("Macro Container " + std::to_string(n))->rect);
    const std::string options = " --state-in-raw " + ShellQuote(file) + " --wait 0.5" + ClickOn(Gui(), "Macro 2 Name") +
                                " --wait 1" + CaptureHere(kPartRun, "part") + rows;
    const Run r = EditorTaking(kPartRun, options,
                               [](const Run& taken) { return HostRecords(taken.run.result.out, "probe").size() == 3; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(probes[std::size_t(n - 1)].at("name"), "Macro Container " + std::to_string(n))
            << "row " << n << " shows " << probes[std::size_t(n - 1)].at("text");
    // The panel is open over the page: the first row's slot shows its empty card.
    const Png png = Captured(kPartRun, "part");
    const InstalledGui::Element* first = Gui().ByTitle("Macro Slot 1 Back Frame");
    ASSERT_NE(first, nullptr);
    const uint32_t card = png.At(first->rect.x + first->rect.w - 8, first->rect.CentreY());
    EXPECT_TRUE(Near(card, kSlotCard, 4)) << std::hex << card;
}
