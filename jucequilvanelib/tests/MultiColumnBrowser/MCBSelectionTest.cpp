// What is selected and pre-selected in a column browser on screen: keys
// through the window's peer, clicks with real pointer events, the browser's
// slots, its four text signals in order, and deleting the selected leaf.

#include "../GuiToolkitEnvironment.h"

#include "../DataParameterFake.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "BareXServer.h"
#include "MCBTestTemplates.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "CException.h"
#include "Resources.h"
#include "Utils/SShared.h"
#include "widgets/layout/ZoomableComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace MCBSelectionTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using Column = lib::MCBBrowserListContainer;
using TreeNode = lib::MCBTreeNode;

// Types "A" and "B" of two subtypes of three presets each.
class Browser : public lib::IMCBBrowser
{
public:
    Browser(const rapidxml::xml_node<>* element, ui::SShared* shared) : IMCBBrowser(element, "Browser", shared) {}
    void CreateDataTree() override
    {
        mRoot = MCBTestTemplates::TypeTree({"A", "B"}, 2, 3);
        // What was deleted stays gone when the tree is built again.
        for (const std::string& gone : mDeleted)
            if (TreeNode* node = FindNodeByPath({}, gone))
                RemoveNodeFromTree(node);
    }
    TreeNode* GetDefaultItem() override { return mRoot->FindByPath("A/A1/A1-0"); }
    bool DeleteItem(TreeNode* node) override
    {
        if (!mAllowDelete)
            return false;
        mDeleted.push_back(node->GetPath(false));
        return true;
    }
    bool IsBrowserShowing() const override { return mShowing && isShowing(); }
    using IMCBBrowser::SetNodeFilter;

    bool mAllowDelete = true;
    bool mShowing = true;
    std::vector<std::string> mDeleted;
};

class Recorder : public lib::IMCBBrowser::Listener
{
public:
    void OnBrowserSignal(lib::IMCBBrowser&, const std::string& signal, const std::string& value) override
    {
        mSignals.emplace_back(signal, value);
    }
    void OnBrowserClicked(lib::IMCBBrowser&) override {}
    void OnBrowserHideRequested(lib::IMCBBrowser&) override { ++mHides; }
    std::vector<std::pair<std::string, std::string>> mSignals;
    int mHides = 0;
};

class Selection : public ::testing::Test
{
protected:
    void Open(const char* xml)
    {
        testsupport::CreateWindowManagerAtoms();
        mXml = xml;
        mDocument.parse<0>(mXml.data());
        mBrowser = std::make_unique<Browser>(mDocument.first_node(), &mShared);
        mTemplates.Attach(*mBrowser);
        mZoom = std::make_unique<lib::ZoomableComponent>("Zoom", "Row", false, false, false, false);
        mRow = std::make_unique<ui::SmartComponent>("Row");
        mRow->setBounds(0, 0, 600, 200);
        mZoom->setBounds(0, 0, 600, 200);
        mZoom->AddChildEntry(mRow.get());
        mZoom->addAndMakeVisible(*mRow);
        mZoom->UpdateAfterChildrenLoading();
        mBrowser->SetColumnPlaces(mRow.get(), mZoom.get());
        mBrowser->SetClock([this] { return mNow; });
        mBrowser->setBounds(0, 0, 600, 200);
        mBrowser->addAndMakeVisible(*mZoom);
        mBrowser->SetListener(&mRecorder);
        for (const char* name :
             {"ParentItemNameChanged", "FirstColumnItemNameChanged", "ItemNameChanged", "ItemPathChanged"})
        {
            ui::SignalInfo info;
            ASSERT_TRUE(mBrowser->GetSignal(name, info)) << name;
            boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
                ->connect([this, name = std::string(name)](const std::string& v) { mConnected.emplace_back(name, v); });
        }
        mBrowser->addToDesktop(0);
        mBrowser->setVisible(true);
        Pump(50);
        mBrowser->Show();
        Layout();
    }
    ~Selection() override
    {
        if (mBrowser != nullptr)
            mBrowser->removeFromDesktop();
        mBrowser.reset();
    }

    static void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    // The columns side by side, as the row's layout would place them.
    void Layout()
    {
        for (std::size_t i = 0; i < mBrowser->GetLists().size(); ++i)
            if (Column* list = mBrowser->GetLists()[i])
                list->setBounds(static_cast<int>(200 * i), 0, 200, 200);
        mZoom->GetViewport().setViewPosition(0, 0);
    }

    bool Key(int code)
    {
        const bool used = mBrowser->keyPressed(juce::KeyPress(code));
        Layout();
        return used;
    }

    void KeyThroughWindow(int code)
    {
        mBrowser->getPeer()->handleKeyPress(juce::KeyPress(code));
        Layout();
    }

    void Click(std::uint64_t column, std::uint64_t row)
    {
        Column* list = mBrowser->GetLists().at(column);
        list->CreateItemsAround(row);
        lib::IMCBBrowserItem* entry = list->GetItems().at(row);
        ASSERT_NE(entry, nullptr);
        const juce::Point<float> at = mBrowser->getLocalPoint(entry, entry->getLocalBounds().getCentre()).toFloat();
        const juce::ModifierKeys none;
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        for (const juce::ModifierKeys& mods : {none, left, none})
        {
            mTime += 300;
            mBrowser->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                                  juce::MouseInputSource::defaultPressure,
                                                  juce::MouseInputSource::defaultOrientation, mTime);
        }
        Layout();
    }

    std::string Pre() const
    {
        return mBrowser->GetPreSelectedNode() ? mBrowser->GetPreSelectedNode()->GetDisplayName() : "";
    }
    std::string Sel() const { return mBrowser->GetSelectedNode() ? mBrowser->GetSelectedNode()->GetDisplayName() : ""; }

    ui::SShared mShared;
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    MCBTestTemplates::Templates mTemplates{mShared};
    std::unique_ptr<ui::SmartComponent> mRow;
    std::unique_ptr<lib::ZoomableComponent> mZoom;
    std::unique_ptr<Browser> mBrowser;
    Recorder mRecorder;
    std::vector<std::pair<std::string, std::string>> mConnected;
    std::int64_t mNow = 1'000'000'000;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

TEST_F(Selection, TheDownArrowPreSelectsAndReturnSelectsWithTheFourSignalsInOrder)
{
    Open("<MCBFileBrowser/>");
    ASSERT_EQ(Sel(), "A1-0");
    ASSERT_EQ(mBrowser->GetLists().size(), 3u);
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(Pre(), "A1-1");
    EXPECT_EQ(Sel(), "A1-0");
    EXPECT_TRUE(mConnected.empty());
    EXPECT_EQ(mBrowser->GetLists()[2]->GetPreSelectedIndex(), 1u);
    EXPECT_EQ(mBrowser->GetLists()[2]->GetSelectedIndex(), 0u);

    KeyThroughWindow(juce::KeyPress::returnKey);
    EXPECT_EQ(Sel(), "A1-1");
    const TreeNode* chosen = mBrowser->GetSelectedNode();
    const std::vector<std::pair<std::string, std::string>> expected{{"ParentItemNameChanged", "A1"},
                                                                    {"FirstColumnItemNameChanged", "A"},
                                                                    {"ItemNameChanged", "A1-1"},
                                                                    {"ItemPathChanged", chosen->GetPath(false)}};
    EXPECT_EQ(mConnected, expected);
    EXPECT_EQ(mRecorder.mSignals, expected); // the listener hears them too
    EXPECT_EQ(mRecorder.mHides, 1);          // "close-on-return"
}

TEST_F(Selection, ArrowsWithoutPreSelectionSelectAtOnceAndWalkTheColumns)
{
    Open(R"(<MCBFileBrowser pre-selection="false"/>)");
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(Sel(), "A1-1");
    ASSERT_EQ(mConnected.size(), 4u);
    EXPECT_EQ(mConnected[2].second, "A1-1");
    // Left goes up to the subtype, down to the next subtype, right into its first preset.
    EXPECT_TRUE(Key(juce::KeyPress::leftKey));
    EXPECT_EQ(Sel(), "A1");
    EXPECT_EQ(mBrowser->GetCurrentColumn(), 1u);
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(Sel(), "A2");
    EXPECT_EQ(mBrowser->GetLists().size(), 3u); // its presets are previewed
    EXPECT_TRUE(Key(juce::KeyPress::rightKey));
    EXPECT_EQ(Sel(), "A2-0");
    EXPECT_EQ(mBrowser->GetCurrentColumn(), 2u);
    EXPECT_EQ(mConnected.back(),
              std::make_pair(std::string("ItemPathChanged"), mBrowser->GetSelectedNode()->GetPath(false)));
    EXPECT_TRUE(Key(juce::KeyPress::upKey)); // across into the previous subtype's column
    EXPECT_EQ(Sel(), "A1-2");
    EXPECT_EQ(mBrowser->GetLists()[1]->GetSelectedIndex(), 0u);
    EXPECT_FALSE(Key(juce::KeyPress::rightKey)); // a leaf
}

TEST_F(Selection, KeysThatDoNotCloseGoOnToOtherComponents)
{
    Open(R"(<MCBFileBrowser close-on-escape="false" close-on-return="false"/>)");
    EXPECT_FALSE(Key(juce::KeyPress::escapeKey));
    EXPECT_FALSE(Key('x'));
    EXPECT_TRUE(Key(juce::KeyPress::returnKey));
    EXPECT_EQ(mRecorder.mHides, 0);
    mBrowser->SetKeyboardEnabled(false);
    EXPECT_FALSE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(Pre(), "A1-0");
}

TEST_F(Selection, ReturnOnAFolderSelectsNothingWhileValidateOpensIt)
{
    Open("<MCBFileBrowser/>");
    EXPECT_TRUE(Key(juce::KeyPress::leftKey));
    ASSERT_EQ(Pre(), "A1");
    EXPECT_TRUE(Key(juce::KeyPress::returnKey));
    EXPECT_EQ(Sel(), "A1-0");
    EXPECT_TRUE(mConnected.empty());
    EXPECT_EQ(mRecorder.mHides, 1);
    mBrowser->Validate();
    EXPECT_EQ(Pre(), "A1-0");
    EXPECT_EQ(mBrowser->GetCurrentColumn(), 2u);
}

TEST_F(Selection, NextWhileClosedSelectsTheNextLeafAcrossFolders)
{
    Open("<MCBFileBrowser/>");
    mBrowser->mShowing = false;
    ui::SignalInfo info;
    ASSERT_TRUE(mBrowser->GetSlot("Next", info));
    auto next = boost::any_cast<ui::SlotFunction<void()>>(info.mObject);
    for (int i = 0; i < 3; ++i)
        next();
    EXPECT_EQ(Sel(), "A2-0"); // A1-1, A1-2, then into the next subtype
    ASSERT_EQ(mConnected.size(), 12u);
    EXPECT_EQ(mConnected[8], std::make_pair(std::string("ParentItemNameChanged"), std::string("A2")));
}

TEST_F(Selection, AClickOnAFolderPreSelectsItAndAClickOnALeafSelectsAndCloses)
{
    Open("<MCBFileBrowser/>");
    Click(1, 1); // subtype A2
    EXPECT_EQ(Pre(), "A2");
    EXPECT_EQ(Sel(), "A1-0");
    EXPECT_EQ(mRecorder.mHides, 0);
    ASSERT_EQ(mBrowser->GetLists().size(), 3u);
    Click(2, 2); // a preset of the previewed subtype
    EXPECT_EQ(Sel(), "A2-2");
    ASSERT_GE(mConnected.size(), 4u); // selected, then committed by "select-on-click"
    EXPECT_EQ(mConnected[mConnected.size() - 4],
              std::make_pair(std::string("ParentItemNameChanged"), std::string("A2")));
    EXPECT_EQ(mConnected.back().second, mBrowser->GetSelectedNode()->GetPath(false));
    EXPECT_EQ(mRecorder.mHides, 1);
}

TEST_F(Selection, DeletingTheSelectedLeafMovesTheSelectionToItsNextSibling)
{
    Open("<MCBFileBrowser/>");
    TreeNode* last = mBrowser->GetRoot()->FindByPath("A/A1/A1-2");
    ASSERT_NE(last, nullptr);
    mBrowser->SelectNode(last, false, false);
    mBrowser->mAllowDelete = false;
    EXPECT_FALSE(mBrowser->DeleteNode(mBrowser->GetSelectedNode()));
    EXPECT_EQ(Sel(), "A1-2");
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A1")->GetChildCount(), 3u);

    mBrowser->mAllowDelete = true;
    EXPECT_TRUE(mBrowser->DeleteNode(mBrowser->GetSelectedNode()));
    EXPECT_EQ(Sel(), "A1-0"); // the last one wraps to the first
    EXPECT_EQ(Pre(), "A1-0");
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A1")->GetChildCount(), 2u);
    EXPECT_FALSE(mBrowser->HasItem(mBrowser->mDeleted.front()));
    EXPECT_TRUE(mBrowser->HasItem(mBrowser->GetSelectedNode()->GetPath(false)));
}

TEST_F(Selection, ChoosingALeafWritesTheBoundPathAndNameAndTheDummyWritesEmptyTexts)
{
    testsupport::DataGenerator generator;
    mShared.mParamGenerator = &generator;
    Open(R"(<MCBFileBrowser pre-selection="false"><params param="1" title="selected-item"/>)"
         R"(<params param="2" title="selected-item-name"/></MCBFileBrowser>)");
    mShared.mParamGenerator = nullptr;
    const auto made = [&generator](unsigned id) {
        for (testsupport::DataController* controller : generator.mMade)
            if (controller->mId == id)
                return controller;
        throw std::runtime_error("no parameter " + std::to_string(id));
    };
    testsupport::DataController& path = *made(1);
    testsupport::DataController& name = *made(2);
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(path.mBytes, mBrowser->GetSelectedNode()->GetPath(false));
    EXPECT_EQ(name.mBytes, "A1-1");

    mBrowser->GetRoot()->FindByPath("A/A1/A1-2")->SetDummy(true);
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(path.mBytes, "");
    EXPECT_EQ(name.mBytes, "");
    EXPECT_EQ(mConnected.back().first, "ItemPathChanged"); // the signals still carry the node's own texts
    EXPECT_EQ(mConnected[mConnected.size() - 2].second, "A1-2");
    const int writes = path.mWrites;
    EXPECT_TRUE(Key(juce::KeyPress::leftKey)); // a folder writes nothing
    EXPECT_EQ(path.mWrites, writes);
    for (const testsupport::DataController* other : generator.mMade) // the roles without parameter
    {
        if (other != &path && other != &name)
        {
            EXPECT_EQ(other->mWrites, 0) << other->mId;
        }
    }
}
using MCBTestTemplates::Popup;

TEST_F(Selection, ADeletionAsksFirstAndCancelLeavesEverything)
{
    Open("<MCBFileBrowser/>");
    Popup popup;
    mBrowser->SetMessagePopup(&popup);
    TreeNode* leaf = mBrowser->GetRoot()->FindByPath("A/A2/A2-1");
    mBrowser->DeleteItemWithConfirmation(leaf);
    EXPECT_TRUE(popup.IsShowing());
    EXPECT_EQ(popup.GetKind(), lib::IMessagePopup::kDelete);
    EXPECT_EQ(popup.GetMessageText(), "Are you sure you want to remove this file ?");
    EXPECT_EQ(popup.GetButtonLabel(0), "Ok");
    EXPECT_EQ(popup.GetButtonLabel(1), "Cancel");
    EXPECT_TRUE(mBrowser->mDeleted.empty()); // nothing until a button is pressed

    EXPECT_TRUE(popup.OnButtonClicked(1));
    EXPECT_TRUE(mBrowser->mDeleted.empty());
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2")->GetChildCount(), 3u);

    mBrowser->DeleteItemWithConfirmation(leaf);
    EXPECT_TRUE(popup.OnButtonClicked(0));
    EXPECT_EQ(mBrowser->mDeleted.size(), 1u);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2")->GetChildCount(), 2u);
    EXPECT_EQ(Sel(), "A1-0"); // another node's deletion keeps the selection
}
TEST_F(Selection, ADeletionConfirmedAfterARebuildDeletesTheNodeThatWasAskedFor)
{
    Open("<MCBFileBrowser/>");
    Popup popup;
    mBrowser->SetMessagePopup(&popup);
    mBrowser->DeleteItemWithConfirmation(mBrowser->GetRoot()->FindByPath("A/A2/A2-1"));
    // While the popup is open, the item before it goes and the tree is built again: another
    // item now stands at the asked node's old place.
    ASSERT_TRUE(mBrowser->DeleteNode(mBrowser->GetRoot()->FindByPath("A/A2/A2-0")));
    mBrowser->RefreshData();
    EXPECT_TRUE(popup.OnButtonClicked(0));
    EXPECT_EQ(mBrowser->mDeleted, (std::vector<std::string>{"AA2A2-0", "AA2A2-1"}));
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2/A2-0"), nullptr);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2/A2-1"), nullptr);
    EXPECT_NE(mBrowser->GetRoot()->FindByPath("A/A2/A2-2"), nullptr);

    // A node that is gone when the answer comes: nothing is deleted.
    mBrowser->DeleteItemWithConfirmation(mBrowser->GetRoot()->FindByPath("B/B1/B1-2"));
    ASSERT_TRUE(mBrowser->DeleteNode(mBrowser->GetRoot()->FindByPath("B/B1/B1-2")));
    mBrowser->RefreshData();
    EXPECT_TRUE(popup.OnButtonClicked(0));
    EXPECT_EQ(mBrowser->mDeleted.size(), 3u);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("B/B1")->GetChildCount(), 2u);
}
TEST_F(Selection, ANodeFilterTakesWhatItRefusesOutOfEveryBuiltTree)
{
    Open("<MCBFileBrowser/>");
    // Every leaf of A1 goes, and with them A1 (looked at after its children); the "-1" leaves
    // of the other folders go too.
    mBrowser->SetNodeFilter([](const TreeNode& node) {
        const std::string path = node.GetPath(false);
        return node.IsLeaf() ? path.rfind("AA1", 0) != 0 && path.find("-1") == std::string::npos
                             : node.GetChildCount() > 0;
    });
    mBrowser->RefreshData();
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A1"), nullptr);
    ASSERT_NE(mBrowser->GetRoot()->FindByPath("A/A2"), nullptr);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2")->GetChildCount(), 2u);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2/A2-1"), nullptr);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A")->GetChildCount(), 1u);
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("B/B1")->GetChildCount(), 2u);
    // The children left are found by their places.
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A")->GetChild(0), mBrowser->GetRoot()->FindByPath("A/A2"));
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2")->GetChild(1), mBrowser->GetRoot()->FindByPath("A/A2/A2-2"));
}

// The side files beside the browser's GUI: a scratch resources folder for one test.
class SideFolder
{
public:
    SideFolder()
        : mFolder(std::filesystem::temp_directory_path() /
                  ("mcb_side_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))),
          mBefore(Quilvane::Resources::GetInstance()->GetResourcesFolder())
    {
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mFolder.string());
    }
    ~SideFolder()
    {
        if (!mBefore.empty())
            Quilvane::Resources::GetInstance()->SetResourcesFolder(mBefore);
        std::filesystem::remove_all(mFolder);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(mFolder / name) << text; }

private:
    std::filesystem::path mFolder;
    std::string mBefore;
};

// A switch of two steps whose value the test sets, as the host's "legacy" parameter.
class Switch : public testsupport::DataController
{
public:
    using DataController::DataController;
    int GetNbDiscreteValues() const override { return 2; }
    float GetNormalizedValue() const override { return mValue; }
    float mValue = 0.0f;
};
class SwitchGenerator : public ui::IParameterControllerGenerator
{
public:
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        auto made = std::make_unique<Switch>(id, 0);
        mMade.push_back(made.get());
        return made;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    std::vector<Switch*> mMade;
};

std::vector<std::string> ChildNames(const TreeNode& folder)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < folder.GetChildCount(); ++i)
        names.emplace_back(folder.GetChild(i)->GetName());
    return names;
}

TEST_F(Selection, EveryBuildAddsThePlaceholderAndAppliesTheSideFilesInTheirOrder)
{
    const SideFolder side;
    side.Write("reorder.txt", "A2-2;A/A2;##LEGACY\nB2;B;Moved\n");
    side.Write("known.txt", "A\nB\nMisc\n");
    side.Write("regroup.txt", "B/B1;Firsts;B1\n");
    SwitchGenerator generator;
    mShared.mParamGenerator = &generator;
    Open(R"(<MCBFileBrowser dummy-item="Misc//None" reorder-file="reorder.txt" reorder-unlisted-content="known.txt")"
         R"( unlisted-content-category="Other" regroup-and-rename-file="regroup.txt">)"
         R"(<params param="5" title="legacy-activated"/></MCBFileBrowser>)");
    mShared.mParamGenerator = nullptr;
    const TreeNode& root = *mBrowser->GetRoot();
    // The placeholder first, the reorder file's moves and deletions, then the group of the
    // categories the list does not know (the reorder file's new group among them), then the prefixes.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "B", "Misc", "Other", "Firsts"}));
    ASSERT_NE(mBrowser->GetRoot()->FindByPath("Misc/None"), nullptr);
    EXPECT_TRUE(mBrowser->GetRoot()->FindByPath("Misc/None")->IsDummy());
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2/A2-2"), nullptr);
    EXPECT_NE(mBrowser->GetRoot()->FindByPath("Other/Moved/B2/B2-0"), nullptr);
    EXPECT_EQ(ChildNames(*mBrowser->GetRoot()->FindByPath("Firsts")), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Sel(), "A1-0");

    // Legacy content switched on: the tree is built again with the deletions withheld.
    Switch* legacy = nullptr;
    for (Switch* made : generator.mMade)
        if (made->mId == 5)
            legacy = made;
    ASSERT_NE(legacy, nullptr);
    ASSERT_TRUE(legacy->mCallback);
    legacy->mValue = 1.0f;
    legacy->mCallback();
    EXPECT_TRUE(mBrowser->IsLegacyActive());
    EXPECT_NE(mBrowser->GetRoot()->FindByPath("A/A2/A2-2"), nullptr);
    EXPECT_NE(mBrowser->GetRoot()->FindByPath("Other/Moved/B2"), nullptr);
    EXPECT_EQ(Sel(), "A1-0");
    legacy->mValue = 0.4f; // still the first step
    legacy->mCallback();
    EXPECT_FALSE(mBrowser->IsLegacyActive());
    EXPECT_EQ(mBrowser->GetRoot()->FindByPath("A/A2/A2-2"), nullptr);
}

TEST_F(Selection, AnUnlistedCategoryWithoutItsGroupFailsTheBuild)
{
    mXml = R"(<MCBFileBrowser reorder-unlisted-content="known.txt"/>)";
    mDocument.parse<0>(mXml.data());
    EXPECT_THROW(Browser(mDocument.first_node(), &mShared), Quilvane::CException);
}

TEST_F(Selection, SelectRandomDrawsALeafOfTheCategoriesTheRestrictionGroupsAndSelectsIt)
{
    const SideFolder side;
    side.Write("random.txt", "B;Z\nA\n");
    Open(R"(<MCBFileBrowser random-restriction-file="random.txt"/>)");
    ui::SignalInfo info;
    ASSERT_TRUE(mBrowser->GetSlot("SelectRandom", info));
    auto draw = boost::any_cast<ui::SlotFunction<void()>>(info.mObject);
    // The playing leaf lies in A, which one line names alone: every draw stays in A.
    for (int i = 0; i < 20; ++i)
    {
        mConnected.clear();
        draw();
        ASSERT_NE(mBrowser->GetSelectedNode(), nullptr);
        EXPECT_TRUE(mBrowser->GetSelectedNode()->IsLeaf());
        EXPECT_EQ(mBrowser->GetSelectedNode(), mBrowser->GetPreSelectedNode());
        EXPECT_EQ(lib::IMCBBrowser::FirstColumnAncestor(*mBrowser->GetSelectedNode()).GetName(), "A");
        ASSERT_EQ(mConnected.size(), 4u); // chosen for real, as a double click chooses
        EXPECT_EQ(mConnected.back().second, mBrowser->GetSelectedNode()->GetPath(false));
    }
    // From B the line "B;Z" names only B among the categories.
    mBrowser->SelectNode(mBrowser->GetRoot()->FindByPath("B/B2/B2-1"), false, false);
    for (int i = 0; i < 20; ++i)
    {
        draw();
        EXPECT_EQ(lib::IMCBBrowser::FirstColumnAncestor(*mBrowser->GetSelectedNode()).GetName(), "B");
    }
}

TEST_F(Selection, SelectRandomWithoutRestrictionDrawsFromTheWholeTree)
{
    Open("<MCBFileBrowser/>");
    std::set<std::string> categories;
    for (int i = 0; i < 60; ++i)
    {
        mBrowser->SelectRandomObject();
        categories.emplace(lib::IMCBBrowser::FirstColumnAncestor(*mBrowser->GetSelectedNode()).GetName());
    }
    EXPECT_EQ(categories, (std::set<std::string>{"A", "B"}));
}
} // namespace MCBSelectionTest
