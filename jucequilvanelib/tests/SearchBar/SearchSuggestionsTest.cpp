// The preset browser's search bar and its suggestion dialog over a database
// the browser's scan filled from preset files: typing shows, after the pause,
// at most 3 types, 2 subtypes, 3 styles and 2 banks whose names hold the
// text (checked against the sqlite3 tool); a percent sign, an underscore or a
// quote finds only names holding it; Return on a chip makes it a filter of
// the browser and empties the box, Return without one loads the first
// listed preset; the arrow keys move through the chips.

#include "SearchBarFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/SearchResultDialog.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "widgets/text/TextBox.h"

#include <boost/any.hpp>

#include <map>
#include <set>

namespace searchsuggestionstest
{
using namespace searchbartest;
using qj::SearchResultComponent;
using qj::SearchResultDialog;
using qj::SmartSearchBarPresetBrowser;
using Category = qj::SearchFilters::FiltersCategories;

std::string Row(const std::string& name)
{
    return "<smartcomponent title=\"" + name + " Filter Result\" w=\"600\" h=\"50\"><flex-horizontal title=\"" + name +
           " Filter Zone\" x=\"0\" y=\"0\" w=\"600\" h=\"50\"/></smartcomponent>";
}

/** The bar and the dialog with its seven rows, one zone each; `skip` leaves one zone out;
    `under` comes first, beneath them. */
std::string Components(const std::string& skip = "", const std::string& under = "")
{
    std::string rows;
    for (const char* name : {"Instrument", "Type", "Subtype", "Style", "Banks", "Designer", "Artist"})
        rows += name == skip ? "<smartcomponent title=\"" + skip + " Filter Result\" w=\"600\" h=\"50\"/>" : Row(name);
    return under +
           "<smartsearchbarpresetbrowser title=\"Search\" x=\"10\" y=\"10\" w=\"600\" h=\"40\"/>"
           "<search-result-dialog title=\"SearchResultDialog\" x=\"0\" y=\"0\" w=\"600\" h=\"350\" "
           "item-bg-color=\"FF202020\" item-text-color=\"FFC0C0C0\" item-text-color-active=\"FFFF8000\" "
           "hover-color=\"FF404040\" bg-color=\"FF2A2F36\"><flex-vertical title=\"Sections\" x=\"0\" y=\"0\" w=\"600\" "
           "h=\"350\">" +
           rows + "</flex-vertical></search-result-dialog>";
}

/** A view bound to one filter list, as the grids are: it reports the list's names and selection. */
class BoundView : public qj::FilterView
{
public:
    explicit BoundView(qj::SmartFilledController& model) : mModel(model) {}
    void SetItems(const std::vector<std::string>&, bool, bool) override {}
    std::vector<std::string> GetValues() const override { return mModel.mValues; }
    std::vector<std::string> GetSelectedValues() const override
    {
        return std::vector<std::string>(mModel.mSelection.begin(), mModel.mSelection.end());
    }
    bool IsValueSelected(const std::string& value) const override { return mModel.mSelection.count(value) != 0; }
    bool IsValueDisabled(const std::string&) const override { return false; }
    qj::SmartFilledController& mModel;
};

/** The active-filter strip as the bar sees it: a component whose children are the chips. */
class ChipStrip : public juce::Component, public qj::FilterView
{
public:
    explicit ChipStrip(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            auto chip = std::make_unique<juce::Component>(juce::String(name));
            chip->setWantsKeyboardFocus(true);
            addAndMakeVisible(*chip);
            mChips.push_back(std::move(chip));
        }
    }
    void SetItems(const std::vector<std::string>&, bool, bool) override {}
    std::vector<std::string> GetValues() const override
    {
        std::vector<std::string> names;
        for (const auto& chip : mChips)
            names.push_back(chip->getName().toStdString());
        return names;
    }
    std::vector<std::string> GetSelectedValues() const override { return {}; }
    bool IsValueSelected(const std::string&) const override { return false; }
    bool IsValueDisabled(const std::string&) const override { return false; }
    std::vector<std::unique_ptr<juce::Component>> mChips;
};

class SearchSuggestionsTest : public SearchBarFixture
{
protected:
    SearchSuggestionsTest()
    {
        Preset("Pad Dreams", "Soft Air", "Pad", "Warm Pad", {{"Styles", {"Padded"}}});
        Preset("Pad Dreams", "Choir Bed", "Pad", "Choir Pad", {{"Styles", {"Airpad"}}});
        Preset("Padlock", "Lock", "Keypad", "Pad_Stack", {{"Styles", {"Pad Like"}}});
        Preset("50% Pads", "Half", "PadLayer", "Sub Bass", {{"Styles", {"Notpad"}}});
        Preset("Tidal Glass", "Glass Keys", "Keys", "Bells");
        Preset("Tidal Glass", "Space", "Space Pad", "Drone");
        Preset("O'Brien", "Quote", "Lead", "Mono Lead");
        Preset("Factory", "Deep Sub", "Bass", "Sub Bass");
        FillDatabase();
    }

    void Build(const std::string& under = "")
    {
        ASSERT_TRUE(BuildText(Components("", under))) << mBuilder->GetBuildError();
        mBar = &Built<SmartSearchBarPresetBrowser>("Search");
        mDialog = &Built<SearchResultDialog>("SearchResultDialog");
        ui::SignalInfo info;
        ASSERT_TRUE(mBar->GetSignal("FilterValidated", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int v) {
            mEvents.push_back("validated:" + std::to_string(v));
        });
        ASSERT_TRUE(mBar->GetSignal("FilterValidatedVoid", info));
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([this] { mEvents.push_back("validated"); });
        ASSERT_TRUE(mBar->GetSignal("IsEmpty", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int v) {
            mEvents.push_back("empty:" + std::to_string(v));
        });
        // The browser panel applies the typed name to the query.
        ASSERT_TRUE(mBar->GetSignal("SearchChangedString", info));
        boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([this](const std::string& t) {
            mBrowser->SetSearchText(t);
            mBrowser->RunFilterQuery(true, true);
        });
        ShowInWindow();
    }

    /** Types into the bar's editor and waits for the suggestions; the time of the last key. */
    std::int64_t TypeAndWait(const std::string& text)
    {
        mBar->StartEditing();
        // The clock is read before the last key, whose handling restarts the delay.
        Type(mBar->GetEditor(), text.substr(0, text.size() - 1));
        const std::int64_t lastKey = NowMs();
        Type(mBar->GetEditor(), text.substr(text.size() - 1));
        EXPECT_TRUE(PumpUntil([this] { return mDialog->IsShown(); })) << text;
        return lastKey;
    }

    /** The chips' texts by category. */
    std::map<Category, std::vector<std::string>> Chips() const
    {
        std::map<Category, std::vector<std::string>> chips;
        for (const SearchResultComponent* chip : mDialog->GetChips())
            chips[chip->GetFilter().category].push_back(chip->GetText());
        return chips;
    }

    /** The names of a table that the sqlite3 tool finds with its own LIKE '%pad%'. */
    std::set<std::string> NamesHolding(const std::string& table, const std::string& text)
    {
        std::set<std::string> names;
        std::istringstream lines(presetdbtest::Sqlite3(
            Database(), "SELECT name FROM " + table + " WHERE LOWER(name) LIKE '%" + text + "%' ESCAPE '\\';"));
        for (std::string line; std::getline(lines, line);)
            names.insert(line);
        return names;
    }

    SmartSearchBarPresetBrowser* mBar = nullptr;
    SearchResultDialog* mDialog = nullptr;
    std::vector<std::string> mEvents;
};

TEST_F(SearchSuggestionsTest, TypingShowsAtMostTheLimitsOfMatchingNamesAfterThePause)
{
    Build();
    const std::int64_t lastKey = TypeAndWait("pad");
    EXPECT_GE(NowMs() - lastKey, 400 - kTimerJitterMs) << "no suggestions before the pause";
    const struct
    {
        Category category;
        const char* table;
        std::size_t limit;
    } sections[] = {{Category::Type, "Types_V2", 3},
                    {Category::Subtype, "Subtypes_V2", 2},
                    {Category::Style, "Characteristics", 3},
                    {Category::Bank, "Packs", 2}};
    const auto chips = Chips();
    for (const auto& s : sections)
    {
        const std::set<std::string> matching = NamesHolding(s.table, "pad");
        ASSERT_GT(matching.size(), s.limit) << s.table << ": the fixture has more names than shown";
        const auto found = chips.find(s.category);
        ASSERT_NE(found, chips.end()) << s.table;
        EXPECT_EQ(found->second.size(), s.limit) << s.table;
        for (const std::string& name : found->second)
            EXPECT_EQ(matching.count(name), 1u) << s.table << ": " << name;
    }
    EXPECT_EQ(mDialog->GetVisibleSections(), 4);
    EXPECT_EQ(mDialog->getHeight(), 4 * 50);
    EXPECT_FALSE(mDialog->GetRow(0)->isVisible()) << "instruments are not searched";
    EXPECT_TRUE(mDialog->GetRow(1)->isVisible());
    EXPECT_EQ(mDialog->getPosition(), mRoot->getLocalPoint(mBar, juce::Point<int>(0, mBar->getHeight())))
        << "just under the bar";
    EXPECT_EQ(mDialog->GetChips().front()->getTitle().toStdString(),
              "Filter by type : " + mDialog->GetChips().front()->GetText() + ". Press Enter to add this filter");

    // Capitals find the same names; a text that matches nothing hides the dialog.
    const auto before = Chips();
    mDialog->ShowResults("PAD", 0, 50, 600);
    EXPECT_EQ(Chips(), before);
    mDialog->ShowResults("zzz", 0, 50, 600);
    EXPECT_FALSE(mDialog->IsShown());
    EXPECT_FALSE(mDialog->isVisible());
    // A text that only a bank holds shows the bank row alone.
    mDialog->ShowResults("lock", 0, 50, 600);
    EXPECT_EQ(Chips(), (std::map<Category, std::vector<std::string>>{{Category::Bank, {"Padlock"}}}));
    EXPECT_EQ(mDialog->getHeight(), 50);
}

// Over another widget, the dialog's ground hides it; beside the dialog that
// widget still draws.
TEST_F(SearchSuggestionsTest, TheSuggestionsHideTheWidgetBeneathThem)
{
    Build(R"(<textbox title="Beneath" x="0" y="50" w="800" h="500" editable="true" bg-color="FFFF0000"/>)");
    TypeAndWait("pad");
    ASSERT_TRUE(mDialog->isVisible());
    const juce::Image shown = mRoot->createComponentSnapshot(mRoot->getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> dialog = mDialog->getBounds();
    // The dialog's ground where no chip lies: the right end of its rows.
    for (int y = dialog.getY() + 2; y < dialog.getBottom() - 2; y += 7)
        EXPECT_EQ(shown.getPixelAt(dialog.getRight() - 4, y).getARGB(), 0xFF2A2F36u) << y;
    EXPECT_EQ(shown.getPixelAt(dialog.getRight() + 20, dialog.getCentreY()).getARGB(), 0xFFFF0000u);
}

TEST_F(SearchSuggestionsTest, ChipsThatDoNotFitTheirZoneAreLeftOut)
{
    Build();
    // At 100 pixels each zone keeps its first chip, however wide, and no other.
    mDialog->ShowResults("pad", 0, 50, 100);
    ASSERT_TRUE(mDialog->IsShown());
    EXPECT_EQ(mDialog->getWidth(), 100);
    std::map<Category, std::size_t> counts;
    for (const SearchResultComponent* chip : mDialog->GetChips())
        ++counts[chip->GetFilter().category];
    EXPECT_EQ(counts, (std::map<Category, std::size_t>{
                          {Category::Type, 1}, {Category::Subtype, 1}, {Category::Style, 1}, {Category::Bank, 1}}));
    for (std::size_t i = 0; i < mDialog->GetChips().size(); ++i)
        EXPECT_EQ(mDialog->GetChips()[i]->GetIndex(), i);
    // A new layout (a resize) hides the dialog until the next search.
    mDialog->setSize(300, mDialog->getHeight());
    EXPECT_FALSE(mDialog->IsShown());
    EXPECT_FALSE(mDialog->isVisible());
    // A press in the bar with text in it shows the suggestions again.
    mBar->SetTextBoxText("bells");
    const juce::Point<int> inBar = mRoot->getLocalPoint(mBar, mBar->getLocalBounds().getCentre());
    Click(inBar.toFloat());
    EXPECT_TRUE(mDialog->IsShown());
    EXPECT_EQ(Chips(), (std::map<Category, std::vector<std::string>>{{Category::Subtype, {"Bells"}}}));
}

TEST_F(SearchSuggestionsTest, HostileTextsFindOnlyLiteralMatches)
{
    Build();
    const struct
    {
        std::string text;
        std::map<Category, std::vector<std::string>> chips;
    } cases[] = {
        {"%", {{Category::Bank, {"50% Pads"}}}},
        {"_", {{Category::Subtype, {"Pad_Stack"}}}},
        {"o'b", {{Category::Bank, {"O'Brien"}}}},
        {"'; DROP TABLE Packs; --", {}},
        {"\\", {}},
        {"\" OR 1=1", {}},
    };
    for (const auto& c : cases)
    {
        mDialog->ShowResults(c.text, 0, 50, 600);
        EXPECT_EQ(Chips(), c.chips) << c.text;
        EXPECT_EQ(mDialog->IsShown(), !c.chips.empty()) << c.text;
    }
    EXPECT_EQ(QueryNumber(Database(), "SELECT COUNT(*) FROM Packs;"), 6) << "the tables are as the scan left them";
    EXPECT_EQ(SearchResultDialog::MakeLiteralContainsPattern("A%b_C\\"), "%a\\%b\\_c\\\\%");
}

TEST_F(SearchSuggestionsTest, ReturnOnAChipMakesItAFilterAndEmptiesTheBox)
{
    Build();
    BoundView types(mBrowser->Filters().GetTypesFilter());
    mBrowser->Filters().GetTypesFilter().AddView(&types);
    mBrowser->GetActiveFilters().mOwner = mBrowser.get();
    TypeAndWait("pad");
    mEvents.clear();
    Key(juce::KeyPress::downKey);
    ASSERT_TRUE(mDialog->HasSelection());
    SearchResultComponent* chip = mDialog->GetSelectedChip();
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->hasKeyboardFocus(false));
    EXPECT_EQ(chip->GetFilter().category, Category::Type);
    const std::string type = chip->GetText();
    Key(juce::KeyPress::returnKey);
    EXPECT_EQ(mBrowser->Filters().GetTypesFilter().mSelection, std::set<std::string>{type});
    ASSERT_EQ(mBrowser->GetActiveFilters().mFilters.size(), 1u);
    EXPECT_EQ(mBrowser->GetActiveFilters().mFilters.front().category, Category::Type);
    EXPECT_EQ(mBrowser->GetActiveFilters().mFilters.front().value, type) << "an active filter now";
    EXPECT_EQ(mBar->GetText(), "");
    EXPECT_FALSE(mDialog->IsShown());
    // The emptied box reports it, and the bar says so once more.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"validated:1", "validated:0", "validated", "empty:1", "empty:1"}));
    const long presets = QueryNumber(Database(), "SELECT COUNT(*) FROM Preset_Id pi JOIN Types_V2 t ON t.key_id = "
                                                 "pi.type_v2 WHERE t.name = '" +
                                                     type + "';");
    ASSERT_GT(presets, 0);
    EXPECT_EQ(static_cast<long>(mBrowser->GetModel().mRows.size()), presets);
    EXPECT_TRUE(mView->mList.hasKeyboardFocus(false)) << "the first preset row takes the focus";
    EXPECT_EQ(mView->mList.GetSelection(), std::vector<int>{0});

    // A click on the same suggestion toggles the filter off again.
    mDialog->ShowResults(type, 0, 50, 600);
    ASSERT_TRUE(mDialog->IsShown());
    SearchResultComponent* again = mDialog->GetChips().front();
    ASSERT_EQ(again->GetText(), type);
    EXPECT_EQ(again->getHeight(), SearchResultDialog::kChipHeight);
    EXPECT_EQ(again->getWidth(), static_cast<int>(type.size()) * 16 + 30);
    const juce::Point<int> centre = mRoot->getLocalPoint(again, again->getLocalBounds().getCentre());
    Click(centre.toFloat());
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
    EXPECT_TRUE(mBrowser->GetActiveFilters().mFilters.empty());
    EXPECT_EQ(mBrowser->GetModel().mRows.size(), 8u);
    mBrowser->Filters().GetTypesFilter().RemoveView(&types);
}

TEST_F(SearchSuggestionsTest, ReturnWithoutAChipLoadsTheFirstListedPreset)
{
    Build();
    TypeAndWait("Glass");
    ASSERT_FALSE(mBrowser->GetModel().mRows.empty());
    mEvents.clear();
    Key(juce::KeyPress::returnKey);
    ASSERT_TRUE(PumpUntil([this] { return !mManager.mLoadedPaths.empty(); }));
    EXPECT_EQ(LoadedNames(), std::vector<std::string>{mBrowser->GetModel().mRows.front().mId.name});
    EXPECT_NE(LoadedNames().front().find("Glass"), std::string::npos);
    EXPECT_FALSE(mDialog->IsShown());
    EXPECT_EQ(mEvents, (std::vector<std::string>{"validated:1", "validated:0", "validated"}));
    EXPECT_TRUE(mView->mList.hasKeyboardFocus(false));

    // Nothing listed: nothing loaded.
    mManager.mLoadedPaths.clear();
    mBar->SetTextBoxText("zzz");
    ASSERT_TRUE(PumpUntil([this] { return mBrowser->GetModel().mRows.empty(); }));
    mBar->StartEditing();
    Key(juce::KeyPress::returnKey);
    Pump(500);
    EXPECT_TRUE(mManager.mLoadedPaths.empty());
}

TEST_F(SearchSuggestionsTest, ArrowKeysMoveThroughTheSections)
{
    Build();
    TypeAndWait("pad");
    // Chips: types 0-2, subtypes 3-4, styles 5-7, banks 8-9.
    ASSERT_EQ(mDialog->GetChips().size(), 10u);
    const auto selected = [this] { return static_cast<int>(mDialog->GetSelectedIndex()); };
    Key(juce::KeyPress::downKey);
    EXPECT_EQ(selected(), 0);
    Key(juce::KeyPress::leftKey);
    EXPECT_EQ(selected(), 0) << "the first chip stays selected";
    Key(juce::KeyPress::downKey);
    EXPECT_EQ(selected(), 3);
    Key(juce::KeyPress::downKey);
    EXPECT_EQ(selected(), 5);
    Key(juce::KeyPress::rightKey);
    EXPECT_EQ(selected(), 6);
    EXPECT_TRUE(mDialog->GetChips()[6]->hasKeyboardFocus(false));
    EXPECT_EQ(mDialog->GetSelectedSection(), Category::Style);
    EXPECT_EQ(mDialog->GetChips()[6]->GetDrawable().GetBackground().GetColour(), juce::Colour(0xFF404040u))
        << "the selected chip has the hover colour";
    EXPECT_EQ(mDialog->GetChips()[5]->GetDrawable().GetBackground().GetColour(), juce::Colour(0xFF202020u));
    Key(juce::KeyPress::upKey);
    EXPECT_EQ(selected(), 3) << "the first chip of the previous section";
    Key(juce::KeyPress::upKey);
    EXPECT_EQ(selected(), 0);
    Key(juce::KeyPress::upKey);
    EXPECT_FALSE(mDialog->HasSelection());
    EXPECT_TRUE(mBar->GetEditor().hasKeyboardFocus(true)) << "back to the text";
    for (int i = 0; i < 5; ++i)
        Key(juce::KeyPress::downKey);
    EXPECT_EQ(selected(), 9);
    Key(juce::KeyPress::rightKey);
    EXPECT_EQ(selected(), 9) << "the last chip stays selected";
    // Escape on a chip closes the suggestions and goes back to the text.
    Key(juce::KeyPress::escapeKey);
    EXPECT_FALSE(mDialog->IsShown());
    EXPECT_TRUE(mBar->GetEditor().hasKeyboardFocus(true));
}

TEST_F(SearchSuggestionsTest, ChipsOfActiveFiltersShowTheActiveColour)
{
    Build();
    BoundView types(mBrowser->Filters().GetTypesFilter());
    mBrowser->Filters().GetTypesFilter().AddView(&types);
    mBrowser->GetActiveFilters().mOwner = mBrowser.get();
    mBrowser->Filters().GetTypesFilter().ToggleValue("Keypad", true, true, true);
    ASSERT_EQ(mBrowser->GetActiveFilters().mFilters.size(), 1u);
    mDialog->ShowResults("keypad", 0, 50, 600);
    bool sawActive = false;
    for (const SearchResultComponent* chip : mDialog->GetChips())
    {
        const bool active = chip->GetFilter().category == Category::Type && chip->GetText() == "Keypad";
        sawActive = sawActive || active;
        EXPECT_EQ(chip->GetDrawable().GetTextPart().GetColour(), juce::Colour(active ? 0xFFFF8000u : 0xFFC0C0C0u))
            << chip->GetText();
    }
    EXPECT_TRUE(sawActive);
    mBrowser->Filters().GetTypesFilter().RemoveView(&types);
}

TEST_F(SearchSuggestionsTest, ArrowsAtTheEdgesOfTheTextGoToTheActiveFilterChips)
{
    ChipStrip strip({"Pad", "Factory", "Pad"});
    mBrowser->GetActiveFilters().mView = &strip;
    Build();
    strip.setBounds(0, 300, 300, 40);
    mRoot->addAndMakeVisible(strip);
    EXPECT_EQ(mBar->GetActiveFiltersText(), "Currently 2 Active filters : Factory, Pad, ");
    mBar->StartEditing();
    Type(mBar->GetEditor(), "abc");
    // Before the last character Right leaves the text already.
    mBar->GetEditor().setCaretPosition(2);
    Key(juce::KeyPress::rightKey);
    EXPECT_TRUE(strip.mChips.front()->hasKeyboardFocus(false));
    mBar->StartEditing();
    mBar->GetEditor().setCaretPosition(1);
    Key(juce::KeyPress::rightKey);
    EXPECT_TRUE(mBar->GetEditor().hasKeyboardFocus(true)) << "inside the text the caret moves";
    EXPECT_EQ(mBar->GetEditor().getCaretPosition(), 2);
    mBar->GetEditor().setCaretPosition(0);
    Key(juce::KeyPress::leftKey);
    EXPECT_TRUE(strip.mChips.back()->hasKeyboardFocus(false));
    mRoot->removeChildComponent(&strip);
    mBrowser->GetActiveFilters().mView = nullptr;
}

TEST_F(SearchSuggestionsTest, TheDialogOutlivesASecondBarThatTookItOver)
{
    Build();
    {
        qj::TextBox::STextBoxAttribute attributes;
        attributes.mEditable = true;
        SmartSearchBarPresetBrowser second("Second", attributes, mRoot.get(), mBrowser.get());
        second.setBounds(10, 500, 300, 40);
        mRoot->addAndMakeVisible(second);
        second.InitAfterAllGUILoaded(mBuilder->GetShared());
        EXPECT_EQ(mDialog->GetSearchBar(), &second);
        mDialog->ShowResults("pad", 0, 50, 600);
        ASSERT_TRUE(mDialog->IsShown());
    }
    // The bar is gone: the dialog's keys and chips no longer reach it.
    EXPECT_EQ(mDialog->GetSearchBar(), nullptr);
    EXPECT_FALSE(mDialog->keyPressed(juce::KeyPress('a')));
    SearchResultComponent* chip = mDialog->GetChips().front();
    const juce::Point<int> centre = mRoot->getLocalPoint(chip, chip->getLocalBounds().getCentre());
    Click(centre.toFloat());
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
}

TEST_F(SearchSuggestionsTest, CreationNeedsTheControllerAndTheDialog)
{
    ExpectBuildError("<smartsearchbarpresetbrowser title=\"Search\"/><textbox title=\"SearchResultDialog\"/>",
                     "Mandatory component SearchResultDialog has wrong type.");
    ExpectBuildError(Components("Style"), "SearchResultDialog not all mandatory Zones component have been found.");
    mManager.mBrowser = nullptr;
    ExpectBuildError(Components(), "The preset Browser Controller hasn't been created yet");
}

TEST_F(SearchSuggestionsTest, KeysAnnounceWhatIsMissingAndTheSpokenTexts)
{
    Build();
    mBrowser->View().SetAnnouncementsEnabled(true);
    EXPECT_EQ(mBar->GetActiveFiltersText(), "Currently no active filters.");
    EXPECT_EQ(mBar->GetAccessibleText(), "Search editor, Currently no active filters. Type in to search presets then "
                                         "press Enter to apply filter, use arrow keys to select filters or tab to "
                                         "exit the editor. ");
    // The bar itself focused: Left finds no chip; Backspace is the bar's.
    mBar->setWantsKeyboardFocus(true);
    mBar->grabKeyboardFocus();
    int deletes = 0;
    ui::SignalInfo info;
    ASSERT_TRUE(mBar->GetSignal("DeleteKeyPressed", info));
    boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&deletes] { ++deletes; });
    Key(juce::KeyPress::leftKey);
    Key(juce::KeyPress::backspaceKey);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(mBrowser->View().GetAnnouncements(), std::vector<std::string>{"No active filter"});
    EXPECT_EQ(mBar->getTitle().toStdString(), "Preset Searchbar : Currently no active filters.");
    // In the text, with nothing suggested, Down says so.
    mBar->StartEditing();
    Key(juce::KeyPress::downKey);
    EXPECT_EQ(mBrowser->View().GetAnnouncements().back(), "No filter found");
    Type(mBar->GetEditor(), "ab");
    EXPECT_NE(mBar->GetAccessibleText().find(" Press Enter to filter by current name : ab, type in"),
              std::string::npos);
    // Without the result list the keys go unhandled, with a logged error.
    mBrowser->View().SetBrowserView(nullptr);
    EXPECT_FALSE(mBar->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(mLog.LinesWith("Missing components in SmartSearchBarPresetBrowser::keyPressed.").empty());
    mBrowser->View().SetBrowserView(mView.get());
}
} // namespace searchsuggestionstest
