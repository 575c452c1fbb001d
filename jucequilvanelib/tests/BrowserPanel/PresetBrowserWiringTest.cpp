// The browser panel with the real search bar, suggestion dialog, filter grids
// and chip strip inside it, wired by the GUI's connections as the product's
// editor wires them: the count shows as soon as the editor is built, typed
// text narrows the rows after the bar's pause, and the controller's calls
// reach the panel's own search bar and result list.

#include "BrowserListFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"
#include "PresetBrowser/gui/SmartSearchBarSupport.h"
#include "PresetBrowser/BrowserViewState.h"
#include "widgets/text/TextBox.h"

namespace
{
using namespace browserlisttest;

std::string SuggestionRows()
{
    std::string rows;
    for (const char* name : {"Instrument", "Type", "Subtype", "Style", "Banks", "Designer", "Artist"})
        rows += std::string("<smartcomponent title=\"") + name + " Filter Result\" w=\"300\" h=\"30\">" +
                "<flex-horizontal title=\"" + name + " Filter Zone\" x=\"0\" y=\"0\" w=\"300\" h=\"30\"/>" +
                "</smartcomponent>";
    return rows;
}

/** The panel as the product lays it out, smaller. */
std::string Panel()
{
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + BrowserXml() +
           R"(<smartsearchbarpresetbrowser title="searchbar" x="0" y="0" w="200" h="20"/>
      <textbox title="Count" x="210" y="0" w="150" h="20" editable="false"/>
      <smartfilledtypes title="List Types Filter" x="0" y="0" w="100" h="40" elem-by-row="2" item-h="18"/>
      <smartfilledcomponent title="List Packs Filter" x="100" y="0" w="100" h="20" elem-by-row="2" item-h="18"/>
      <activefilterscomponent title="Active Filters" x="200" y="20" w="200" h="20" item-h="18" cross="1"/>
      <search-result-dialog title="SearchResultDialog" x="0" y="20" w="300" h="210">
        <flex-vertical title="Sections" x="0" y="0" w="300" h="210">)" +
           SuggestionRows() + R"(</flex-vertical></search-result-dialog></presetbrowser>)";
}

const char* kConnections = R"(<actions>
  <connect signal="SearchChanged" src="searchbar" slot="UpdateSearchBar" dest="Browser"/>
  <connect signal="NumSelectedText" src="PRL Header" slot="SetTextBoxText" dest="Count"/>
</actions>)";

class PresetBrowserWiringTest : public BrowserListTest
{
protected:
    qj::PresetBrowser& Browser() { return *Built<qj::PresetBrowser>("Browser"); }
    qj::SmartSearchBarPresetBrowser& Bar() { return *Built<qj::SmartSearchBarPresetBrowser>("searchbar"); }
    std::string CountText() { return Built<qj::TextBox>("Count")->GetEditor().getText().toStdString(); }
};

TEST_F(PresetBrowserWiringTest, TheCountShowsAtOnceAndTypedTextNarrowsTheRows)
{
    ASSERT_TRUE(Build(Panel(), kConnections)) << mBuilder->GetBuildError();
    // The grids were found: the panel is the controller's view with them.
    EXPECT_EQ(mBrowser->View().GetBrowserView(), static_cast<qj::IPresetBrowserView*>(&Browser()));
    EXPECT_FALSE(mBrowser->Filters().GetTypesFilter().mViews.empty());
    EXPECT_EQ(Browser().GetSearchBar(), &Bar());
    EXPECT_EQ(CountText(), "6 presets");

    ShowRoot();
    Bar().StartEditing();
    for (const char c : std::string("pad"))
        Bar().GetEditor().insertTextAtCaret(juce::String::charToString(static_cast<juce::juce_wchar>(c)));
    ASSERT_TRUE(PumpUntil([this] { return List().GetRows().size() == 2u; }, 3000)) << List().GetRows().size();
    EXPECT_EQ(mBrowser->GetSearchText(), "pad");
    EXPECT_EQ(CountText(), "2 presets");
    for (const qj::SBrowserRow& row : List().GetRows())
        EXPECT_NE(juce::String(row.mText1).containsIgnoreCase("pad"), false) << row.mText1;

    // Emptied, the box brings every row back.
    Bar().ClearSearchBar();
    ASSERT_TRUE(PumpUntil([this] { return List().GetRows().size() == 6u; }, 3000)) << List().GetRows().size();
    EXPECT_EQ(CountText(), "6 presets");
}

TEST_F(PresetBrowserWiringTest, TheControllersCallsReachTheBarAndTheList)
{
    ASSERT_TRUE(Build(Panel(), kConnections)) << mBuilder->GetBuildError();
    qj::IPresetBrowserView& view = *mBrowser->View().GetBrowserView();
    // Not on screen: the bar cannot take the focus.
    EXPECT_FALSE(view.FocusSearchBar(true));
    ShowRoot();
    EXPECT_EQ(qj::FindPresetResultList(mBrowser.get()), static_cast<qj::ResultList*>(&List()));

    ASSERT_TRUE(view.FocusSearchBar(true));
    EXPECT_TRUE(PumpUntil([this] { return Bar().GetEditor().hasKeyboardFocus(false); }, 1000));
    view.FocusResultList();
    EXPECT_TRUE(PumpUntil([this] { return List().hasKeyboardFocus(true); }, 1000));
    EXPECT_FALSE(Bar().GetEditor().hasKeyboardFocus(true));

    int shown = -1;
    ui::SignalInfo info;
    ASSERT_TRUE(Browser().GetSignal("ShowHideResultButton", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&shown](int open) { shown = open; });
    view.ShowHideResultButton(1);
    EXPECT_EQ(shown, 1);
    view.CloseFilterPanels();
    EXPECT_EQ(shown, 0);
}
} // namespace
