// What the filter list models ask of their views on a filled database: the
// keyboard focus reaches every view, the first one reveals it and the subtypes
// list also tells the grid of the selected type; a disabled list hides,
// narrows or shows each view that takes input and leaves the others alone.

#include "BrowserControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace browsertest;
namespace qj = Quilvane::JuceQuilvaneLib;

namespace
{
/** A view that records what its model asked of it, one line per call. */
class HookRecordingView : public qj::FilterView
{
public:
    explicit HookRecordingView(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void SetItems(const std::vector<std::string>&, bool, bool) override {}
    std::vector<std::string> GetValues() const override { return {}; }
    std::vector<std::string> GetSelectedValues() const override { return {}; }
    bool IsValueSelected(const std::string&) const override { return false; }
    bool IsValueDisabled(const std::string&) const override { return false; }
    void ShowFocusedValue(std::int32_t index, float) override { Log("Focus", index); }
    void RevealValue(std::int32_t index) override { Log("Reveal", index); }
    void RefreshValue(std::int32_t index) override { Log("Refresh", index); }
    bool ReactsToInput() const override { return mReacts; }
    void ShowListState(bool shown, bool visible, bool selectedOnly) override
    {
        mLog.push_back(mName + ".State(" + std::to_string(shown) + std::to_string(visible) +
                       std::to_string(selectedOnly) + ")");
    }
    void Log(const char* what, std::int32_t index)
    {
        mLog.push_back(mName + "." + what + "(" + std::to_string(index) + ")");
    }

    std::vector<std::string>& mLog;
    std::string mName;
    bool mReacts = true;
};

struct HooksFixture
{
    std::string folder = testsupport::FreshScratchFolder("filter-hooks");
    std::unique_ptr<PresetBrowserController> controller;
    std::vector<std::string> log;
    HookRecordingView first{log, "first"}, second{log, "second"}, home{log, "home"}, keys{log, "keys"}, pad{log, "pad"};

    HooksFixture()
    {
        WritePreset(folder, "Orvella/Factory", "Factory", "Soft Keys", {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(folder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
        controller = FillNow(folder + "/db.db3");
        controller->EnsureFilterListsEnabled();
    }
};
} // namespace

TEST(PresetFilterHooks, TheFocusReachesEveryViewTheFirstRevealsItAndTheSubtypesTellTheSelectedTypesGrid)
{
    HooksFixture f;
    qj::FilterSubtypesController& subtypes = f.controller->Filters().GetSubtypesFilter();
    subtypes.AddView(&f.first);
    subtypes.AddView(&f.second);
    subtypes.mTypeViews = {{"Pad", nullptr}, {"Keys", &f.keys}, {"Pad", &f.pad}};

    subtypes.SetFocusedIndex(2, 1.0f);
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.Focus(2)", "second.Focus(2)", "first.Reveal(2)"}));

    f.log.clear();
    f.controller->Filters().GetTypesFilter().SetSelection({"Pad"}, false);
    subtypes.SetFocusedIndex(0, 1.0f);
    EXPECT_EQ(f.log,
              (std::vector<std::string>{"first.Focus(0)", "second.Focus(0)", "first.Reveal(0)", "pad.Focus(0)"}));
    EXPECT_EQ(subtypes.mFocusedIndex, 0);
}

TEST(PresetFilterHooks, ADisabledListHidesOrNarrowsTheViewsThatTakeInput)
{
    HooksFixture f;
    qj::PacksController& packs = f.controller->Filters().GetPacksFilter();
    packs.AddView(&f.first);
    packs.AddView(&f.second);
    packs.mHomeView = &f.home;
    f.second.mReacts = false;

    struct Case
    {
        bool enabled;
        std::vector<std::string> selection;
        const char* state;
    };
    for (const Case& c : {Case{false, {}, "(000)"}, Case{false, {"My Bank"}, "(011)"}, Case{true, {}, "(110)"},
                          Case{true, {"My Bank"}, "(110)"}})
    {
        f.log.clear();
        packs.SetSelection(c.selection, false);
        packs.SetEnabled(c.enabled);
        EXPECT_EQ(packs.mEnabled, c.enabled);
        EXPECT_EQ(f.log,
                  (std::vector<std::string>{std::string("first.State") + c.state, std::string("home.State") + c.state}))
            << c.enabled << " " << c.selection.size();
    }
    packs.mHomeView = nullptr;
}

TEST(PresetFilterHooks, TheFocusedToggleRedrawsTheFocusedItemInEveryViewAndTheHomeView)
{
    HooksFixture f;
    qj::FilterTypesController& types = f.controller->Filters().GetTypesFilter();
    types.AddView(&f.first);
    types.mHomeView = &f.home;
    ASSERT_EQ(types.mValues, (std::vector<std::string>{"Keys", "Pad"}));
    types.mFocusedIndex = 1;
    types.ToggleFocusedValue();
    EXPECT_EQ(types.mSelection, (std::set<std::string>{"Pad"}));
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.Refresh(1)", "home.Refresh(1)"}));
    types.mHomeView = nullptr;
}
