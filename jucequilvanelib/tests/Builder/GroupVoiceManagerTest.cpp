// The group voice manager: the edited group follows edit buttons and the
// bound parameter and lights the edit buttons of its voices; the assignment
// menu offers the groups in use and a new group.

#include "ActionsTestSupport.h"

#include "actions/GroupVoiceManager.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "widgets/text/Combobox.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::Combobox;
using Quilvane::JuceQuilvaneLib::GroupVoiceManager;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::Pair;

class GroupVoiceManagerFixture : public ActionsFixture
{
protected:
    GroupVoiceManagerFixture()
    {
        MakeParamBuilder();
        mEdited = &Builder().AddParameter("Edited", 5, {"1", "2", "3", "4"});
        const float groups[] = {0.0f, 0.0f, 0.5f, 0.5f};
        for (unsigned v = 0; v < 4; ++v)
        {
            mGroups.push_back(&Builder().AddParameter("Group" + std::to_string(v), 20 + v, {"1", "2", "3", "4"}));
            mGroups.back()->mValue = groups[v];
            auto box = std::make_unique<Combobox>("Box" + std::to_string(v), &Builder(), std::vector<unsigned>{20 + v});
            Shared().mComponents[box->GetName()] = box.get();
            mWidgets.push_back(std::move(box));
            AddWidget("Edit" + std::to_string(v));
        }
    }
    ~GroupVoiceManagerFixture() override { mBuilder.reset(); }
    std::string Build(int voices, int children)
    {
        RemoveAction("G");
        std::string xml =
            R"(<actions><groupvoicemanager title="G" param="Edited" nb-voices=")" + std::to_string(voices) + "\">";
        for (int v = 0; v < children; ++v)
            xml += R"(<children group_component="Box)" + std::to_string(v % 4) + R"(" edit_component="Edit)" +
                   std::to_string(v % 4) + R"("/>)";
        return BuildActions(ParseActions(xml + "</groupvoicemanager></actions>"));
    }
    GroupVoiceManager& Manager() { return dynamic_cast<GroupVoiceManager&>(*Action("G")); }
    std::vector<bool> Lit()
    {
        std::vector<bool> lit;
        for (int v = 0; v < 4; ++v)
            lit.push_back(Button("Edit" + std::to_string(v)).GetToggleState());
        return lit;
    }

    FakeParameter* mEdited = nullptr;
    std::vector<FakeParameter*> mGroups;
};

TEST_F(GroupVoiceManagerFixture, TheEditedGroupLightsItsVoices)
{
    ASSERT_EQ(Build(4, 4), "");
    std::vector<int> sent;
    ui::SignalInfo info;
    ASSERT_TRUE(Manager().GetSignal("CurrentEditedGroupChanged", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&](int g) { sent.push_back(g); });
    Manager().OnGUIBuilt();
    EXPECT_THAT(Lit(), ElementsAre(true, true, false, false));
    Button("Edit3").Click();
    EXPECT_EQ(Manager().GetEditedGroup(), 2);
    EXPECT_THAT(Lit(), ElementsAre(false, false, true, true));
    mEdited->Set(0.5f); // group 2 again: nothing
    mEdited->Set(0.0f);
    EXPECT_THAT(sent, ElementsAre(0, 2, 0));
}

TEST_F(GroupVoiceManagerFixture, TheMenuOffersTheGroupsInUseAndANewOne)
{
    ASSERT_EQ(Build(4, 4), "");
    EXPECT_THAT(Manager().GetAssignMenuItems(), ElementsAre(Pair(1, "G1"), Pair(3, "G3"), Pair(5, "Create New group")));
    Manager().ApplyAssignChoice(3, 5); // a new group: the smallest unused, 1
    EXPECT_THAT(mGroups[3]->mWrites, ElementsAre(FloatEq(1.0f / 3.0f)));
    EXPECT_EQ(Manager().GetEditedGroup(), 1);
    Manager().ApplyAssignChoice(0, 0); // dismissed
    EXPECT_TRUE(mGroups[0]->mWrites.empty());
}

/** The plug-in's preset manager as the action sees it, telling what it was
    asked to load and copy. */
class CopyingPresets : public FakePresetManager, public Quilvane::JuceQuilvaneLib::IPresetManager
{
public:
    using Wrapper = Quilvane::JuceQuilvaneLib::BasicPresetParamWrapper;
    CopyingPresets() { SetPresetParamWrapper(&mWrapper); }
    void SetPresetLoading(bool loading, std::int32_t part) override
    {
        mTold.push_back((loading ? "loading " : "loaded ") + std::to_string(part));
    }
    bool LoadPresetIntoSlot(Quilvane::JuceQuilvaneLib::IPresetParamWrapper& wrapper, std::int32_t source,
                            std::int32_t target, std::int32_t part) override
    {
        const bool asLoad = &wrapper == &mWrapper && mWrapper.GetOrigin() == Wrapper::Origin::kPresetLoad;
        mTold.push_back("copy " + std::to_string(source) + " into " + std::to_string(target) + " of part " +
                        std::to_string(part) + (asLoad ? " as a load" : ""));
        return true;
    }
    Wrapper mWrapper;
    std::vector<std::string> mTold;
};

TEST_F(GroupVoiceManagerFixture, ANewGroupStartsAsACopyOfTheEditedOne)
{
    CopyingPresets presets;
    std::string xml = R"(<groupvoicemanager title="C" param="Edited" nb-voices="4">)";
    for (int v = 0; v < 4; ++v)
        xml += R"(<children group_component="Box)" + std::to_string(v) + R"(" edit_component="Edit)" +
               std::to_string(v) + R"("/>)";
    std::unique_ptr<ui::ISmartComponentListener> made(GroupVoiceManager::Create(
        ParseActions(xml + "</groupvoicemanager>"), "C", static_cast<FakePresetManager*>(&presets), Shared()));
    auto& manager = dynamic_cast<GroupVoiceManager&>(*made);
    manager.OnGUIBuilt();
    Button("Edit3").Click(); // edit group 2 (voices 2 and 3)
    ASSERT_EQ(manager.GetEditedGroup(), 2);
    manager.ApplyAssignChoice(3, 5); // a new group: the smallest unused, 1
    EXPECT_THAT(presets.mTold, ElementsAre("loading 0", "copy 2 into 1 of part 0 as a load", "loaded 0"));
    EXPECT_THAT(mGroups[3]->mWrites, ElementsAre(FloatEq(1.0f / 3.0f)));
    EXPECT_EQ(manager.GetEditedGroup(), 1);
    presets.mTold.clear();
    manager.ApplyAssignChoice(2, 1); // an existing group copies nothing
    EXPECT_TRUE(presets.mTold.empty());

    // Built for a part's slot, the action copies that part's group.
    Shared().mSlotIndex = 2;
    std::unique_ptr<ui::ISmartComponentListener> part(GroupVoiceManager::Create(
        ParseActions(xml + "</groupvoicemanager>"), "P", static_cast<FakePresetManager*>(&presets), Shared()));
    Shared().mSlotIndex = 0;
    auto& partManager = dynamic_cast<GroupVoiceManager&>(*part);
    partManager.OnGUIBuilt();
    Button("Edit3").Click();
    const int edited = partManager.GetEditedGroup();
    partManager.ApplyAssignChoice(3, 5);
    ASSERT_NE(partManager.GetEditedGroup(), edited);
    EXPECT_THAT(presets.mTold, ElementsAre("loading 2",
                                           "copy " + std::to_string(edited) + " into " +
                                               std::to_string(partManager.GetEditedGroup()) + " of part 2 as a load",
                                           "loaded 2"));
}

TEST_F(GroupVoiceManagerFixture, CreationErrors)
{
    EXPECT_THAT(Build(4, 5), HasSubstr("Too many children [5] for component G_Listener[Max=4]"));
    RemoveAction("G");
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><groupvoicemanager title="G" param="Edited" nb-voices="2">
        <children group_component="Edit0" edit_component="Edit0"/></groupvoicemanager></actions>)")),
                HasSubstr("Child component Edit0 should be a combobox for GroupVoiceManager G"));
    RemoveAction("G");
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><groupvoicemanager title="G" param="Edited" nb-voices="2">
        <children group_component="Box0" edit_component="Nowhere"/></groupvoicemanager></actions>)")),
                HasSubstr("Child component Nowhere not found for GroupVoiceManager G"));
}
} // namespace
