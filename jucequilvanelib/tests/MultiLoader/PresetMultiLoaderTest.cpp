// The "presetmultiloader" widget built from GUI XML over a preset database
// filled from preset files: the voices' groups and signals, loading a single
// into a group, stepping, moving voices between groups, renaming, resetting
// and saving a voice's single, the undo of each, and edits that fail.

#include "MultiLoaderTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "Preset/PresetLoaderComponent.h"
#include "PresetBrowser/gui/PresetMultiLoaderComponent.h"
#include "widgets/buttons/Button.h"

namespace presetmultiloadertest
{
using namespace multiloadertest;
using Multi = qj::PresetMultiLoaderComponent;

class PresetMultiLoaderTest : public GuiFixture
{
protected:
    PresetMultiLoaderTest() : mFolder(testsupport::FreshScratchFolder("multi-loader")), mManager(&mWrapper)
    {
        WriteSingle(mFolder, "Orvella/Factory", "Factory", "A", 0.1f);
        WriteSingle(mFolder, "Orvella/Factory", "Factory", "B", 0.2f);
        WriteSingle(mFolder, "Orvella/Factory", "Factory", "C", 0.3f);
        WriteSingle(mFolder, "Orvella/Factory", "Factory", "Gamma", 0.7f);
        mManager.mFolder = mFolder;
        mBrowser = browsertest::MakeController(mFolder + "/db.db3", &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mBrowser->RunFilterQuery(true, true);
        // A multi preset of the product whose voices hold A, B and A, as its file holds it.
        PresetData multi;
        multi.id.name = "Duo";
        multi.id.packName = "My Bank";
        multi.id.mode = 1;
        multi.id.instrumentIndex = browsertest::IBrowserCore::kProductKey;
        multi.id.instrumentVersion = "1.0";
        multi.parts = {IdOf("A"), IdOf("B"), IdOf("A")};
        const fs::path path = fs::path(mFolder) / "Orvella/User/My Bank/Duo";
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(qj::WritePresetFile(path.string(), multi));
        PresetData read;
        EXPECT_TRUE(qj::ReadPresetFile(read, path.string(), 0));
        mManager.SetCurrentPresetData(read);
        mManager.mVoiceValues = {{0, {{"Level", 0.1f}}}, {1, {{"Level", 0.2f}}}, {2, {{"Level", 0.1f}}}};
    }
    ~PresetMultiLoaderTest() override
    {
        mBuilder.reset();
        mRoot.reset();
        mManager.mBrowser = nullptr;
    }

    /** The database's identity of a factory single (as the loaders' lists hold it). */
    PresetDataId IdOf(const std::string& name)
    {
        qj::PresetPopupMenu menu(mManager, 0, true);
        menu.ShowPopupMenu(0, false);
        for (const auto& entry : menu.mEntries)
            if (entry.id.name == name)
                return entry.id;
        ADD_FAILURE() << "no preset " << name;
        return {};
    }

    Multi& BuildMulti(const std::string& file = "multiloader.xml")
    {
        const bool built = Build(file, &mManager);
        EXPECT_TRUE(built) << file;
        Multi& multi = Find<Multi>("Multi");
        SignalOf<void(int, int)>(multi, "Children_State_Changed").connect([this](int v, int on) {
            mStates.push_back(std::to_string(v) + ":" + std::to_string(on));
        });
        SignalOf<void(const std::string&)>(multi, "CurrentGroupChanged_PresetName")
            .connect([this](const std::string& name) { mNames.push_back(name); });
        SignalOf<void(const std::string&)>(multi, "CurrentGroupChanged_Id").connect([this](const std::string& id) {
            mIds.push_back(id);
        });
        SignalOf<void(int)>(multi, "SingleWasReset").connect([this](int v) { mResets.push_back(v); });
        return multi;
    }

    std::vector<std::string> PartNames() const
    {
        std::vector<std::string> names;
        for (const PresetDataId& id : mManager.GetCurrentPresetData().parts)
            names.push_back(id.name);
        return names;
    }
    static std::vector<std::int32_t> Groups(const Multi& multi)
    {
        std::vector<std::int32_t> groups;
        for (const auto& voice : multi.GetVoices())
            groups.push_back(voice.group);
        return groups;
    }
    static std::vector<std::string> Shown(const Multi& multi)
    {
        std::vector<std::string> shown;
        for (const auto& voice : multi.GetVoices())
            shown.push_back(voice.loader->GetText());
        return shown;
    }
    float Level(std::int32_t voice) { return mManager.mVoiceValues[voice]["Level"]; }
    void ClearSignals()
    {
        mStates.clear();
        mNames.clear();
        mIds.clear();
    }
    qj::IMessagePopup& Popup() { return Find<qj::IMessagePopup>("MessagePopup"); }

    std::string mFolder;
    VoiceParamWrapper mWrapper;
    MultiPresetManager mManager;
    std::unique_ptr<browsertest::IBrowserCore> mBrowser;
    std::vector<std::string> mStates;
    std::vector<std::string> mNames;
    std::vector<std::string> mIds;
    std::vector<int> mResets;
};

TEST_F(PresetMultiLoaderTest, VoicesHoldingTheSameSingleFormOneGroup)
{
    Multi& multi = BuildMulti();
    ASSERT_EQ(multi.GetVoices().size(), 3u);
    EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 0}));
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(multi.GetVoices()[v].groupIndicator->GetText(), (std::vector<std::string>{"1", "2", "1"})[v]);
    EXPECT_EQ(Shown(multi), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(multi.GetCurrentGroup(), 0);
    EXPECT_FALSE(multi.GetVoices()[0].loader->mMenu.mShowFilterSection) << "the loaders' menus have no filter section";

    // A preset change renumbers the groups and reports the active group once more.
    ClearSignals();
    multi.OnCurrentPresetChanged();
    EXPECT_EQ(mStates, (std::vector<std::string>{"0:1", "1:0", "2:1"}));
    EXPECT_EQ(mNames, std::vector<std::string>{"A"});
    EXPECT_EQ(mIds, std::vector<std::string>{"1"});

    // The next group, and back again; the on/off button of a voice takes its group out.
    for (const auto& voice : multi.GetVoices())
        voice.singleButton->SetToggleState(true);
    ClearSignals();
    SlotOf<void(const std::string&)>(multi, "EditNextGroup")("");
    EXPECT_EQ(multi.GetCurrentGroup(), 1);
    EXPECT_EQ(mStates, (std::vector<std::string>{"0:0", "1:1", "2:0"}));
    EXPECT_EQ(mIds, std::vector<std::string>{"2"});
    multi.GetVoices()[0].singleButton->SetToggleState(false);
    multi.GetVoices()[2].singleButton->SetToggleState(false);
    multi.GetVoices()[1].singleButton->SetToggleState(true);
    ClearSignals();
    SlotOf<void(const std::string&)>(multi, "EditPreviousGroup")("");
    EXPECT_EQ(multi.GetCurrentGroup(), 1) << "group 1 is the only one switched on";
    EXPECT_TRUE(mStates.empty());
    multi.GetVoices()[2].singleButton->SetToggleState(true);
    multi.OnClick(multi.GetVoices()[1].singleButton);
    EXPECT_EQ(multi.GetCurrentGroup(), 1) << "the active group is still on";
    multi.GetVoices()[1].singleButton->SetToggleState(false);
    multi.OnClick(multi.GetVoices()[1].singleButton);
    EXPECT_EQ(multi.GetCurrentGroup(), 0) << "switching the active group off moves on to the next one on";
}

TEST_F(PresetMultiLoaderTest, TheActiveGroupStepsOverGroupsSwitchedOffAndWraps)
{
    Multi& multi = BuildMulti("multiloader-no-indicators.xml");
    ASSERT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 2}));
    multi.GetVoices()[0].singleButton->SetToggleState(true);
    multi.GetVoices()[1].singleButton->SetToggleState(true);
    const auto next = SlotOf<void(const std::string&)>(multi, "EditNextGroup");
    const auto previous = SlotOf<void(const std::string&)>(multi, "EditPreviousGroup");
    std::vector<std::int32_t> visited;
    for (const int delta : {1, 1, -1, -1, -1})
    {
        (delta > 0 ? next : previous)("");
        visited.push_back(multi.GetCurrentGroup());
    }
    EXPECT_EQ(visited, (std::vector<std::int32_t>{1, 0, 1, 0, 1})) << "group 3's only voice is switched off";
    EXPECT_EQ(mIds.back(), "2");
}

TEST_F(PresetMultiLoaderTest, TheGroupsFollowTheEditedPreset)
{
    struct Case
    {
        const char* file;
        std::int32_t mode;
        std::vector<std::string> parts;
        std::vector<std::int32_t> groups;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"multiloader.xml", 0, {"A", "B", "C"}, {0, 0, 0}, {"0:1", "1:0", "2:0"}},
        {"multiloader.xml", 1, {"A", "a", "A"}, {0, 1, 0}, {"0:1", "1:0", "2:1"}},
        {"multiloader-no-indicators.xml", 1, {"A", "B", "A"}, {0, 1, 2}, {"0:1", "1:0", "2:0"}},
    };
    for (const Case& c : cases)
    {
        PresetData preset = mManager.GetCurrentPresetData();
        preset.id.mode = c.mode;
        for (std::size_t i = 0; i < 3; ++i)
            preset.parts[i].name = c.parts[i];
        mManager.SetCurrentPresetData(preset);
        Multi& multi = BuildMulti(c.file);
        ClearSignals();
        multi.OnCurrentPresetChanged();
        EXPECT_EQ(Groups(multi), c.groups) << c.file << " mode " << c.mode;
        EXPECT_EQ(mStates, c.states) << c.file << " mode " << c.mode;
    }
    // Without singles the row controls hide and the loaders show the preset itself.
    PresetData empty = mManager.GetCurrentPresetData();
    empty.parts.clear();
    mManager.SetCurrentPresetData(empty);
    Multi& multi = BuildMulti();
    for (const auto& voice : multi.GetVoices())
    {
        EXPECT_FALSE(voice.loader->isEnabled());
        EXPECT_FALSE(voice.nextButton->isVisible());
        EXPECT_FALSE(voice.saveButton->isVisible());
        EXPECT_FALSE(voice.groupIndicator->isVisible());
        EXPECT_EQ(voice.loader->GetText(), "Duo");
    }
}

TEST_F(PresetMultiLoaderTest, LoadingASingleLoadsEveryVoiceOfTheGroupAndUndoPutsThemBack)
{
    Multi& multi = BuildMulti();
    auto& loader = *multi.GetVoices()[2].loader;
    ClearSignals();
    loader.SetPresetDataId(IdOf("C"), true); // what a choice in the loader's menu reports
    EXPECT_EQ(mManager.mLoads, (std::vector<std::string>{"C part 0 -> voice 0", "C part 0 -> voice 2"}));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"C", "B", "C"}));
    EXPECT_EQ(Shown(multi), (std::vector<std::string>{"C", "B", "C"}));
    EXPECT_FLOAT_EQ(Level(0), 0.3f);
    EXPECT_FLOAT_EQ(Level(2), 0.3f);
    EXPECT_TRUE(mManager.mModified.load());
    EXPECT_EQ(mNames, std::vector<std::string>{"C*"});
    ASSERT_EQ(mManager.mUndo.Names(), std::vector<std::string>{"Group 1 Load : C"}) << "one step for the group";

    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(Shown(multi), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_FLOAT_EQ(Level(0), 0.1f);
    EXPECT_FLOAT_EQ(Level(2), 0.1f);
    ASSERT_TRUE(mManager.mUndo.Redo());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"C", "B", "C"}));

    // A whole multi chosen from the filter section is refused.
    testsupport::LogLinesCapture log({"gui"});
    PresetDataId whole = IdOf("B");
    whole.mode = 1;
    loader.mMenu.mCurrentPartIndex = -1;
    mManager.mLoads.clear();
    loader.SetPresetDataId(whole, true);
    EXPECT_TRUE(mManager.mLoads.empty());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"C", "B", "C"}));
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("Cannot copy a complete multi into a part of a multi").empty());
    }
}

TEST_F(PresetMultiLoaderTest, TheArrowsStepThroughTheLoadersList)
{
    Multi& multi = BuildMulti();
    auto& menu = multi.GetVoices()[1].loader->mMenu;
    menu.ShowPopupMenu(0, false);
    std::vector<std::string> names;
    for (const auto& entry : menu.mEntries)
        names.push_back(entry.id.name);
    const auto at = std::find(names.begin(), names.end(), "B");
    ASSERT_NE(at, names.end());
    ASSERT_NE(at + 1, names.end());
    const std::string next = *(at + 1);

    multi.OnClick(multi.GetVoices()[1].nextButton);
    EXPECT_EQ(PartNames()[1], next);
    EXPECT_EQ(mManager.mLoads.back(), next + " part 0 -> voice 1");
    EXPECT_EQ(mManager.mUndo.Names().back(), "Group 2 Load : " + next);
    multi.OnClick(multi.GetVoices()[1].previousButton);
    EXPECT_EQ(PartNames()[1], "B");
    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(PartNames()[1], next);

    // The first entry has no previous one; a choice the list does not hold has no neighbours.
    const std::size_t loads = mManager.mLoads.size();
    menu.mCurrentPreset = menu.mEntries.front().id;
    multi.StepVoicePreset(1, -1);
    menu.mCurrentPreset = PresetDataId("Nowhere", "Nothing", "", "", 0);
    multi.StepVoicePreset(1, 1);
    multi.StepVoicePreset(1, -1);
    EXPECT_EQ(mManager.mLoads.size(), loads);
}

TEST_F(PresetMultiLoaderTest, MovingAVoiceToAFreeGroupRenamesItsSingleAndUndoPutsItBack)
{
    Multi& multi = BuildMulti();
    const juce::PopupMenu menu = multi.BuildGroupMenu(2);
    std::vector<std::string> items;
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        items.push_back(it.getItem().isSeparator ? "---" : it.getItem().text.toStdString());
        ids.push_back(it.getItem().itemID);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Assign To", "G1: A", "G2: B", "---", "Create New group"}));
    EXPECT_EQ(ids.back(), 3) << "the first free group";

    multi.HandleGroupMenuResult(2, 0);
    EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 0})) << "a dismissed menu changes nothing";
    EXPECT_TRUE(mManager.mUndo.Names().empty());

    multi.HandleGroupMenuResult(2, 3);
    EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(multi.GetVoices()[2].groupIndicator->GetText(), "3");
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A (2)"}));
    EXPECT_EQ(Shown(multi)[2], "A (2)");
    EXPECT_EQ(mManager.mUndo.Names(), std::vector<std::string>{"Assign Voice 3 to Group : 1 --> 3"});
    EXPECT_TRUE(mManager.mCopies.empty()) << "a free group copies no parameters";

    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(mManager.mUndo.Names().size(), 0u) << "the undo records nothing of its own";
}

TEST_F(PresetMultiLoaderTest, MovingAVoiceIntoAGroupCopiesItsSingleAndParameters)
{
    Multi& multi = BuildMulti();
    ClearSignals();
    multi.AssignGroupId(1, 0);
    EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "A", "A"}));
    EXPECT_EQ(mManager.mCopies, std::vector<std::string>{"0 -> 1 part 0"});
    EXPECT_FLOAT_EQ(Level(1), 0.1f);
    EXPECT_EQ(mManager.mLoading, (std::vector<std::string>{"on 0", "off 0"}));
    EXPECT_EQ(mStates, (std::vector<std::string>{"0:1", "1:1", "2:1"}));
    EXPECT_EQ(mWrapper.GetSelectionMode(), 2);

    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(Shown(multi)[1], "B");

    // Numbers outside the voices do nothing and record nothing.
    multi.AssignGroupId(3, 0);
    multi.AssignGroupId(0, 3);
    multi.AssignGroupId(-1, 0);
    EXPECT_TRUE(mManager.mUndo.Names().empty());
}

TEST_F(PresetMultiLoaderTest, RenamingAGroupRenamesEachOfItsSinglesWithAnUndoStepEach)
{
    Multi& multi = BuildMulti();
    SlotOf<void(const std::string&, int)>(multi, "SetSingleName")("Lead", 2);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"Lead", "B", "Lead"}));
    EXPECT_EQ(Shown(multi), (std::vector<std::string>{"Lead*", "B", "Lead*"}));
    EXPECT_EQ(mManager.mUndo.Names(),
              (std::vector<std::string>{"Single 3 rename : A --> Lead", "Single 3 rename : A --> Lead"}));
    EXPECT_EQ(mManager.mNoticeSlot, 0);
    EXPECT_EQ(mManager.mNoticeVoice, 2);

    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_FALSE(mManager.mUndo.CanUndo()) << "undoing records no rename";

    multi.SetSingleName("X", 5);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(PresetMultiLoaderTest, AModifiedVoiceMarksItsGroupAndAnnouncesTheActiveGroupOnce)
{
    Multi& multi = BuildMulti();
    ClearSignals();
    const auto modified = SlotOf<void(int)>(multi, "presetmodified");
    modified(2);
    EXPECT_TRUE(mManager.mModified.load());
    EXPECT_EQ(mManager.mNoticeSlot, 2);
    EXPECT_EQ(mManager.mNoticeVoice, -1);
    EXPECT_EQ(Shown(multi), (std::vector<std::string>{"A*", "B", "A*"}));
    EXPECT_EQ(mNames, std::vector<std::string>{"A*"});
    modified(2);
    EXPECT_EQ(mNames, std::vector<std::string>{"A*"}) << "an already marked name is not announced again";
    modified(1);
    EXPECT_EQ(Shown(multi), (std::vector<std::string>{"A*", "B*", "A*"}));
    EXPECT_EQ(mNames, std::vector<std::string>{"A*"}) << "group 2 is not the active one";
    modified(7);
    EXPECT_EQ(mNames.size(), 1u);
}

TEST_F(PresetMultiLoaderTest, ResetAsksAndLoadsTheFactorySingleOrTheDefaultValues)
{
    Multi& multi = BuildMulti();
    multi.OnClick(multi.GetVoices()[1].resetButton);
    qj::IMessagePopup& popup = Popup();
    EXPECT_TRUE(popup.IsShowing());
    EXPECT_EQ(popup.GetTitleText(), "Reset");
    EXPECT_EQ(popup.GetMessageText(), "Are you sure you want to reset this layer?");
    EXPECT_EQ(popup.GetButtonLabel(0), "Reset");
    EXPECT_EQ(popup.GetButtonLabel(1), "Cancel");
    EXPECT_TRUE(popup.OnButtonClicked(1));
    EXPECT_TRUE(mManager.mLoads.empty()) << "cancel resets nothing";

    multi.OnClick(multi.GetVoices()[1].resetButton);
    EXPECT_TRUE(popup.OnButtonClicked(0));
    EXPECT_FALSE(popup.IsShowing());
    EXPECT_EQ(mManager.mLoads, std::vector<std::string>{"Gamma part 0 -> voice 1"});
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "Gamma", "A"}));
    EXPECT_EQ(Shown(multi)[1], "Gamma");
    EXPECT_FLOAT_EQ(Level(1), 0.7f);
    EXPECT_EQ(mResets, std::vector<int>{1});
    EXPECT_EQ(mManager.mUndo.Names(), std::vector<std::string>{"Single 2 Reset : Gamma"});
    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_FLOAT_EQ(Level(1), 0.2f);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(Shown(multi)[1], "B");

    // Without "reset-preset-name" the voice's parameters take their defaults.
    Multi& defaults = BuildMulti("multiloader-defaults.xml");
    EXPECT_TRUE(defaults.ResetVoice(1));
    EXPECT_EQ(mWrapper.mApplied, (std::vector<std::uint32_t>{20, 21}));
    EXPECT_TRUE(mWrapper.mAppliedFromEmpty);
    EXPECT_EQ(mResets, (std::vector<int>{1, 1}));
}

TEST_F(PresetMultiLoaderTest, SavingAVoiceWritesItsSingleAndLoadsItIntoTheGroup)
{
    Multi& multi = BuildMulti();
    auto& popup = Find<qj::PresetSavePopup>("PresetSavePopup");
    multi.OnClick(multi.GetVoices()[1].saveButton);
    EXPECT_EQ(multi.GetSavingVoice(), 1);
    const SaveRequest request = SaveRequestOf(popup);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(request.id.name, "B");
    EXPECT_EQ(request.slot, 2);
    ASSERT_EQ(request.listener, &multi);

    mManager.mVoiceValues[1]["Level"] = 0.45f; // the voice was edited before it is saved
    PresetDataId saved = IdOf("B");
    saved.name = "My B";
    saved.packName = "Mine";
    saved.isFactory = false;
    request.listener->OnSavePreset(saved, true);
    PresetData written;
    ASSERT_TRUE(qj::ReadPresetFile(written, (fs::path(mFolder) / "Orvella/User/Mine/My B").string(), 0));
    EXPECT_EQ(written.id.name, "My B");
    EXPECT_EQ(written.id.mode, 0);
    EXPECT_TRUE(written.parts.empty());
    EXPECT_FLOAT_EQ(written.values["Level"], 0.45f);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "My B", "A"}));
    EXPECT_EQ(Shown(multi)[1], "My B");

    ASSERT_TRUE(mManager.mUndo.Undo());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));

    // Without a pack nothing is written, and the voices show the preset again.
    saved.name = "Other";
    saved.packName.clear();
    request.listener->OnSavePreset(saved, true);
    EXPECT_FALSE(fs::exists(fs::path(mFolder) / "Orvella/User" / "" / "Other"));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(PresetMultiLoaderTest, AFailingEditShowsTheMessageAndKeepsThePreset)
{
    // A preset file that cannot be read.
    const fs::path broken = fs::path(mFolder) / "Orvella/Factory/Factory/Broken";
    std::ofstream(broken) << "22 serialization::archive garbage";
    Multi& multi = BuildMulti();
    const PresetData before = mManager.GetCurrentPresetData();
    qj::IMessagePopup& popup = Popup();

    struct Case
    {
        const char* what;
        std::function<void()> edit;
        const char* message;
    };
    PresetDataId brokenId = IdOf("A");
    brokenId.name = "Broken";
    const Case cases[] = {
        {"a broken single", [&] { multi.GetVoices()[0].loader->SetPresetDataId(brokenId, true); },
         "The preset \"Broken\" could not be loaded into voice 1."},
        {"no parameter wrapper for the copy",
         [&] {
             mManager.SetPresetParamWrapper(nullptr);
             multi.AssignGroupId(1, 0);
         },
         "You need to define a mPresetParamWrapper to use this function"},
        {"a reset whose factory single is gone",
         [&] {
             fs::remove(fs::path(mFolder) / "Orvella/Factory/Factory/Gamma");
             EXPECT_FALSE(multi.ResetVoice(0)) << "the popup stays open with the message";
         },
         "The preset \"Gamma\" could not be loaded into voice 1."},
    };
    for (const Case& c : cases)
    {
        popup.Hide();
        mManager.mModified = false;
        c.edit();
        EXPECT_TRUE(popup.IsShowing()) << c.what;
        EXPECT_EQ(popup.GetKind(), qj::IMessagePopup::kError) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_NE(popup.GetMessageText().find(c.message), std::string::npos)
                << c.what << ": " << popup.GetMessageText();
        }
        EXPECT_EQ(mManager.GetCurrentPresetData(), before) << c.what;
        EXPECT_FALSE(mManager.mModified.load()) << c.what;
        EXPECT_EQ(Groups(multi), (std::vector<std::int32_t>{0, 1, 0})) << c.what;
        EXPECT_EQ(Shown(multi), (std::vector<std::string>{"A", "B", "A"})) << c.what;
        EXPECT_FALSE(mManager.mUndo.CanUndo()) << c.what;
    }
}

TEST_F(PresetMultiLoaderTest, AVoiceWithoutItsLoaderFailsTheBuild)
{
    testsupport::LogLinesCapture log({"gui", "init"});
    EXPECT_FALSE(Build("multiloader-no-loader.xml", &mManager));
    EXPECT_NE(mBuilder->GetBuildError().find(
                  "The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single2"),
              std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace presetmultiloadertest
