// The browsing feedback the browser controller gives the preset manager (the
// values of the plug-in parameters registered for browsing and for the type
// category): 0 while the filter categories are browsed, 1 when presets are
// browsed again, and the chosen type button as a fraction of the buttons.

#include "BrowserControllerTestSupport.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include "PresetBrowser/BrowserViewState.h"

using namespace browsertest;

namespace
{
class PlainView : public Quilvane::JuceQuilvaneLib::IPresetBrowserView
{
public:
    void RefreshResults(bool) override {}
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }
};

struct FeedbackFixture
{
    std::string folder = testsupport::FreshScratchFolder("browse-feedback");
    ManagerWithBrowser manager;
    std::unique_ptr<PresetBrowserController> controller;

    FeedbackFixture()
    {
        WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(folder, "Orvella/Factory", "Factory", "Glass Keys", {"Teo Vantini", "Keys", "Bells", true, {}});
        manager.mPresetsFolder = folder;
        controller = std::make_unique<PresetBrowserController>(folder + "/db.db3", &manager,
                                                               std::vector<std::string>{"Orvella"});
        manager.mBrowser = controller.get();
        controller->Initialize(true, false, false);
        controller->RunFilterQuery(true, true);
    }
};
} // namespace

TEST(PresetBrowsingFeedback, CategoryBrowsingSetsTheBrowseFeedbackToZeroAndLeavingItToOne)
{
    FeedbackFixture fixture;
    PresetBrowserController& browser = *fixture.controller;
    browser.Browsing().ToggleBrowseMode();
    EXPECT_EQ(fixture.manager.mBrowseFeedback, 0.0f);
    browser.Browsing().ExitCategoryBrowsing(false);
    EXPECT_EQ(fixture.manager.mBrowseFeedback, 1.0f);

    // A step among the presets, shown in a view, says presets are browsed.
    PlainView view;
    browser.View().SetBrowserView(&view);
    browser.Browsing().ToggleBrowseMode();
    ASSERT_EQ(fixture.manager.mBrowseFeedback, 0.0f);
    browser.Stepping().BrowseStep(1, 0.0f);
    EXPECT_EQ(fixture.manager.mBrowseFeedback, 1.0f);
    browser.View().ClearBrowserView();
}

TEST(PresetBrowsingFeedback, TheChosenTypeButtonIsTheCategoryFeedback)
{
    FeedbackFixture fixture;
    PresetBrowserController& browser = *fixture.controller;
    const std::vector<std::pair<std::pair<int, int>, float>> cases = {
        {{0, 3}, 3.0f / 9.0f},
        {{3, 9}, 1.0f},
        {{9, 9}, 0.0f}, // the same button again chooses none
        {{0, 1}, 1.0f / 9.0f},
    };
    for (const auto& [buttons, feedback] : cases)
    {
        SCOPED_TRACE(std::to_string(buttons.first) + " then " + std::to_string(buttons.second));
        browser.Browsing().SelectTypeCategory(buttons.first, buttons.second);
        EXPECT_FLOAT_EQ(fixture.manager.mCategoryFeedback, feedback);
    }
}
