// The product's editor page by page: every host parameter a musician plays
// with has a control in the installed GUI, and every page shows when its tab
// is clicked.

#include "OrvellaEditorRuns.h"

using namespace editorpages;

TEST_F(OrvellaEditorPages, EveryAutomatableHostParameterHasAControl)
{
    const std::set<std::string>& bound = Gui().BoundParams();
    const std::vector<std::string> sentNames = HostParameterNames(true);
    const std::set<std::string> sent(sentNames.begin(), sentNames.end());
    std::size_t checked = 0;
    std::size_t engineSet = 0;
    for (const std::string& name : HostParameterNames())
    {
        // The MIDI controllers' stand-ins and the host's bypass are the host's.
        if (name.rfind("VST3_", 0) == 0 || name == "Bypass")
            continue;
        if (sent.count(name) == 0)
        {
            // A value the engine sets itself never reaches it: a control of it
            // would do nothing.
            ++engineSet;
            EXPECT_EQ(bound.count(name), 0u) << name << " is not sent to the engine but has a control";
            continue;
        }
        ++checked;
        EXPECT_EQ(bound.count(name), 1u) << name << " has no control";
    }
    EXPECT_GT(checked, 3000u);
    EXPECT_GT(engineSet, 900u);
}

TEST_F(OrvellaEditorPages, EveryPageShowsWhenItsTabIsClicked)
{
    SKIP_WITHOUT_X_SERVER();
    std::set<std::string> pictures;
    for (std::size_t page = 0; page < kPages.size(); ++page)
    {
        const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(page + 1))->rect;
        const Run r = EditorTaking("orvella-editor-page-" + std::to_string(page), Click(tab), [&](const Run& run) {
            return run.png.width == 1000 &&
                   testsupport::Hex(run.png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
        });
        ASSERT_TRUE(Succeeded(r.run)) << kPages[page] << "\n" << r.run.errors;
        const auto frames = HostRecords(r.run.result.out, "frame");
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].at("nonblank"), "1") << kPages[page];
        ASSERT_EQ(r.png.width, 1000) << kPages[page];
        // The clicked tab is the chosen one, the first one no longer is
        // (unless it is the one).
        EXPECT_EQ(testsupport::Hex(r.png.At(tab.x + 4, tab.y + tab.h - 4)), testsupport::Hex(kTabOn)) << kPages[page];
        if (page != 0)
        {
            const Rect first = Gui().ByTitle("Main Tab 1")->rect;
            EXPECT_NE(testsupport::Hex(r.png.At(first.x + 4, first.y + first.h - 4)), testsupport::Hex(kTabOn))
                << kPages[page];
        }
        // Each page shows something of its own.
        std::set<uint32_t> colours;
        for (int y = 140; y < 600; y += 3)
            for (int x = 0; x < 1000; x += 3)
                colours.insert(r.png.At(x, y));
        EXPECT_GT(colours.size(), 8u) << kPages[page];
        pictures.insert(std::string(r.png.rgb.begin() + 3 * 1000 * 140, r.png.rgb.begin() + 3 * 1000 * 600));
    }
    EXPECT_EQ(pictures.size(), kPages.size());
}
