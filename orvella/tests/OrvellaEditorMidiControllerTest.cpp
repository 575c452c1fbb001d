// The hardware MIDI controller in the editor: the MIDI page's controller list
// shows the described controllers, the one picked there becomes the one the
// Browser page's MIDI row names, and its layout's configuration becomes the
// MIDI page's current one.

#include "OrvellaEditorRuns.h"

#include <algorithm>
#include <iterator>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{
namespace
{
/** A list's entries are 17 pixels high below the list's title, the first 35
    pixels below the list's box. */
constexpr int kControllerFirstEntry = 35, kControllerEntryH = 17;
/** The described controllers, as the list shows them: the models the MIDI
    configurations know first, then the others. */
const std::vector<std::string> kControllers = {
    "Generic MIDI Controller", "Talvex mk3", "Talvex mkII", "Talvex", "Talvex Essential mk3",
    "Talvex Essential",        "Pocora 3",   "Pocora mkII", "Pocora", "Velkira",
    "Generic MIDI Keyboard"};
const char* const kChooser = "Midi_Settings_Select_MidiController";
const char* const kRun = "orvella-midi-controller";

class OrvellaEditorMidiController : public OrvellaEditorPages
{
protected:
    static Rect Tab(const std::string& page)
    {
        const auto at = std::find(kPages.begin(), kPages.end(), page);
        return Gui().ByTitle("Main Tab " + std::to_string(std::distance(kPages.begin(), at) + 1))->rect;
    }
    static std::string Probe(const char* title)
    {
        const Rect& r = Gui().ByTitle(title)->rect;
        return " --probe " + std::to_string(r.x + 10) + "," + std::to_string(r.CentreY());
    }
    /** The pixels of a box's text line that are not its background. */
    static int InkIn(const Png& png, const Rect& box, std::uint32_t background)
    {
        int ink = 0;
        for (int y = box.y + 4; y < box.y + box.h - 4; ++y)
            for (int x = box.x + 4; x < box.x + box.w - 24; ++x)
                ink += Near(png.At(x, y), background, 24) ? 0 : 1;
        return ink;
    }
};

TEST_F(OrvellaEditorMidiController, TheControllerPickedOnTheMidiPageIsTheOneTheBrowserNamesWithItsConfiguration)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* list = Gui().ByParamUnder("MIDI Controller", "MIDI Page");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tag, "combobox");
    EXPECT_EQ(list->title, kChooser);
    ASSERT_NE(Gui().ByParamUnder("MIDI Controller Lock", "MIDI Page"), nullptr);
    // MIDI settings have one home.
    EXPECT_EQ(Gui().ByParamUnder("MIDI Controller", "Global Page"), nullptr);
    ASSERT_NE(Gui().ByTitle("MIDI Controller Name"), nullptr);

    // The MIDI page with the generic controller, the list open, then the Talvex mk3 picked.
    const auto entry = std::find(kControllers.begin(), kControllers.end(), "Talvex mk3") - kControllers.begin();
    const Rect& box = list->rect;
    const std::string midi = Probe(kChooser) + Probe("Toolbar_MidiConfig_ConfigName");
    const std::string tour =
        Click(Tab("Browser")) + " --wait 0.5" + Probe("MIDI Controller Name") + Click(Tab("MIDI")) + " --wait 0.5" +
        midi + CaptureHere(kRun, "before") + Click(box) + " --wait 0.5" + CaptureHere(kRun, "open") +
        Click({box.x, box.y + box.h + kControllerFirstEntry + static_cast<int>(entry) * kControllerEntryH - 4, box.w,
               8}) +
        " --wait 0.5" + midi + CaptureHere(kRun, "after") + Click(Tab("Browser")) + " --wait 0.5" +
        Probe("MIDI Controller Name");
    const Run r = EditorTaking(kRun, tour, [](const Run& run) {
        const Rect tab = Tab("Browser");
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 6u) << r.run.result.out;
    EXPECT_EQ(read[0].at("name"), "MIDI Controller Name");
    EXPECT_EQ(read[0].at("text"), "Generic MIDI Controller");
    EXPECT_EQ(read[1].at("name"), kChooser);
    EXPECT_EQ(read[1].at("text"), "Generic MIDI Controller");
    EXPECT_EQ(read[2].at("text"), "Generic");
    // The pick: the list, the layout's factory configuration and the browser follow.
    EXPECT_EQ(read[3].at("text"), "Talvex mk3");
    EXPECT_EQ(read[4].at("text"), "Talvex");
    EXPECT_EQ(read[5].at("text"), "Talvex mk3");

    // The list draws its choice in its box: another text after the pick.
    const Png before = Captured(kRun, "before"), open = Captured(kRun, "open"), after = Captured(kRun, "after");
    EXPECT_TRUE(Near(before.At(box.x + box.w - 6, box.y + 3), kTrack, 12))
        << testsupport::Hex(before.At(box.x + box.w - 6, box.y + 3));
    EXPECT_GT(InkIn(before, box, kTrack), 40);
    EXPECT_GT(InkIn(after, box, kTrack), 40);
    int changed = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            changed += Near(before.At(x, y), after.At(x, y), 24) ? 0 : 1;
    EXPECT_GT(changed, 40) << "the box shows the same text";
    // The open list covers the page below the box.
    const int listY = box.y + box.h + kControllerFirstEntry + static_cast<int>(entry) * kControllerEntryH;
    int covered = 0;
    for (int x = box.x + 4; x < box.x + box.w - 4; ++x)
        covered += Near(before.At(x, listY), open.At(x, listY), 12) ? 0 : 1;
    EXPECT_GT(covered, (box.w - 8) / 4) << "no list under the box";
}
} // namespace
} // namespace editorpages

namespace editorpages
{
// A row's Min and Max read as its target's own texts: the filter cutoff's range from
// "20.0 Hz" to "20.0 kHz", the envelope time's in ms and s, in the factory configuration.
TEST_F(OrvellaEditorMidiController, ARowsRangeReadsInItsTargetsUnit)
{
    SKIP_WITHOUT_X_SERVER();
    std::map<std::string, std::string> ids;
    const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-midi-row-range-params");
    for (HostFields& fields : HostRecords(listed.result.out, "param"))
        ids[fields["name"]] = fields["id"];
    const Rect list = Gui().ByTitle("MIDI Assignments List")->rect;
    // The rows' Min and Max from about 0.62 and 0.81 of the list's width; 20 pixels a row.
    constexpr int kRows = 9, kRowH = 20;
    std::string probes;
    for (int row = 0; row < kRows; ++row)
        for (const double column : {0.62, 0.81})
            probes += " --probe " + std::to_string(list.x + static_cast<int>(list.w * column)) + "," +
                      std::to_string(list.y + row * kRowH + kRowH / 2);
    const Run r = Editor("orvella-midi-row-range", Click(Tab("MIDI")) + " --wait 0.5" + probes);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // Each end's slider is named for its target's id.
    std::map<std::string, std::string> ends;
    for (const HostFields& probe : HostRecords(r.run.result.out, "probe"))
        ends[probe.at("name")] = probe.at("text");
    const struct
    {
        const char* mTarget;
        const char* mMin;
        const char* mMax;
    } rows[] = {{"Layer A Filter Cutoff", "20.0 Hz", "20.0 kHz"},
                {"Layer A Filter Env Decay", "1.0 ms", "20.0 s"},
                {"Master Volume", "-70.0 dB", "12.0 dB"},
                {"Layer A Filter Resonance", "0 %", "100 %"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mTarget);
        ASSERT_EQ(ids.count(row.mTarget), 1u);
        const std::string slider = "Param_" + ids.at(row.mTarget) + "_";
        EXPECT_EQ(ends[slider + "Min_Slider"], row.mMin) << r.run.result.out;
        EXPECT_EQ(ends[slider + "Max_Slider"], row.mMax);
    }
}
} // namespace editorpages
