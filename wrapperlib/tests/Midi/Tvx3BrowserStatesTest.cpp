// The third-generation browser's states and slots against the hardware output
// manager: the filter page opened and left with its category, the part slot
// chosen, swapped and removed, the controlled slot refreshing the preset
// browser, the liked filter and like, and what the manager tells the model
// (filter items, parts being added or replaced, the controlled part, the
// display's refresh).

#include "Midi/Controllers/Talvex3/Tvx3Browser.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "Midi/OutputHWManager.h"
#include "ManualTimer.h"
#include "PresetBrowser/BrowserInterfaces.h"

#include "../../../basictools/tests/LogLinesCapture.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tvx3BrowserStatesTest
{
using namespace Quilvane::WrapperLib;
namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace std::string_literals;

class Tvx3BrowserStatesTest : public ::testing::Test, public UI::Signals, public UI::Slots
{
protected:
    Tvx3BrowserStatesTest()
    {
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return mWritten.push_back(bytes), true; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        services.currentControllerName = [] { return std::string("Talvex mk3"); };
        services.loadedPreset = [this] { return mLoaded; };
        services.targetPart = [this] { return mTarget; };
        services.slotMode = [] { return true; };
        services.selectSlot = [this](std::int32_t slot) { mCalls.push_back("slot " + std::to_string(slot)); };
        services.removePart = [this](std::int32_t part) { mCalls.push_back("remove " + std::to_string(part)); };
        services.refreshBrowser = [this] { mCalls.push_back("refresh"); };
        services.clearFilters = [this](bool oneMore) { mCalls.push_back(oneMore ? "clear+1" : "clear"); };
        services.selectFilterCategory = [this](std::int32_t kind) {
            mCalls.push_back("category " + std::to_string(kind));
        };
        services.selectBanksCategory = [this] { mCalls.push_back("banks"); };
        services.showFilterPanel = [this] { mCalls.push_back("panel"); };
        services.leaveFilterView = [this] { mCalls.push_back("leave"); };
        services.showLikedPresets = [this](bool liked) { mCalls.push_back(liked ? "liked" : "all"); };
        services.highlightFirstResult = [this] { mCalls.push_back("first"); };
        services.browserShift = [this] { return mShift; };
        services.filterBrowsing = [this] { return mFilterBrowsing; };
        services.filterItem = [this](std::int32_t step) {
            mCalls.push_back("item " + std::to_string(step));
            return mFilterItem;
        };
        mManager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
        mBrowser = std::make_unique<Tvx3Browser>("browser", *mManager);
        mBrowser->SetLoaded();
        for (const char* name : {"OpenTypesFilter", "OpenInstrumentsFilter", "OpenGenresFilter", "OpenBanksFilter",
                                 "LikeHighlightedPreset"})
        {
            auto& signal = mVoid[name];
            RegisterSignal(name, UI::e_void_void, &signal);
            EXPECT_TRUE(UI::SignalConnector(*this, *mBrowser).Connect(name, name));
        }
        for (const char* name :
             {"SetLikedFilter", "SetControlledSlot", "SetHotswappedSlot", "RemoveInstrumentFromSlot", "ChangeState"})
        {
            auto& signal = mInt[name];
            RegisterSignal(name, UI::e_void_int, &signal);
            EXPECT_TRUE(UI::SignalConnector(*this, *mBrowser).Connect(name, name));
        }
        for (const char* name : {"HotswappedSlotChanged", "LikedModeChanged", "ControlledSlotChanged"})
        {
            RegisterSlot(name, UI::e_void_int, UI::SlotFunction<void(int)>([this, name](int value) {
                             mHeard.push_back(std::string(name) + " " + std::to_string(value));
                         }));
            EXPECT_TRUE(UI::SignalConnector(*mBrowser, *this).Connect(name, name));
        }
        RegisterSlot("SetTextForAddOrReplaceSlot", UI::e_void_string,
                     UI::SlotFunction<void(const std::string&)>(
                         [this](const std::string& text) { mHeard.push_back("text " + text); }));
        EXPECT_TRUE(
            UI::SignalConnector(*mBrowser, *this).Connect("SetTextForAddOrReplaceSlot", "SetTextForAddOrReplaceSlot"));
        RegisterSlot("RefreshFilters", UI::e_void_void,
                     UI::SlotFunction<void()>([this] { mHeard.push_back("refresh filters"); }));
        EXPECT_TRUE(UI::SignalConnector(*mBrowser, *this).Connect("RefreshFilters", "RefreshFilters"));
    }

    juce::ScopedJuceInitialiser_GUI mToolkit;
    testsupport::LogLinesCapture mLog{{"controllers"}};
    std::vector<std::string> mWritten;
    std::vector<std::string> mCalls;
    std::vector<std::string> mHeard;
    std::optional<Quilvane::JuceQuilvaneLib::PresetData> mLoaded;
    std::int32_t mTarget = 0;
    bool mShift = false;
    bool mFilterBrowsing = false;
    FilterInfo mFilterItem;
    std::map<std::string, UI::SignalOf<void()>> mVoid;
    std::map<std::string, UI::SignalOf<void(int)>> mInt;
    std::unique_ptr<OutputHWManager> mManager;
    std::unique_ptr<Tvx3Browser> mBrowser;
};

TEST_F(Tvx3BrowserStatesTest, TheFilterSlotsChooseTheCategoriesAndTheFilterPageOpensOnItsOwn)
{
    using namespace Quilvane::JuceQuilvaneLib;
    const struct
    {
        const char* slot;
        std::vector<std::string> calls;
    } cases[] = {{"OpenTypesFilter", {"clear", "category " + std::to_string(kBrowseTypes)}},
                 {"OpenInstrumentsFilter", {"clear", "category " + std::to_string(kBrowseInstruments)}},
                 {"OpenGenresFilter", {"clear+1", "category " + std::to_string(kBrowseCharacteristics)}},
                 {"OpenBanksFilter", {"clear", "banks"}}};
    for (const auto& c : cases)
    {
        mCalls.clear();
        mVoid[c.slot]();
        EXPECT_EQ(mCalls, c.calls) << c.slot;
    }
    // State 1 opens the filter panel on the category the description chose, restoring its row.
    UI::SignalOf<void(int)> category;
    RegisterSignal("Category", UI::e_void_int, &category);
    ASSERT_TRUE(UI::SignalConnector(*this, *mBrowser).Connect("Category", "SetCurrentFilterCategory"));
    category(2);
    mCalls.clear();
    mInt["ChangeState"](1);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"panel", "clear", "banks"}));
    EXPECT_TRUE(mManager->IsFiltersPageActive());
    EXPECT_EQ(mManager->BrowserRequests().GetFilterCategory(), 2);
    EXPECT_FALSE(mManager->BrowserRequests().IsFilterRestorePending());
    // Back to the root: the filter view ends and the first result is highlighted.
    mCalls.clear();
    mInt["ChangeState"](0);
    EXPECT_FALSE(mManager->IsFiltersPageActive());
    EXPECT_EQ(mCalls, (std::vector<std::string>{"leave", "first"}));
    // From the filter page straight to another state: that state, entered once.
    std::vector<int> states;
    UI::SignalInfo info;
    ASSERT_TRUE(mBrowser->GetSignal("StateChanged", info));
    boost::any_cast<UI::SignalOf<void(int)>*>(info.mObject)->connect([&states](int state) { states.push_back(state); });
    mInt["ChangeState"](1);
    mInt["ChangeState"](4);
    EXPECT_EQ(states, (std::vector<int>{1, 4}));
    EXPECT_EQ(mBrowser->GetState(), 4u);
    EXPECT_FALSE(mManager->IsFiltersPageActive());
    // Leaving the page from the manager (not a state change) returns the model to the root.
    mInt["ChangeState"](1);
    mManager->SetFiltersPageActive(false);
    EXPECT_EQ(mBrowser->GetState(), 0u);
    // The liked filter and the manager's liked mode and refresh reach the screens.
    mCalls.clear();
    mInt["SetLikedFilter"](1);
    mInt["SetLikedFilter"](0);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"liked", "all"}));
    mHeard.clear();
    mManager->ScreenModel().EmitLikedMode(true);
    mManager->ScreenModel().EmitRefreshFilters();
    EXPECT_EQ(mHeard, (std::vector<std::string>{"LikedModeChanged 1", "refresh filters"}));
}

TEST_F(Tvx3BrowserStatesTest, PartSlotsAreChosenSwappedAndRemovedFromTheHardware)
{
    // The controlled slot refreshes the preset browser first.
    mInt["SetControlledSlot"](1);
    EXPECT_EQ(mCalls, std::vector<std::string>{"refresh"});
    EXPECT_EQ(mHeard.back(), "ControlledSlotChanged 1");
    // A part slot: the mapping manager selects it, the browser refreshes, the slot state follows.
    mCalls.clear();
    mInt["SetHotswappedSlot"](2);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"slot 2", "refresh"}));
    EXPECT_EQ(mBrowser->GetState(), 2u);
    mCalls.clear();
    mInt["RemoveInstrumentFromSlot"](2);
    mInt["RemoveInstrumentFromSlot"](0); // no such part: logged
    EXPECT_EQ(mCalls, std::vector<std::string>{"remove 2"});
    // The removal state: the released click removes part 2 and returns to the root.
    mBrowser->EnterRemovePartState();
    EXPECT_EQ(mBrowser->GetHistory(), (std::deque<std::uint64_t>{0, 2}));
    mCalls.clear();
    HardwareEvent click;
    click.kind = HardwareEvent::kEncoderClick;
    click.on = false;
    EXPECT_TRUE(mBrowser->PropagateEvent(click));
    EXPECT_EQ(mCalls, std::vector<std::string>{"remove 2"});
    EXPECT_EQ(mBrowser->GetState(), 0u);
    EXPECT_TRUE(mBrowser->GetHistory().empty());
    // Backing out of the removal state selects the slot remembered when it was entered.
    mTarget = 1;
    mBrowser->EnterSlotState();
    mBrowser->EnterRemovePartState();
    mCalls.clear();
    EXPECT_TRUE(mBrowser->UndoState());
    EXPECT_EQ(mBrowser->GetState(), 2u);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"slot 1", "refresh"}));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("OutputHWManager - Trying to remove a slot that does not exists : 0").size(), 1u);
    }
}

TEST_F(Tvx3BrowserStatesTest, TheManagerTellsTheModelOfPartsFilterItemsAndRefreshes)
{
    // A part being added: the slot, the text, then the slot state.
    mTarget = 2;
    mManager->AddOrReplacePart(2);
    EXPECT_EQ(mHeard, (std::vector<std::string>{"HotswappedSlotChanged 2", "text Adding Part 2"}));
    EXPECT_EQ(mBrowser->GetState(), 2u);
    // Replacing a part the loaded preset has.
    Quilvane::JuceQuilvaneLib::PresetData duo;
    duo.id.name = "Duo";
    duo.parts.resize(2);
    duo.parts[1].name = "Strings";
    mLoaded = duo;
    mHeard.clear();
    mManager->AddOrReplacePart(2);
    EXPECT_EQ(mHeard, (std::vector<std::string>{"HotswappedSlotChanged 2", "text Replacing Part 2"}));
    // The filter item the browser shows reaches the model's screens.
    int items = 0;
    mBrowser->ConnectFilterInfoChanged([&items](const FilterInfo& item) { items += item.first == "Pad" ? 1 : 100; });
    mManager->ShowFilterInfo(FilterInfo{"Pad", "Types", "", false});
    EXPECT_EQ(items, 1);
    // The controlled part, and the display's refresh with the eight buttons switched off.
    mTarget = 0;
    mHeard.clear();
    mManager->OnControlledPartChanged();
    ASSERT_FALSE(mHeard.empty());
    EXPECT_EQ(mHeard.front(), "ControlledSlotChanged 0");
    mWritten.clear();
    mManager->RefreshDisplay(true);
    ASSERT_GE(mWritten.size(), 8u);
    EXPECT_EQ(mWritten[0], "\x01\x00\x00\x00"s);
    EXPECT_EQ(mWritten[7], "\x08\x00\x00\x00"s);
}

TEST_F(Tvx3BrowserStatesTest, WithShiftHeldTheRefreshShowsOnlyTheFilterItemBeingBrowsed)
{
    std::vector<std::string> shown;
    mBrowser->ConnectFilterInfoChanged(
        [&shown](const FilterInfo& item) { shown.push_back(item.first + "/" + item.second); });
    const std::string buttonOff = "\x01\x00\x00\x00"s;
    const struct
    {
        bool shift;
        bool browsing;
        FilterInfo item;
        std::vector<std::string> shown;
        bool screens; // the screens were drawn again
    } cases[] = {
        {true, true, {"Pad", "Types", "", false}, {"Pad/Types"}, false},
        {true, true, {"", "Types", "", false}, {}, false},
        {true, true, {"Pad", "", "", false}, {}, false},
        {true, false, {"Pad", "Types", "", false}, {}, false},
        {false, true, {"Pad", "Types", "", false}, {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shift) + std::to_string(c.browsing) + c.item.first + "/" + c.item.second);
        mShift = c.shift;
        mFilterBrowsing = c.browsing;
        mFilterItem = c.item;
        mWritten.clear();
        mCalls.clear();
        shown.clear();
        mManager->RefreshDisplay(true);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(std::count(mWritten.begin(), mWritten.end(), buttonOff) == 1, c.screens);
        // The current item is read (step 0) only while shift is held on the filter page.
        EXPECT_EQ(std::count(mCalls.begin(), mCalls.end(), "item 0"), c.shift && c.browsing ? 1 : 0);
    }
}
} // namespace Tvx3BrowserStatesTest
