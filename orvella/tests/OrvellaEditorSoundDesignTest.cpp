// The sound-designer window through the host: with the sound-design marker
// in the maker's data folder, the last entry of the preset toolbar's settings
// menu opens the window over the editor, where the toolbar places it on the
// main display, and its Validation, Utilities and Export pages show in turn.
// The screen's pictures stay in the run's scratch folder for a look.

#include "OrvellaEditorRuns.h"

#include "../../basictools/tests/ExternalTool.h"

#include <filesystem>
#include <string>

using namespace editorpages;

namespace
{
/** The virtual screen of the editor runs, and the window the toolbar opens on it: 3/8 of its
    width and 7/8 of its height, centred (the left at W/2 - 3W/16, the top at H/2 - 7H/16). */
constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr int kDesignerX = kScreenW / 2 - (3 * kScreenW) / 16, kDesignerY = kScreenH / 2 - (7 * kScreenH) / 16;
constexpr int kDesignerW = (3 * kScreenW) / 8, kDesignerH = (7 * kScreenH) / 8;
/** The pages' background. */
constexpr uint32_t kDesignerBackground = 0x27272Du;

class OrvellaEditorSoundDesign : public OrvellaEditorPages
{
protected:
    /** A click on a point of the window. */
    static std::string ClickInWindow(int x, int y) { return Click(Rect{kDesignerX + x - 1, kDesignerY + y - 1, 2, 2}); }
    /** Pixels that differ between two screens inside the window's pages. */
    static int PageDifference(const Png& one, const Png& other)
    {
        int count = 0;
        for (int y = kDesignerY + kDesignerH / 16; y < kDesignerY + kDesignerH / 2; ++y)
            for (int x = kDesignerX + 48; x < kDesignerX + kDesignerW; ++x)
                count += one.At(x, y) != other.At(x, y) ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F(OrvellaEditorSoundDesign, TheMarkerOpensTheWindowFromTheSettingsMenuWithItsThreePages)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string data = DataWithModeMarker("orvella-sound-design-data", "sounddesign");
    const std::string screens = testsupport::FreshScratchFolder("orvella-sound-design-screens");
    const auto capture = [&](const std::string& stem) {
        return " --capture-screen " + ShellQuote(screens + "/" + stem + ".png");
    };
    // The settings menu's last entry, "Open Sound Design Window ", from the keyboard; then
    // the page tabs down the window's left side (their places at this size).
    const std::string actions = " --drag 5,630,5,630" +
                                Click(Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect) +
                                " --drag 5,630,5,630" + Click(Gui().ByTitle("Toolbar_Settings_Button")->rect) +
                                " --key Up --key Return" + capture("validation") + ClickInWindow(19, 168) +
                                capture("utilities") + ClickInWindow(19, 249) + capture("export");
    const Run r = Editor("orvella-sound-design", actions, "XDG_DATA_HOME=" + ShellQuote(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;

    const Png validation = ReadPng(screens + "/validation.png");
    ASSERT_EQ(validation.width, kScreenW);
    ASSERT_EQ(validation.height, kScreenH);
    // The window's empty Validation page over the editor, and its black status bar at the bottom.
    const uint32_t middle = validation.At(kDesignerX + kDesignerW / 2, kDesignerY + kDesignerH / 2);
    EXPECT_TRUE(Near(middle, kDesignerBackground, 6)) << testsupport::Hex(middle);
    EXPECT_FALSE(Near(validation.At(kDesignerX - 10, kDesignerY + kDesignerH / 2), kDesignerBackground, 6));
    EXPECT_EQ(validation.At(kDesignerX + 4, kDesignerY + kDesignerH - 4), 0u);
    // Each tab shows a page of its own.
    const Png utilities = ReadPng(screens + "/utilities.png");
    const Png exports = ReadPng(screens + "/export.png");
    ASSERT_EQ(utilities.width, kScreenW);
    ASSERT_EQ(exports.width, kScreenW);
    EXPECT_GT(PageDifference(validation, utilities), 2000);
    EXPECT_GT(PageDifference(utilities, exports), 2000);
    // The Utilities page's rule: white across the page's right end.
    int white = 0;
    for (int y = kDesignerY + 28; y < kDesignerY + kDesignerH / 4; ++y)
        white += utilities.At(kDesignerX + kDesignerW - 3, y) == 0xFFFFFFu ? 1 : 0;
    EXPECT_GE(white, 1);
}
