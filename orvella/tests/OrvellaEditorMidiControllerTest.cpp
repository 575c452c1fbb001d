// The hardware MIDI controller in the editor: the controller chosen in the
// Global page's list is the one the Browser page's MIDI row names.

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
/** The described controllers, as the list shows them. */
const std::vector<std::string> kControllers = {"Generic MIDI Controller",
                                               "Generic MIDI Keyboard",
                                               "Talvex",
                                               "Talvex mk2",
                                               "Talvex mk3",
                                               "Talvex Essential mk3",
                                               "Pocora 3"};

class OrvellaEditorMidiController : public OrvellaEditorPages
{
protected:
    static Rect Tab(const std::string& page)
    {
        const auto at = std::find(kPages.begin(), kPages.end(), page);
        return Gui().ByTitle("Main Tab " + std::to_string(std::distance(kPages.begin(), at) + 1))->rect;
    }
};

TEST_F(OrvellaEditorMidiController, TheControllerChosenInTheGlobalPageIsTheOneTheBrowserNames)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* list = Gui().ByParamUnder("MIDI Controller", "Global Page");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tag, "combobox");
    ASSERT_NE(Gui().ByParamUnder("MIDI Controller Lock", "Global Page"), nullptr);
    const InstalledGui::Element* name = Gui().ByTitle("MIDI Controller Name");
    ASSERT_NE(name, nullptr);
    const std::string probe =
        " --probe " + std::to_string(name->rect.x + 10) + "," + std::to_string(name->rect.CentreY());

    // The browser names the generic controller first; the Talvex mk3 once it is chosen.
    const auto entry = std::find(kControllers.begin(), kControllers.end(), "Talvex mk3") - kControllers.begin();
    const Rect& box = list->rect;
    const std::string tour =
        Click(Tab("Browser")) + " --wait 0.5" + probe + Click(Tab("Global")) + " --wait 0.5" + Click(box) +
        " --wait 0.3" +
        Click({box.x, box.y + box.h + kControllerFirstEntry + static_cast<int>(entry) * kControllerEntryH - 4, box.w,
               8}) +
        " --wait 0.5" + Click(Tab("Browser")) + " --wait 0.5" + probe;
    const Run r = EditorTaking("orvella-midi-controller", tour, [](const Run& run) {
        const Rect tab = Tab("Browser");
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 2u) << r.run.result.out;
    EXPECT_EQ(read[0].at("name"), "MIDI Controller Name");
    EXPECT_EQ(read[0].at("text"), "Generic MIDI Controller");
    EXPECT_EQ(read[1].at("text"), "Talvex mk3");
}
} // namespace
} // namespace editorpages
