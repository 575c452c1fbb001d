// The third-generation filter list and "more" menu on a browser whose payloads
// the display parameter records: the preset browser's filter values as rows
// with their icons, the filter items the browser shows moving the cursor and
// switching the list, the remembered selection of a category, the empty
// result, and the menu's rows by part count; bytes against the references
// printed by tvx3_references.py.

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3BrowseFiltersScreen.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3MoreMenu.h"
#include "Midi/Controllers/Talvex3/Tvx3Browser.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "Midi/OutputHWManager.h"
#include "ManualTimer.h"
#include "ReferenceBytes.h"

#include "../../../basictools/tests/LogLinesCapture.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tvx3FilterListsTest
{
using namespace Quilvane::WrapperLib;

class Tvx3FilterListsTest : public ::testing::Test
{
protected:
    Tvx3FilterListsTest()
    {
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return mWritten.push_back(bytes), true; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        services.currentControllerName = [] { return std::string("Talvex mk3"); };
        services.loadedPreset = [this] { return mLoaded; };
        services.filterValues = [this](std::int32_t list, const std::string& type) {
            return list == OutputHWManager::kSubtypesList ? mSubtypes[type] : mLists[list];
        };
        services.filterValueIndex = [this](std::int32_t list, const std::string& value) {
            const std::vector<std::string>& values = mLists[list];
            const auto found = std::find(values.begin(), values.end(), value);
            return found == values.end() ? -1 : static_cast<std::int32_t>(found - values.begin());
        };
        services.filterBrowseStep = [this](std::int32_t step, float value) { mSteps.emplace_back(step, value); };
        services.filterValidate = [this](bool pressed) { mPresses.push_back(pressed); };
        services.validateHighlightedFilter = [this] { ++mValidations; };
        services.filterLevelName = [this]() -> std::optional<std::string> { return mLevel; };
        services.runFilterQuery = [this] { ++mQueries; };
        mManager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
        mBrowser = std::make_unique<Tvx3Browser>("browser", *mManager);
        mBrowser->SetLoaded();
        mLists[OutputHWManager::kTypesList] = {"Bass", "", "Keys", "Pad"};
        mSubtypes["Bass"] = {"Deep", "Sub"};
    }
    template <class Screen, class... Arguments>
    Screen& Add(Arguments&&... arguments)
    {
        auto& screen =
            static_cast<Screen&>(mBrowser->AddChild(std::make_unique<Screen>(std::forward<Arguments>(arguments)...)));
        screen.SetLoaded();
        return screen;
    }
    Tvx3BrowseFiltersScreen& Filters()
    {
        auto& filters = Add<Tvx3BrowseFiltersScreen>("filters", *mManager);
        filters.UpdateScreenContent(true);
        filters.timerCallback(SysexComponent::kRefreshTimer); // the next display is immediate
        return filters;
    }
    static HardwareEvent Event(std::int32_t kind, bool on, std::int32_t steps = 0)
    {
        HardwareEvent event;
        event.kind = kind;
        event.on = on;
        event.steps = steps;
        return event;
    }

    juce::ScopedJuceInitialiser_GUI mToolkit;
    testsupport::LogLinesCapture mLog{{"controllers"}};
    std::vector<std::string> mWritten;
    std::optional<Quilvane::JuceQuilvaneLib::PresetData> mLoaded;
    std::map<std::int32_t, std::vector<std::string>> mLists;
    std::map<std::string, std::vector<std::string>> mSubtypes;
    std::vector<std::pair<std::int32_t, float>> mSteps;
    std::vector<bool> mPresses;
    int mValidations = 0;
    int mQueries = 0;
    std::optional<std::string> mLevel;
    std::unique_ptr<OutputHWManager> mManager;
    std::unique_ptr<Tvx3Browser> mBrowser;
};

TEST_F(Tvx3FilterListsTest, TheTypesAreListedWithTheirIconsAndTheShownItemMovesTheCursor)
{
    Tvx3BrowseFiltersScreen& filters = Filters();
    // The empty value is left out; every row carries its type's icon, the title says so (40).
    EXPECT_EQ(mWritten, (std::vector<std::string>{ReferenceBytes("28 00 54 59 50 45 53 00 02 00 03 00"),
                                                  ReferenceBytes("15 00 42 61 73 73 00 01 01 00 02 00 00 03 00 00 00"),
                                                  ReferenceBytes("15 00 4B 65 79 73 00 01 05 00 02 00 00 03 00 00 00"),
                                                  ReferenceBytes("15 00 50 61 64 00 01 08 00 02 00 00 03 00 00 00")}));
    mWritten.clear();
    mManager->ShowFilterInfo(FilterInfo{"Keys", "Types", "", false});
    EXPECT_EQ(filters.GetModel().cursor, 1u);
    EXPECT_EQ(mWritten, std::vector<std::string>{ReferenceBytes("15 03 00 01 00")});
    // A rebuild keeps the row that was under the cursor.
    mLists[OutputHWManager::kTypesList] = {"Bass", "Drums", "Keys"};
    filters.UpdateScreenContent(false);
    EXPECT_EQ(filters.GetModel().cursor, 2u);
    // Unknown names: logged, the cursor stays.
    mManager->ShowFilterInfo(FilterInfo{"Flute", "Types", "", false});
    EXPECT_EQ(filters.GetModel().cursor, 2u);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("Filter Flute not found in list view").size(), 1u);
    }
}

TEST_F(Tvx3FilterListsTest, ASoundTypeListsItsSubtypesAndTheCategoriesChooseTheList)
{
    Tvx3BrowseFiltersScreen& filters = Filters();
    mWritten.clear();
    mManager->ShowFilterInfo(FilterInfo{"Deep", "Bass", "", false});
    EXPECT_EQ(filters.GetMode(), Tvx3BrowseFiltersScreen::kSubtypes);
    EXPECT_EQ(filters.GetSelectedType(), "Bass");
    // Titled by the type, every row with the type's icon.
    EXPECT_EQ(mWritten, (std::vector<std::string>{ReferenceBytes("28 00 42 61 73 73 00 02 00 02 00"),
                                                  ReferenceBytes("15 00 44 65 65 70 00 01 01 00 02 00 00 03 00 00 00"),
                                                  ReferenceBytes("15 00 53 75 62 00 01 01 00 02 00 00 03 00 00 00")}));
    mLists[OutputHWManager::kInstrumentsList] = {"Unknown Synth"};
    mLists[OutputHWManager::kGenresList] = {"Dark"};
    mLists[OutputHWManager::kBanksList] = {"Factory"};
    const struct
    {
        const char* category;
        std::int32_t mode;
        const char* title;
    } cases[] = {{"Instruments", Tvx3BrowseFiltersScreen::kInstruments, "INSTRUMENTS"},
                 {"Bass", Tvx3BrowseFiltersScreen::kInstruments, "INSTRUMENTS"}, // an unknown mode
                 {"Genres", Tvx3BrowseFiltersScreen::kGenres, "GENRES"},
                 {"Sound Banks", Tvx3BrowseFiltersScreen::kBanks, "BANKS"},
                 {"Characteristics", Tvx3BrowseFiltersScreen::kGenres, "GENRES"},
                 {"Types", Tvx3BrowseFiltersScreen::kTypes, "TYPES"},
                 {"Flute", Tvx3BrowseFiltersScreen::kTypes, "TYPES"}}; // an unknown type
    for (const auto& c : cases)
    {
        filters.SetFilteringModeFromString(c.category);
        EXPECT_EQ(filters.GetMode(), c.mode) << c.category;
        EXPECT_EQ(filters.GetModel().title, c.title) << c.category;
        // Genres and banks carry no icons; an instrument the catalog does not know neither.
        if (c.mode != Tvx3BrowseFiltersScreen::kTypes)
        {
            EXPECT_FALSE(filters.GetModel().hasIcons) << c.category;
        }
    }
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("Cannot set filtering mode to Bass: unknown mode").size(), 1u);
        EXPECT_EQ(mLog.LinesWith("Cannot set filtering mode to Flute: unknown type").size(), 1u);
    }
    // A catalog instrument's name gives its instrument's icon.
    namespace Catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;
    EXPECT_EQ(Tvx3BrowseFiltersScreen::InstrumentIconOfName(Catalog::GetDisplayName(12, false)),
              Tvx3Format::InstrumentIcon(12));
    EXPECT_FALSE(Tvx3BrowseFiltersScreen::InstrumentIconOfName("Unknown Synth").has_value());
}

TEST_F(Tvx3FilterListsTest, TurnsAndPressesBrowseTheFiltersAndTheCategoryRemembersItsRow)
{
    Tvx3BrowseFiltersScreen& filters = Filters();
    mManager->SetFilterCategory(0);
    EXPECT_TRUE(filters.PropagateEvent(Event(HardwareEvent::kEncoderTurn, false, 2)));
    EXPECT_EQ(mSteps, (std::vector<std::pair<std::int32_t, float>>{{2, 0.0f}}));
    EXPECT_EQ(filters.GetModel().cursor, 0u); // the cursor waits for the browser's item
    mManager->ShowFilterInfo(FilterInfo{"Pad", "Types", "", false});
    EXPECT_TRUE(filters.PropagateEvent(Event(HardwareEvent::kEncoderClick, true)));
    EXPECT_EQ(mPresses, std::vector<bool>{true});
    ASSERT_NE(mManager->BrowserRequests().GetRememberedFilter(), nullptr);
    EXPECT_EQ(mManager->BrowserRequests().GetRememberedFilter()->first, "Pad");
    // Opening the page again: the browser's first item is replaced by the remembered row,
    // and the browser is moved to it.
    mManager->ShowFilterInfo(FilterInfo{"Bass", "Types", "", false});
    mSteps.clear();
    mManager->BrowserRequests().SetFilterRestorePending(true);
    mManager->ShowFilterInfo(FilterInfo{"Bass", "Types", "", false});
    EXPECT_FALSE(mManager->BrowserRequests().IsFilterRestorePending());
    EXPECT_EQ(filters.GetModel().cursor, 2u);
    // The browser is told the value's index among its own values (the empty one counts there).
    EXPECT_EQ(mSteps, (std::vector<std::pair<std::int32_t, float>>{{3, 0.0f}}));
    // No category: nothing is remembered.
    mManager->SetFilterCategory(5);
    EXPECT_EQ(mManager->BrowserRequests().GetRememberedFilter(), nullptr);
    EXPECT_TRUE(filters.PropagateEvent(Event(HardwareEvent::kEncoderClick, false)));
    // Back validates the highlighted filter; at the top level it runs the query and goes on.
    EXPECT_TRUE(filters.PropagateEvent(Event(HardwareEvent::kBackButton, true)));
    EXPECT_EQ(mValidations, 1);
    mLevel = "Root";
    EXPECT_FALSE(filters.HandleEvent(Event(HardwareEvent::kBackButton, true)));
    EXPECT_EQ(mQueries, 1);
    EXPECT_FALSE(filters.HandleEvent(Event(HardwareEvent::kBackButton, false)));
}

TEST_F(Tvx3FilterListsTest, AnEmptyResultOffersToClearTheFiltersAndBackLeavesThePage)
{
    mLists[OutputHWManager::kTypesList].clear();
    mWritten.clear();
    Tvx3BrowseFiltersScreen& filters = Filters();
    EXPECT_EQ(mWritten, std::vector<std::string>{ReferenceBytes(
                            "0D 00 4E 6F 20 70 72 65 73 65 74 73 20 66 6F 75 6E 64 00 01 01 00 02 01 01 01 00 03 43 "
                            "4C 45 41 52 20 42 52 4F 57 53 49 4E 47 20 46 49 4C 54 45 52 53 00 04 00 00")});
    mManager->SendSoftConnect(true);
    mBrowser->SetState(2, false);
    EXPECT_TRUE(filters.PropagateEvent(Event(HardwareEvent::kBackButton, true)));
    // To the root, then the root's back action: the plug-in leaves the controller's mode.
    EXPECT_EQ(mBrowser->GetState(), 0u);
    EXPECT_FALSE(mManager->IsSoftConnected());
    EXPECT_EQ(mValidations, 0);
}

Quilvane::JuceQuilvaneLib::PresetData Duo()
{
    Quilvane::JuceQuilvaneLib::PresetData preset;
    preset.id.name = "Duo";
    preset.id.mode = 1;
    preset.id.instrumentIndex = 60;
    preset.id.instrumentPart1 = 3;
    preset.id.instrumentPart2 = 7;
    return preset;
}

TEST_F(Tvx3FilterListsTest, TheMoreMenuOffersThePartActionsOfTheCurrentPreset)
{
    auto& menu = Add<Tvx3MoreMenu>("more", *mManager, false);
    const auto texts = [&menu] {
        std::vector<std::string> rows;
        for (const auto& item : menu.GetModel().items)
            rows.push_back(item.text);
        return rows;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"EDIT PRESET", "ADD PART 2", "KEYBOARD SETTINGS"}));
    // Shown with a two-part preset: its name in capitals over four rows.
    mLoaded = Duo();
    menu.SetVisible(false);
    menu.SetVisible(true);
    EXPECT_TRUE(menu.IsMulti());
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"EDIT PRESET", "REPLACE PARTS", "REMOVE PART 2", "KEYBOARD SETTINGS"}));
    // The displays while the rows were rebuilt wait for the refresh: then the whole new menu.
    mWritten.clear();
    menu.timerCallback(SysexComponent::kRefreshTimer);
    ASSERT_EQ(mWritten.size(), 5u);
    EXPECT_EQ(mWritten[0], ReferenceBytes("14 00 44 55 4F 00 02 00 04 00"));
    EXPECT_EQ(mWritten[1], ReferenceBytes("15 00 45 44 49 54 20 50 52 45 53 45 54 00 02 00 00 03 00 00 00"));
    EXPECT_EQ(mWritten[3], ReferenceBytes("15 00 52 45 4D 4F 56 45 20 50 41 52 54 20 32 00 02 00 00 03 00 00 00"));
    // The choice of a row runs its action: the removal state, the keyboard settings, the edit page.
    const struct
    {
        std::int32_t steps;
        std::uint64_t state;
    } cases[] = {{2, 3}, {1, 4}, {-3, 5}};
    for (const auto& c : cases)
    {
        mBrowser->SetState(0, false);
        EXPECT_TRUE(menu.PropagateEvent(Event(HardwareEvent::kEncoderTurn, false, c.steps)));
        EXPECT_TRUE(menu.PropagateEvent(Event(HardwareEvent::kEncoderClick, false)));
        EXPECT_EQ(mBrowser->GetState(), c.state) << c.steps;
    }
    // "SetIsMulti" while shown goes back to one part; adding part 2 selects slot 2 (the mapping
    // manager is not in slot mode here) and enters the slot state.
    {
        namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;
        UI::SignalOf<void(int)> multi;
        UI::Signals driver;
        driver.RegisterSignal("Multi", UI::e_void_int, &multi);
        ASSERT_TRUE(UI::SignalConnector(driver, menu).Connect("Multi", "SetIsMulti"));
        multi(0);
        EXPECT_EQ(texts(), (std::vector<std::string>{"EDIT PRESET", "ADD PART 2", "KEYBOARD SETTINGS"}));
        menu.SetVisible(false);
        multi(1); // hidden: nothing
        EXPECT_FALSE(menu.IsMulti());
    }
    mBrowser->SetState(0, false);
    EXPECT_TRUE(menu.SelectElement(1));
    EXPECT_EQ(mBrowser->GetState(), 2u);
}
} // namespace Tvx3FilterListsTest
