// A part panel dragged by its "::" onto another place, the editor closed (and
// opened again) and the parameters listed, as a host lists them after an
// editing session: run after run, each time onto another place, the host ends
// normally, lists every parameter with its text, and the state it writes
// after the close holds the new order of the parts. A drag that the toolkit
// still held when the GUI went once wrote into the gone parts organiser (the
// heap corruption glibc found later, while the host listed the parameters).
// While the part travels, the panel under the pointer is drawn as it looks.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace editorpages;
namespace WrapperLib = Quilvane::WrapperLib;

namespace
{
class OrvellaEditorPartDrag : public OrvellaEditorPages
{
protected:
    /** The parts' order in the state a run wrote (empty when it wrote none). */
    static std::string OrderIn(const std::string& stateFile)
    {
        const std::string bytes = testsupport::ReadFileBytes(stateFile);
        if (bytes.empty())
            return {};
        Quilvane::JuceQuilvaneLib::PresetData state;
        WrapperLib::StateStream::ReadFromArchiveText(state, bytes);
        const auto found = state.textValues.find("LayerPartsRouting");
        return found != state.textValues.end() ? found->second : std::string();
    }
};
} // namespace

TEST_F(OrvellaEditorPartDrag, APartDraggedThenTheEditorClosedLeavesTheHostListingEveryParameter)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* icon = Gui().ByTitle("Parts MultiSample 1 Drag Icon");
    ASSERT_NE(icon, nullptr);
    const std::string parts = Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630";
    // The first sample part starts in A1; dropped on a place, it takes that
    // place and the parts after it move up.
    // Some runs open the editor again before the host lists the parameters
    // and unloads the plug-in (the GUI built once goes only then).
    const struct
    {
        const char* mPlace;
        std::string mOrder;
        const char* mMore;
    } cases[] = {{"B2", std::string("\x01\x02\x03\x00", 4), ""},
                 {"A2", std::string("\x01\x00\x02\x03", 4), " --reopen 2"},
                 {"B1", std::string("\x01\x02\x00\x03", 4), ""},
                 {"B2", std::string("\x01\x02\x03\x00", 4), " --reopen 2"}};
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mPlace);
        const Rect place = Gui().ByTitle(std::string("Parts ") + c.mPlace + " Placeholder")->rect;
        const std::string name = "orvella-part-drag-" + std::to_string(++round);
        const std::string stateFile = testsupport::FreshScratchFolder(name + "-state") + "/after.state";
        const std::string drag = " --drag " + std::to_string(icon->rect.CentreX()) + "," +
                                 std::to_string(icon->rect.CentreY()) + "," + std::to_string(place.CentreX()) + "," +
                                 std::to_string(place.CentreY()) + ",0.3";
        const Run r = EditorTaking(name, parts + drag + c.mMore + " --state-out-raw " + ShellQuote(stateFile),
                                   [&](const Run&) { return OrderIn(stateFile) == c.mOrder; });
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        EXPECT_EQ(OrderIn(stateFile), c.mOrder);
        // After the close the host lists every parameter, each with its text.
        const std::vector<HostFields> listed = HostRecords(r.run.result.out, "param");
        std::vector<HostFields> count = HostRecords(r.run.result.out, "params");
        ASSERT_EQ(count.size(), 1u);
        EXPECT_EQ(std::to_string(listed.size()), count[0]["count"]);
        EXPECT_GT(listed.size(), 6000u);
        EXPECT_NE(r.run.result.out.find("threads\tstage=unloaded"), std::string::npos);
    }
}

// What travels with the pointer while a part is dragged by its "::" is the
// part's panel as it looks (its frame, its title in the text colour), drawn
// over the page, not a black box: a snapshot of the panel in software missed
// what the OpenGL pass draws.
TEST_F(OrvellaEditorPartDrag, WhatTravelsWithADraggedPartIsItsPanelNotABlackBox)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* icon = Gui().ByTitle("Parts MultiSample 1 Drag Icon");
    const InstalledGui::Element* place = Gui().ByTitle("Parts B2 Placeholder");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(place, nullptr);
    const int ix = icon->rect.CentreX(), iy = icon->rect.CentreY();
    const int tx = place->rect.CentreX(), ty = place->rect.CentreY();
    const auto point = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    const std::string folder = testsupport::FreshScratchFolder("orvella-part-drag-picture");
    const std::string during = folder + "/during.png";
    const std::string options = Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630 --press " +
                                point(ix, iy) + " --move " + point(ix, iy) + "," + point(ix + 30, iy + 20) + ",0.3" +
                                " --move " + point(ix + 30, iy + 20) + "," + point(tx, ty) + ",0.8" + " --capture " +
                                ShellQuote(during) + " --lift";
    const Run r =
        EditorTaking("orvella-part-drag-picture", options, [&](const Run&) { return ReadPng(during).width > 0; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png shown = ReadPng(during);
    ASSERT_GT(shown.width, 0);
    // The panel travels with its press point under the pointer: the icon's
    // centre, 15 and 12 pixels into the panel.
    const InstalledGui::Element* panel = Gui().ByTitle("Parts MultiSample 1");
    ASSERT_NE(panel, nullptr);
    const int left = tx - (ix - panel->rect.x), top = ty - (iy - panel->rect.y);
    const Rect title{left + 30, top + 3, 110, 18};
    const Rect travelling{left, top, std::min(panel->rect.w, shown.width - left), std::min(120, shown.height - top)};
    int lettering = 0, black = 0;
    for (int y = title.y; y < title.y + title.h; ++y)
        for (int x = title.x; x < title.x + title.w; ++x)
            lettering += Near(shown.At(x, y), 0xE4E7EBu, 40) ? 1 : 0;
    for (int y = travelling.y; y < travelling.y + travelling.h; ++y)
        for (int x = travelling.x; x < travelling.x + travelling.w; ++x)
            black += Near(shown.At(x, y), 0x000000u, 8) ? 1 : 0;
    EXPECT_GT(lettering, 20) << "the dragged panel's title is not drawn under the pointer";
    EXPECT_LT(black, travelling.w * travelling.h / 20) << "a black box travels with the drag";
}
