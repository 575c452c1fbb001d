// The local preset combobox browser on a manager over a scratch folder: the
// menu lists the factory then the user presets with the save entries and the
// custom entry, a chosen entry loads into the browser's slot and shows its
// name, the removal asks first and removes the file, next and previous wrap
// around, the manager's name changes reach the browser, and a browser
// without manager or with a continuous parameter stops the build.

#include "LocalPresetFixture.h"

#include "BareXServer.h"
#include "localpresets/LocalPresetComboboxBrowser.h"

#include <boost/any.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace framemoretest;
using Quilvane::JuceQuilvaneLib::LocalPresetComboboxBrowser;
using Quilvane::JuceQuilvaneLib::LocalPresetMenuState;
using Quilvane::JuceQuilvaneLib::LocalPresetPopupItem;

/** One entry of a menu as the user sees it. */
struct Entry
{
    int mId;
    std::string mText;
    bool mEnabled;
    bool mTicked;
    bool mDeletable;
    bool operator==(const Entry& other) const
    {
        return mId == other.mId && mText == other.mText && mEnabled == other.mEnabled && mTicked == other.mTicked &&
               mDeletable == other.mDeletable;
    }
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{" << entry.mId << " '" << entry.mText << "' " << entry.mEnabled << entry.mTicked << entry.mDeletable
               << "}";
}

class LocalPresetComboboxBrowserTest : public LocalPresetFixture
{
protected:
    LocalPresetComboboxBrowserTest() : LocalPresetFixture("local-combo-presets")
    {
        WritePreset("Factory", "Default", "0.1");
        WritePreset("Factory", "Bright", "0.2");
        WritePreset("User", "Mine", "0.3");
        WritePreset("User", "Global", "0.4");
    }

    bool BuildBrowser(const std::string& attributes)
    {
        return BuildWithManager("<localpresetcombobrowser title=\"Combo\" x=\"0\" y=\"0\" w=\"200\" h=\"20\" " +
                                    attributes + "/>",
                                "Combo");
    }
    LocalPresetComboboxBrowser& Combo() { return BuiltAs<LocalPresetComboboxBrowser>("Combo"); }

    /** Opens the menu by a press; the menu "answers" `choice` (asking for the
        removal when `remove`), after its entries were read. */
    std::vector<Entry> PressAndChoose(int choice, bool remove = false)
    {
        std::vector<Entry> entries;
        Combo().SetMenuRunner([&entries, choice, remove](LocalPresetMenuState& state, juce::Component&) {
            std::size_t custom = 0;
            for (juce::PopupMenu::MenuItemIterator it(state.mMenu); it.next();)
            {
                const juce::PopupMenu::Item& item = it.getItem();
                if (item.isSeparator)
                    entries.push_back({0, "-", true, false, false});
                else if (item.isSectionHeader)
                    entries.push_back({0, "[" + item.text.toStdString() + "]", true, false, false});
                else if (item.customComponent != nullptr)
                {
                    const auto& preset = *state.mItems.at(custom++);
                    entries.push_back({item.itemID, preset.getName().toStdString(), item.isEnabled, preset.IsTicked(),
                                       preset.IsDeletable()});
                }
                else
                    entries.push_back({item.itemID, item.text.toStdString(), item.isEnabled, false, false});
            }
            state.mRemoveRequested = remove;
            return choice;
        });
        const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &Combo(),
                                     &Combo(), juce::Time(), {5.0f, 5.0f}, juce::Time(), 1, false);
        Combo().mouseDown(press);
        return entries;
    }
};

TEST_F(LocalPresetComboboxBrowserTest, TheMenuListsFactoryThenUserPresetsWithTheSaveAndCustomEntries)
{
    ASSERT_TRUE(BuildBrowser("show-save=\"1\" custom-item=\"More...\" use-global=\"1\" browser-header=\"Kits\""))
        << mBuilder->GetBuildError();
    const std::vector<Entry> expected = {
        {0, "[Kits]", true, false, false}, {1, "Default", true, false, false}, {2, "Bright", true, false, false},
        {0, "-", true, false, false},      {3, "Global", true, false, false},  {4, "Mine", true, false, true},
        {0, "-", true, false, false},      {5, "Save", false, false, false},   {6, "Save As", true, false, false},
        {0, "-", true, false, false},      {7, "More...", true, false, false}};
    EXPECT_EQ(PressAndChoose(0), expected);

    // After loading the user preset "Mine", it is ticked and "Save" is enabled.
    PressAndChoose(4);
    const std::vector<Entry> after = PressAndChoose(0);
    EXPECT_TRUE(after[5].mTicked);
    EXPECT_TRUE(after[7].mEnabled);
}

TEST_F(LocalPresetComboboxBrowserTest, AChosenPresetLoadsIntoTheSlotAndShowsItsName)
{
    ASSERT_TRUE(BuildBrowser("show-preset-name=\"1\" target-id=\"1\"")) << mBuilder->GetBuildError();
    EXPECT_EQ(Combo().GetText(), "None");
    ui::SignalInfo info;
    ASSERT_TRUE(Combo().GetSignal("GlobalPresetClicked", info));
    std::vector<int> global;
    boost::signals2::scoped_connection connection =
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&global](int on) { global.push_back(on); });

    PressAndChoose(2);
    // Slot 1 is the block of "Pan".
    EXPECT_NEAR(mSlotBuilder->Controller(kPan)->mValue, 0.2f, 1e-6);
    EXPECT_EQ(Combo().GetCurrentIndex(), 1);
    EXPECT_EQ(Combo().GetDisplayedName(), "Bright");
    EXPECT_EQ(Combo().GetText(), "Bright");
    PressAndChoose(3);
    EXPECT_EQ(global, (std::vector<int>{0, 1}));
}

TEST_F(LocalPresetComboboxBrowserTest, RemovingAUserPresetAsksFirstThenRemovesItsFile)
{
    ASSERT_TRUE(BuildBrowser("")) << mBuilder->GetBuildError();
    PressAndChoose(4, true);
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("MessagePopup Message").GetText(),
              "Are you sure you want to remove this preset ?");
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("MessagePopup Title").GetText(), "Delete");
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/User/Mine.lp"));
    // Nothing was loaded.
    EXPECT_EQ(Combo().GetCurrentIndex(), -1);

    juce::ComponentPeer& peer = ShowInWindow();
    auto& ok = BuiltAs<ui::SmartComponent>("MessagePopup Buttons 1");
    const juce::Point<float> centre = mRoot->getLocalArea(&ok, ok.getLocalBounds()).getCentre().toFloat();
    Pointer(peer, centre, false);
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/User/Mine.lp"));
}

TEST_F(LocalPresetComboboxBrowserTest, SaveRewritesTheCurrentUserPreset)
{
    ASSERT_TRUE(BuildBrowser("show-save=\"1\"")) << mBuilder->GetBuildError();
    PressAndChoose(4);
    ASSERT_EQ(Combo().GetDisplayedName(), "Mine");
    mSlotBuilder->Controller(kVolume)->mValue = 0.75f;
    PressAndChoose(5);
    EXPECT_NE(ReadPreset("User", "Mine").find("0.75"), std::string::npos) << ReadPreset("User", "Mine");
    EXPECT_EQ(Combo().GetCurrentIndex(), 3);
}

TEST_F(LocalPresetComboboxBrowserTest, NextAndPreviousWrapAroundBothLists)
{
    ASSERT_TRUE(BuildBrowser("")) << mBuilder->GetBuildError();
    const auto slot = [this](const char* name) {
        ui::SignalInfo info;
        EXPECT_TRUE(Combo().GetSlot(name, info));
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    };
    slot("SetNextItem");
    EXPECT_EQ(Combo().GetCurrentIndex(), 0);
    slot("SetPreviousItem");
    EXPECT_EQ(Combo().GetCurrentIndex(), 3);
    EXPECT_EQ(Combo().GetDisplayedName(), "Mine");
    slot("SetNextItem");
    EXPECT_EQ(Combo().GetCurrentIndex(), 0);
    EXPECT_NEAR(mSlotBuilder->Controller(kVolume)->mValue, 0.1f, 1e-6);
}

TEST_F(LocalPresetComboboxBrowserTest, NameChangesOfTheTargetSlotReachTheBrowser)
{
    ASSERT_TRUE(BuildBrowser("show-preset-name=\"1\"")) << mBuilder->GetBuildError();
    Combo().OnPresetNameChanged(1, "Bright");
    EXPECT_EQ(Combo().GetCurrentIndex(), -1);
    Combo().OnPresetNameChanged(0, "Bright");
    EXPECT_EQ(Combo().GetCurrentIndex(), 1);
    Combo().OnPresetNameChanged(0, "Elsewhere");
    EXPECT_EQ(Combo().GetCurrentIndex(), -1);
    EXPECT_EQ(Combo().GetText(), "Elsewhere");
}

TEST_F(LocalPresetComboboxBrowserTest, TheControlledBrowserFollowsItsParameter)
{
    ASSERT_TRUE(BuildWithManager("<localpresetcombobrowser_controlled title=\"Combo\" x=\"0\" y=\"0\" w=\"200\" "
                                 "h=\"20\" param=\"Param7\" target-id-offset=\"1\"/>",
                                 "Combo"))
        << mBuilder->GetBuildError();
    auto& slotParam = *mSlotBuilder->Controller(kFirstNumbered + 7);
    for (const auto& [value, slot] : {std::pair<float, std::uint64_t>{0.5f, 1}, {0.0f, 0}})
    {
        slotParam.Change(value);
        EXPECT_EQ(Combo().GetTargetSlot(), slot) << value;
    }
}

TEST_F(LocalPresetComboboxBrowserTest, ABrowserWithoutManagerOrDiscreteParameterStopsTheBuild)
{
    EXPECT_FALSE(BuildWithManager("<localpresetcombobrowser title=\"Combo\" w=\"200\" h=\"20\"/>", ""));
    EXPECT_NE(mBuilder->GetBuildError().find("Local Preset Combo Browser : no manager linked."), std::string::npos)
        << mBuilder->GetBuildError();
    UseSlotBuilder();
    EXPECT_FALSE(BuildWithManager(
        "<localpresetcombobrowser_controlled title=\"Combo\" w=\"200\" h=\"20\" param=\"Data3\"/>", "Combo"));
    EXPECT_NE(mBuilder->GetBuildError().find("Local Preset Combo Browser Controlled: parameter must be discrete."),
              std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace

namespace
{
TEST_F(LocalPresetComboboxBrowserTest, APressInTheRightPartOfADeletableEntryAsksForItsRemoval)
{
    struct Case
    {
        bool mDeletable;
        float mX;
        bool mRequested;
    };
    for (const Case& row : {Case{true, 90.0f, true}, Case{true, 80.0f, false}, Case{false, 95.0f, false}})
    {
        LocalPresetMenuState state;
        LocalPresetPopupItem item("Mine", row.mDeletable, false, state);
        item.setSize(100, 20);
        const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {row.mX, 5.0f},
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &item, &item,
                                     juce::Time(), {row.mX, 5.0f}, juce::Time(), 1, false);
        item.mouseDown(press);
        EXPECT_EQ(state.mRemoveRequested, row.mRequested) << row.mX;
    }
}
} // namespace
