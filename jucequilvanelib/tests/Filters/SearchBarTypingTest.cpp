// Typing into the preset browser's search bar with key presses that the
// window's peer delivers, as a keyboard does, on a virtual X server: the
// suggestions come no earlier than the pause after the last key and hold
// only names with the typed text, Down and Return make the first suggestion
// a filter and empty the box, and keys of characters that names cannot hold,
// or beyond 32 characters, leave the box as it was.

#include "SearchBarFixture.h"

#include "KeyTyping.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/SearchResultDialog.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"

#include <algorithm>
#include <cctype>

namespace searchbartypingtest
{
using namespace searchbartest;
using qj::SearchResultDialog;
using qj::SmartSearchBarPresetBrowser;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class SearchBarTypingTest : public SearchBarFixture
{
protected:
    SearchBarTypingTest()
    {
        Preset("Pad Dreams", "Soft Air", "Pad", "Warm Pad", {{"Styles", {"Padded"}}});
        Preset("Padlock", "Lock", "Keypad", "Pad_Stack");
        Preset("Tidal Glass", "Glass Keys", "Keys", "Bells");
        Preset("Factory", "Deep Sub", "Bass", "Sub Bass");
        FillDatabase();
        const std::string rows = [] {
            std::string text;
            for (const char* name : {"Instrument", "Type", "Subtype", "Style", "Banks", "Designer", "Artist"})
                text += std::string("<smartcomponent title=\"") + name +
                        " Filter Result\" w=\"600\" h=\"50\"><flex-horizontal title=\"" + name +
                        " Filter Zone\" x=\"0\" y=\"0\" w=\"600\" h=\"50\"/></smartcomponent>";
            return text;
        }();
        EXPECT_TRUE(BuildText("<smartsearchbarpresetbrowser title=\"Search\" x=\"10\" y=\"10\" w=\"600\" h=\"40\"/>"
                              "<search-result-dialog title=\"SearchResultDialog\" x=\"0\" y=\"0\" w=\"600\" "
                              "h=\"350\"><flex-vertical title=\"Sections\" x=\"0\" y=\"0\" w=\"600\" h=\"350\">" +
                              rows + "</flex-vertical></search-result-dialog>"))
            << mBuilder->GetBuildError();
        mBar = &Built<SmartSearchBarPresetBrowser>("Search");
        mDialog = &Built<SearchResultDialog>("SearchResultDialog");
        ShowInWindow();
    }

    /** A click on the bar, then each character as a key press of the window. */
    void TypeKeys(const std::string& text)
    {
        const juce::Point<int> centre = mRoot->getLocalPoint(mBar, mBar->getLocalBounds().getCentre());
        if (!mBar->GetEditor().hasKeyboardFocus(true))
        {
            Click(centre.toFloat());
            ASSERT_TRUE(PumpUntil([this] { return mBar->GetEditor().hasKeyboardFocus(true); }));
        }
        filtermoretest::TypeKeys(*mRoot->getPeer(), text);
    }

    SmartSearchBarPresetBrowser* mBar = nullptr;
    SearchResultDialog* mDialog = nullptr;
};

TEST_F(SearchBarTypingTest, TypedKeysShowMatchingSuggestionsAfterThePauseAndReturnMakesOneAFilter)
{
    // The clock is read before the last key, whose handling restarts the delay.
    TypeKeys("Pa");
    const std::int64_t lastKey = NowMs();
    TypeKeys("D");
    EXPECT_EQ(mBar->GetEditor().getText().toStdString(), "PaD");
    EXPECT_FALSE(mDialog->IsShown()) << "nothing before the pause";
    ASSERT_TRUE(PumpUntil([this] { return mDialog->IsShown(); }));
    EXPECT_GE(NowMs() - lastKey, 400 - kTimerJitterMs);
    ASSERT_FALSE(mDialog->GetChips().empty());
    for (const qj::SearchResultComponent* chip : mDialog->GetChips())
        EXPECT_NE(Lower(chip->GetText()).find("pad"), std::string::npos) << chip->GetText();

    Key(juce::KeyPress::downKey);
    qj::SearchResultComponent* chip = mDialog->GetSelectedChip();
    ASSERT_NE(chip, nullptr);
    ASSERT_EQ(chip->GetFilter().category, qj::SearchFilters::FiltersCategories::Type);
    const std::string type = chip->GetText();
    Key(juce::KeyPress::returnKey);
    EXPECT_EQ(mBrowser->Filters().GetTypesFilter().mSelection, std::set<std::string>{type})
        << "the type filters the presets";
    EXPECT_EQ(mBar->GetText(), "");
    EXPECT_FALSE(mDialog->IsShown());
}

TEST_F(SearchBarTypingTest, KeysOfCharactersNamesCannotHoldOrBeyondTheLengthChangeNothing)
{
    TypeKeys("a/b*c");
    EXPECT_EQ(mBar->GetEditor().getText().toStdString(), "abc");
    const std::string forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    mBar->SetTextBoxText("");
    TypeKeys(forty);
    EXPECT_EQ(mBar->GetEditor().getText().toStdString(), forty.substr(0, 32));
    EXPECT_EQ(mBar->GetText(), forty.substr(0, 32));
}
} // namespace searchbartypingtest
