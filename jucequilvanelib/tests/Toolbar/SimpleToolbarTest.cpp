// The simple preset toolbar built from GUI XML over the real browser: its list
// popup read back (ticks follow the last choice and the filters), the
// narrowing to a bank, a type or all presets in the browser's rows, a
// dismissed popup, and the inline deletion with its refusal and confirmation.

#include "PresetToolbarTestSupport.h"
#include "ToolbarMenuLines.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/SimpleBrowserToolbarPreset.h"

using namespace toolbartest;

namespace
{
using Simple = qj::SimpleBrowserToolbarPreset;

/** The texts of the ticked entries, sub-menus included. */
std::vector<std::string> Ticked(const juce::PopupMenu& menu)
{
    std::vector<std::string> ticked;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back(it.getItem().text.toStdString());
    return ticked;
}

/** The result id of the entry of that text; 0 when there is none. */
int IdOf(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == text && it.getItem().subMenu == nullptr)
            return it.getItem().itemID;
    return 0;
}

class SimpleToolbar : public ToolbarFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("simple-toolbar.xml")) << mBuilder->GetBuildError(); }

    Simple& Toolbar()
    {
        auto* toolbar = dynamic_cast<Simple*>(mBuilder->FindComponent("Toolbar"));
        if (toolbar == nullptr)
            throw std::runtime_error("no simple toolbar was built");
        return *toolbar;
    }

    /** Opens the list popup and chooses the entry of that text. */
    void Pick(const std::string& text)
    {
        const juce::PopupMenu menu = Toolbar().BuildPresetListMenu();
        const int id = IdOf(menu, text);
        ASSERT_NE(id, 0) << text;
        Toolbar().TakeListChoice(id);
    }

    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const auto& row : mBrowser->GetModel().mRows)
            names.push_back(row.mId.name);
        return names;
    }

    qj::IMessagePopup& Popup()
    {
        if (Toolbar().mMessagePopup == nullptr)
            throw std::runtime_error("the toolbar found no message popup");
        return *Toolbar().mMessagePopup;
    }
};

TEST_F(SimpleToolbar, TheListPopupOffersAllTheBanksAndTheTypes)
{
    Simple& toolbar = Toolbar();
    EXPECT_EQ(toolbar.mPresetListFilter, Simple::eFilterAll);
    const juce::PopupMenu menu = toolbar.BuildPresetListMenu();
    EXPECT_EQ(Lines(menu), (std::vector<std::string>{"ALL", "---", "Banks", "  Factory", "  My Bank", "  Tidal Glass",
                                                     "Types", "  Bass", "  Pad", "Delete current", "---"}));
    EXPECT_EQ(Ticked(menu), (std::vector<std::string>{"ALL"}));
    EXPECT_LT(IdOf(menu, "Delete current"), 0);

    toolbar.mInlineDelete = false;
    EXPECT_FALSE(Has(Lines(toolbar.BuildPresetListMenu()), "Delete current"));
}

TEST_F(SimpleToolbar, ABankATypeOrAllNarrowTheBrowsersRows)
{
    Simple& toolbar = Toolbar();
    Pick("My Bank");
    EXPECT_EQ(toolbar.mPresetListFilter, Simple::eFilterBank);
    EXPECT_EQ(mBrowser->Filters().GetPacksFilter().mSelection, (std::set<std::string>{"My Bank"}));
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Omega"}));
    EXPECT_EQ(Ticked(toolbar.BuildPresetListMenu()), (std::vector<std::string>{"My Bank"}));

    Pick("Bass");
    EXPECT_EQ(toolbar.mPresetListFilter, Simple::eFilterType);
    EXPECT_TRUE(mBrowser->Filters().GetPacksFilter().mSelection.empty());
    EXPECT_EQ(mBrowser->Filters().GetTypesFilter().mSelection, (std::set<std::string>{"Bass"}));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Ticked(toolbar.BuildPresetListMenu()), (std::vector<std::string>{"Bass"}));

    Pick("ALL");
    EXPECT_EQ(toolbar.mPresetListFilter, Simple::eFilterAll);
    EXPECT_TRUE(mBrowser->Filters().GetPacksFilter().mSelection.empty());
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(RowNames().size(), 4u);
    EXPECT_EQ(Ticked(toolbar.BuildPresetListMenu()), (std::vector<std::string>{"ALL"}));
}

TEST_F(SimpleToolbar, OnlyTheFirstSelectedBankShowsTickedAndOnlyAfterABankWasChosen)
{
    Simple& toolbar = Toolbar();
    mBrowser->Filters().GetPacksFilter().SetSelection({"Tidal Glass", "My Bank"}, false);
    EXPECT_EQ(Ticked(toolbar.BuildPresetListMenu()), (std::vector<std::string>{"ALL"}));
    toolbar.mPresetListFilter = Simple::eFilterBank;
    EXPECT_EQ(Ticked(toolbar.BuildPresetListMenu()), (std::vector<std::string>{"My Bank"}));
}

TEST_F(SimpleToolbar, ADismissedPopupChangesNothing)
{
    Simple& toolbar = Toolbar();
    Pick("My Bank");
    const std::vector<std::string> rows = RowNames();
    // The popup runs its own loop: a timer closes it once it shows, noting the button's state.
    struct Dismisser : juce::Timer
    {
        void timerCallback() override
        {
            toggledWhileShown = button->GetToggleState();
            if (juce::PopupMenu::dismissAllActiveMenus())
            {
                dismissed = true;
                stopTimer();
            }
        }
        Quilvane::JuceQuilvaneLib::Button* button = nullptr;
        bool toggledWhileShown = false;
        bool dismissed = false;
    } dismisser;
    dismisser.button = toolbar.mPresetNameButton;
    dismisser.startTimer(10);
    toolbar.OpenPresetList(toolbar.mPresetNameButton);
    ASSERT_TRUE(dismisser.dismissed);
    EXPECT_TRUE(dismisser.toggledWhileShown);
    EXPECT_FALSE(toolbar.mPresetNameButton->GetToggleState());
    EXPECT_EQ(toolbar.mPresetListFilter, Simple::eFilterBank);
    EXPECT_EQ(mBrowser->Filters().GetPacksFilter().mSelection, (std::set<std::string>{"My Bank"}));
    EXPECT_EQ(RowNames(), rows);
}

TEST_F(SimpleToolbar, AFactoryPresetIsNotDeletedOutsideTheSoundDesignMode)
{
    LoadRow(0);
    ASSERT_TRUE(mManager.GetCurrentPresetData().id.isFactory);
    Pick("Delete current");
    EXPECT_EQ(Popup().GetKind(), qj::IMessagePopup::kDelete);
    EXPECT_EQ(Popup().GetMessageText(), "You are not allowed to delete the selected preset");
    EXPECT_EQ(Popup().GetButtonLabel(0), "Ok");
    EXPECT_FALSE(Popup().IsButtonVisible(1));
    Popup().OnButtonClicked(0);
    EXPECT_EQ(RowNames().size(), 4u);
    EXPECT_EQ(Toolbar().mPresetListFilter, Simple::eFilterAll);
}

TEST_F(SimpleToolbar, AUserPresetIsDeletedOnceConfirmed)
{
    LoadRow(3);
    ASSERT_EQ(mManager.GetCurrentPresetData().id.name, "Omega");
    ASSERT_TRUE(fs::exists(mUser));
    Pick("Delete current");
    EXPECT_EQ(Popup().GetMessageText(), "Are you sure you want to delete preset Omega?");
    EXPECT_EQ(Popup().GetButtonLabel(1), "Cancel");
    Popup().OnButtonClicked(1);
    EXPECT_TRUE(fs::exists(mUser));
    EXPECT_EQ(RowNames().size(), 4u);

    Pick("Delete current");
    Popup().OnButtonClicked(0);
    EXPECT_FALSE(fs::exists(mUser));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(SimpleToolbar, APartsToolbarDeletesItsPartAndALaterPartTheMainPreset)
{
    qj::PresetData current = mManager.GetCurrentPresetData();
    current.id = qj::PresetDataId("User", "Main", "Pad", "", 1);
    current.parts = {qj::PresetDataId("User", "First", "Pad", "", 0), qj::PresetDataId("User", "Second", "Pad", "", 0)};
    mManager.SetCurrentPresetData(current);
    Simple& toolbar = Toolbar();
    const struct
    {
        unsigned part;
        const char* target;
    } cases[] = {{0, "Main"}, {1, "First"}, {2, "Second"}, {3, "Main"}};
    for (const auto& each : cases)
    {
        toolbar.mPartIndex = each.part;
        EXPECT_EQ(toolbar.GetDeletionTarget().name, each.target) << each.part;
    }
}

TEST_F(SimpleToolbar, WithoutABrowserControllerThePopupNeverOpens)
{
    Simple& toolbar = Toolbar();
    mManager.mBrowser = nullptr;
    try
    {
        toolbar.OpenPresetList(toolbar.mPresetNameButton);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
    }
    EXPECT_FALSE(toolbar.mPresetNameButton->GetToggleState());
    mManager.mBrowser = mBrowser.get();
}
} // namespace
