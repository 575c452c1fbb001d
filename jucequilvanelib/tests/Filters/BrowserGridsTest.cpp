// The filter grids bound to a browser controller over a database that a scan
// filled from preset files, on a virtual X server: a click on a type narrows
// the results to the presets of that type as sqlite3 counts them, the type's
// subtypes fill its nested grid, a chip for the type appears in the
// active-filter strip and a click on the chip's cross removes the filter
// again; the arrow keys enter a type's subtypes; names typed into an editable
// grid that a preset archive cannot carry are refused and change no file.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "BrowserGridFixture.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/gui/SmartFilledActiveFilters.h"
#include "PresetBrowser/gui/SmartFilledTypes.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace browsergridstest
{
using namespace gridtest;

/** Every preset file's bytes under the folder. */
std::map<std::string, std::string> PresetFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "db.db3" &&
            entry.path().string().find("db.db3") == std::string::npos &&
            entry.path().string().find("/Shared/Tags/") == std::string::npos) // the fill's tag files
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().string()] = bytes.str();
        }
    return files;
}

class BrowserGridsTest : public BrowserGridFixture<GridsBrowserView>
{
protected:
    BrowserGridsTest() : BrowserGridFixture("filter-grids-browser", "browser.xml") {}

    long Count(const std::string& where) const
    {
        return browsertest::QueryNumber(mDatabase, "SELECT COUNT(*) FROM Preset_Id pi "
                                                   "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 " +
                                                       where + ";");
    }

    /** A click at a point of the component (its own coordinates). */
    void ClickAt(juce::Component& component, juce::Point<int> point)
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        const juce::Point<float> at = mRoot->getLocalPoint(&component, point).toFloat();
        for (bool down : {true, false})
        {
            mTime += 20;
            peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                  down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  mTime);
        }
        mTime += 400;
    }
};

TEST_F(BrowserGridsTest, ATypeNarrowsTheResultsShowsItsSubtypesAndAChipWhoseCrossRemovesIt)
{
    auto& types = Grid<qj::SmartFilledTypes>("List Types Filter");
    auto& chips = Grid<qj::ActiveFiltersComponent>("Active Filters");
    EXPECT_EQ(types.GetController(), &mBrowser->Filters().GetTypesFilter());
    EXPECT_EQ(chips.GetActiveFilters(), &mBrowser->GetActiveFilters());
    EXPECT_EQ(Texts(types), (std::vector<std::string>{"Bass", "Keys", "Pad"}));
    EXPECT_EQ(Texts(Grid("List Packs Filter")), (std::vector<std::string>{"Tidal Glass", "My Bank", "Factory"}));
    const long all = Count("");
    ASSERT_EQ(all, 4);
    EXPECT_EQ(static_cast<long>(mBrowser->GetModel().mRows.size()), all);
    EXPECT_EQ(Texts(chips), (std::vector<std::string>{"Clear all"}));
    EXPECT_FALSE(chips.GetItem(0)->isVisible()) << "with no filter the strip's last element hides";

    ShowInWindow();
    qj::EditableButton& keys = *types.GetItem(1);
    ClickAt(keys, {keys.getWidth() - 20, 10});
    EXPECT_EQ(mBrowser->Filters().GetTypesFilter().mSelection, (std::set<std::string>{"Keys"}));
    EXPECT_TRUE(types.GetItem(1)->GetToggleState());
    EXPECT_FALSE(types.GetItem(0)->GetToggleState());
    const long keysCount = Count("WHERE t.name = 'Keys'");
    EXPECT_EQ(keysCount, 2);
    EXPECT_EQ(static_cast<long>(mBrowser->GetModel().mRows.size()), keysCount);
    EXPECT_EQ(mView->mCalls,
              (std::vector<std::string>{"CloseFilterPanels", "ShowHideResultButton(0)", "FocusResultList"}));

    // Every type has its nested grid, registered once with the subtypes model.
    qj::SmartFilledComponent* subtypes = types.FindSubtypesGrid(1);
    ASSERT_NE(subtypes, nullptr);
    EXPECT_EQ(subtypes->GetController(), &mBrowser->Filters().GetSubtypesFilter());
    EXPECT_EQ(subtypes->GetName(), "List Types Filter subtypes filter Keys");
    EXPECT_EQ(Texts(*subtypes), mBrowser->Filters().GetSubtypesFilter().GetSubtypesOf("Keys"));
    const std::vector<std::string> keySubtypes = Texts(*subtypes);
    EXPECT_NE(std::find(keySubtypes.begin(), keySubtypes.end(), "Bells"), keySubtypes.end());
    EXPECT_NE(std::find(keySubtypes.begin(), keySubtypes.end(), "Mallets"), keySubtypes.end());
    EXPECT_EQ(std::find(keySubtypes.begin(), keySubtypes.end(), "Sub Bass"), keySubtypes.end());
    std::vector<std::string> registered;
    for (const auto& entry : mBrowser->Filters().GetSubtypesFilter().mTypeViews)
        registered.push_back(entry.first);
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, (std::vector<std::string>{"Bass", "Keys", "Pad"}));
    EXPECT_EQ(types.GetSubtypesData().mItemHeight, 40.0f);
    EXPECT_EQ(types.FindContainer(1)->getWidth(), 750);
    EXPECT_EQ(subtypes->getWidth(), 735);

    // The strip shows the type; a click on its cross removes the filter.
    ASSERT_EQ(Texts(chips), (std::vector<std::string>{"Keys", "Clear all"}));
    qj::EditableButton& chip = *chips.GetItem(0);
    ASSERT_NE(chip.GetDeleteButton(), nullptr);
    EXPECT_EQ(chip.GetDeleteButton()->GetText(), qj::ActiveFiltersComponent::kCrossGlyph);
    EXPECT_TRUE(chips.GetItem(1)->isVisible());
    const juce::Point<int> cross =
        chip.getLocalPoint(chip.GetDeleteButton(), chip.GetDeleteButton()->getLocalBounds().getCentre());
    ClickAt(chip, cross);
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(static_cast<long>(mBrowser->GetModel().mRows.size()), all);
    EXPECT_FALSE(types.GetItem(1)->GetToggleState());
    EXPECT_EQ(Texts(chips), (std::vector<std::string>{"Clear all"}));
}

TEST_F(BrowserGridsTest, ARefillFindsEachTypesNestedGridAgainAndRegistersItOnce)
{
    auto& types = Grid<qj::SmartFilledTypes>("List Types Filter");
    std::vector<qj::SmartFilledComponent*> grids;
    for (std::size_t i = 0; i < 3; ++i)
        grids.push_back(types.FindSubtypesGrid(i));
    mBrowser->Filters().GetTypesFilter().UpdateViews();
    mBrowser->Filters().GetTypesFilter().UpdateViews();
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(types.FindSubtypesGrid(i), grids[i]) << i;
        EXPECT_EQ(grids[i]->getParentComponent() != nullptr, true) << "a grid set up again stays in its container";
    }
    const auto& table = mBrowser->Filters().GetSubtypesFilter().mTypeViews;
    ASSERT_EQ(table.size(), 3u);
    for (const auto& [type, view] : table)
        EXPECT_EQ(std::count_if(table.begin(), table.end(),
                                [&type = type](const auto& entry) { return entry.first == type; }),
                  1)
            << type;
    EXPECT_EQ(table.back().first, "Pad") << "the newest set-up is last";
}

TEST_F(BrowserGridsTest, ClearingTheSelectionFiltersAgainOnlyWhenAsked)
{
    auto& types = Grid<qj::SmartFilledTypes>("List Types Filter");
    mBrowser->Filters().GetTypesFilter().ToggleValue("Keys", false, true, true);
    ASSERT_EQ(mBrowser->GetModel().mRows.size(), 2u);
    Slot(types, "ClearSelection");
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(mBrowser->GetModel().mRows.size(), 2u) << "the results stay until the query runs";
    mBrowser->Filters().GetTypesFilter().ToggleValue("Keys", false, false, true);
    Slot(types, "ClearSelectionAndRefilter");
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(static_cast<long>(mBrowser->GetModel().mRows.size()), Count(""));
}

TEST_F(BrowserGridsTest, TheArrowsEnterTheCurrentTypesSubtypesAndTabMovesBetweenTypes)
{
    auto& types = Grid<qj::SmartFilledTypes>("List Types Filter");
    ShowInWindow();
    EXPECT_FALSE(types.UsesGridNavigation());
    EXPECT_EQ(types.GetItem(0)->getTitle(), juce::String("Bass") + qj::SmartFilledTypes::kTypeHelp);
    types.GetItem(1)->grabKeyboardFocus();
    Pump();
    ASSERT_TRUE(types.GetItem(1)->hasKeyboardFocus(false));
    EXPECT_EQ(types.GetCurrentType(), 1);
    // The table lists the types in the order they were set up: Keys is at position 1.
    ASSERT_EQ(mBrowser->Filters().GetSubtypesFilter().mTypeViews.at(1).first, "Keys");
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    qj::SmartFilledComponent* subtypes = types.FindSubtypesGrid(1);
    ASSERT_NE(subtypes, nullptr);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), subtypes->GetItem(0));
    EXPECT_EQ(subtypes->GetItem(0)->getTitle(),
              juce::String(subtypes->GetItem(0)->GetFullText()) + qj::SmartFilledTypes::kSubtypeHelp);
    // Tab inside the subtypes is not taken by their grid: it reaches the types grid,
    // which gives the focus back to the current type.
    EXPECT_TRUE(Key(juce::KeyPress::tabKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), types.GetItem(1));
    // From the last type, Tab keeps it.
    types.GetItem(2)->grabKeyboardFocus();
    Pump();
    EXPECT_TRUE(Key(juce::KeyPress::tabKey));
    EXPECT_EQ(types.GetCurrentType(), 2);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), types.GetItem(2));
    // With a modifier the arrows go to the component's own keys and move nothing.
    Key(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), types.GetItem(2));
}

TEST_F(BrowserGridsTest, TheStripHandsTheKeyboardToTheSearchBarAtItsEndsAndOnTab)
{
    auto& chips = Grid<qj::ActiveFiltersComponent>("Active Filters");
    mBrowser->Filters().GetTypesFilter().ToggleValue("Keys", false, true, true);
    mBrowser->Filters().GetPacksFilter().ToggleValue("Factory", false, true, true);
    ASSERT_EQ(Texts(chips), (std::vector<std::string>{"Keys", "Factory", "Clear all"}));
    EXPECT_EQ(chips.GetItem(0)->getTitle(), juce::String("Keys") + qj::ActiveFiltersComponent::kChipHelp);
    ShowInWindow();
    chips.grabKeyboardFocus();
    Pump();
    EXPECT_TRUE(Key(juce::KeyPress::rightKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), chips.GetItem(0));
    EXPECT_TRUE(chips.GetItem(0)->IsHighlighted()) << "a focused chip is marked";
    mView->mCalls.clear();
    EXPECT_TRUE(Key(juce::KeyPress::leftKey));
    EXPECT_EQ(mView->mCalls, (std::vector<std::string>{"CloseFilterPanels", "FocusSearchBar(edit)"}));
    EXPECT_TRUE(Key(juce::KeyPress::rightKey));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), chips.GetItem(1));
    EXPECT_FALSE(chips.GetItem(0)->IsHighlighted());
    mView->mCalls.clear();
    EXPECT_TRUE(Key(juce::KeyPress::tabKey));
    EXPECT_EQ(mView->mCalls, (std::vector<std::string>{"CloseFilterPanels", "FocusSearchBar(focus)"}));

    // The last element reports itself and removes nothing.
    SignalLog& log = mSignalLog;
    Listen(chips);
    Click(*chips.GetItem(2));
    EXPECT_EQ(log.With("LastAdditionalElementClicked").size(), 1u);
    EXPECT_EQ(mBrowser->GetActiveFilters().mFilters.size(), 2u);
    // A click on the second chip removes the bank filter only.
    Click(*chips.GetItem(1));
    EXPECT_TRUE(mBrowser->Filters().GetPacksFilter().mSelection.empty());
    EXPECT_EQ(mBrowser->Filters().GetTypesFilter().mSelection, (std::set<std::string>{"Keys"}));
    EXPECT_EQ(Texts(chips), (std::vector<std::string>{"Keys", "Clear all"}));
}

TEST_F(BrowserGridsTest, ANameTheArchiveCannotCarryIsRefusedWithTheNameMessageAndNoFileChanges)
{
    auto& editor = Grid<qj::EditableSmartFilledComponent>("Styles Editor");
    EXPECT_EQ(editor.GetEditWidth(), 120);
    const auto before = PresetFiles(mFolder);
    ASSERT_EQ(before.size(), 4u);
    SignalLog& log = mSignalLog;
    Listen(editor);
    auto* popup = dynamic_cast<qj::IMessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    struct Case
    {
        const char* typed;
        const char* message;
    };
    const Case refused[] = {
        {"Warm;Dark", "This characteristic name is not allowed."},
        {"Warm,Dark", "This characteristic name is not allowed."},
        {"Warm|Dark", "This characteristic name is not allowed."},
        {" Cold", "This characteristic name cannot start or end with a space."},
        {"Cold.", "This characteristic name cannot start or end with a dot."},
        {"con", "This characteristic name cannot be used because it's reserved by the system."},
    };
    for (const Case& c : refused)
    {
        Slot(editor, "FillWithNames", std::string("Warm, + "));
        log.mLines.clear();
        qj::EditableButton& add = *editor.GetItem(1);
        ASSERT_EQ(add.GetFullText(), " + ");
        add.SetToggleState(true);
        EXPECT_EQ(add.getWidth(), 120) << "editing widens the add item";
        add.SetText(c.typed);
        add.SetToggleState(false);
        EXPECT_EQ(Texts(editor), (std::vector<std::string>{"Warm", " + "})) << c.typed;
        EXPECT_LT(add.getWidth(), 120) << "the add item is narrow again: " << c.typed;
        EXPECT_TRUE(log.With("AddOrRemoveNames").empty()) << c.typed;
        EXPECT_TRUE(popup->IsShowing()) << c.typed;
        EXPECT_EQ(popup->GetMessageText(), c.message) << c.typed;
        EXPECT_FALSE(mLog.LinesWith(c.message).empty()) << c.typed;
        popup->Hide();
    }
    EXPECT_EQ(PresetFiles(mFolder), before);

    // A name it can carry is added, selected, and ends with the add item again.
    qj::EditableButton& add = *editor.GetItem(1);
    add.SetToggleState(true);
    add.SetText("Cold");
    add.SetToggleState(false);
    EXPECT_EQ(Texts(editor), (std::vector<std::string>{"Warm", "Cold", " + "}));
    EXPECT_EQ(editor.GetSelectedItems(), (std::vector<std::string>{"Cold", "Warm"}));
    EXPECT_EQ(log.With("AddOrRemoveNames"), (std::vector<std::string>{"AddOrRemoveNames(Cold,1)"}));
    EXPECT_FALSE(popup->IsShowing());
}
} // namespace browsergridstest
