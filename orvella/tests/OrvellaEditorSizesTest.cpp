// Each of the editor's sizes is kept across openings, as a musician finds it the next time: an
// instance whose preferences keep the size chosen last opens its editor at that size and, closed
// and opened again, at that size again; a new instance in a home of its own that restores the
// session's state (which keeps the size) opens at it too. On a screen that holds the largest.

#include "OrvellaEditorRuns.h"

namespace editorpages
{
namespace
{
class OrvellaEditorSizes : public OrvellaEditorPages
{
};

TEST_F(OrvellaEditorSizes, EachSizeIsKeptAcrossOpeningsAndByTheSessionsState)
{
    SKIP_WITHOUT_X_SERVER();
    testsupport::LargeEditorScreen();
    ASSERT_EQ(kEditorSizes, (std::vector<std::string>{"75%", "90%", "100%", "125%", "150%", "200%"}));
    for (const std::string& size : kEditorSizes)
    {
        SCOPED_TRACE(size);
        const int percent = std::stoi(size);
        const std::string width = std::to_string(kEditorWidth * percent / 100);
        const std::string height = std::to_string(kEditorHeight * percent / 100);
        const std::string name = "orvella-editor-size-" + std::to_string(percent);
        const std::string state = testsupport::FreshScratchFolder(name + "-files") + "/session.state";
        const Run kept =
            Editor(name, " --wait 0.1 --reopen 1 --state-out-raw " + ShellQuote(state), "", HomeKeepingSize(percent));
        ASSERT_TRUE(Succeeded(kept.run)) << kept.run.errors;
        const std::vector<HostFields> openings = HostRecords(kept.run.result.out, "editor");
        ASSERT_EQ(openings.size(), 2u) << kept.run.result.out;
        for (const HostFields& opening : openings)
        {
            EXPECT_EQ(opening.at("width"), width) << "opening " << opening.at("open");
            EXPECT_EQ(opening.at("height"), height) << "opening " << opening.at("open");
        }
        // The picture of the last opening is the editor drawn at that size.
        EXPECT_EQ(std::to_string(kept.png.width), width);
        EXPECT_EQ(std::to_string(kept.png.height), height);

        // A new instance restoring the session, its own preferences the first start's: the size
        // its editor opens at.
        const testsupport::HostRun restored = testsupport::RunEditor(
            kVst3Host, kBundle, "--size --state-in-raw " + ShellQuote(state), name + "-restored-home");
        ASSERT_TRUE(Succeeded(restored)) << restored.errors;
        const std::vector<HostFields> opened = HostRecords(restored.result.out, "size");
        ASSERT_EQ(opened.size(), 1u) << restored.result.out;
        EXPECT_EQ(opened[0].at("width"), width);
        EXPECT_EQ(opened[0].at("height"), height);
    }
}

} // namespace
} // namespace editorpages
