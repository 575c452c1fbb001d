// A browser column: its entries made lazily around the visible rows, its
// content size, its selected and pre-selected entries (read from their
// pixels), its colour slot, its copies; and, in a window on a virtual X
// server, its entries under the pointer telling the browser of clicks,
// double clicks, hovering and delete-icon clicks.

#include "../GuiToolkitEnvironment.h"

#include "BareXServer.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Utils/SShared.h"
#include "widgets/layout/Flex.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace MCBListContainerTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using Column = lib::MCBBrowserListContainer;
using Item = lib::MCBBrowserItem;
using TreeNode = lib::MCBTreeNode;

const juce::Colour kOff(0xFF000000u);
const juce::Colour kOn(0xFF00C000u);
const juce::Colour kPre(0xFF0000C0u);

// A browser over a fixed tree whose columns' calls are recorded.
class RecordingBrowser : public lib::IMCBBrowser
{
public:
    RecordingBrowser() : IMCBBrowser("Browser")
    {
        mRoot = std::make_unique<TreeNode>("", false);
        mRoot->SetDepth(-1);
        for (int i = 0; i < 40; ++i)
        {
            auto node = std::make_unique<TreeNode>("Preset " + std::to_string(i), i != 2);
            node->SetProtected(i == 1);
            if (i == 2)
                node->AddChild(std::make_unique<TreeNode>("Inner", true));
            mRoot->AddChild(std::move(node));
        }
    }
    void Adopt(Column& column, std::uint64_t index)
    {
        column.SetBrowser(this);
        column.SetListIndex(index);
        if (mLists.size() <= index)
            mLists.resize(index + 1, nullptr);
        mLists[index] = &column;
    }
    void SetPreSelectedNode(TreeNode* node) { mPreSelectedNode = node; }
    lib::IMCBBrowser::Flags& MutableFlags() { return mFlags; }

    bool OnItemClicked(std::uint64_t column, std::uint64_t row) override
    {
        mClicks.emplace_back(column, row);
        return true;
    }
    void SelectNode(TreeNode* node, bool preSelectOnly, bool /*fromNavigation*/) override
    {
        if (!preSelectOnly)
            mSelected.push_back(node);
    }
    void DeleteItemWithConfirmation(TreeNode* node) override { mDeletions.push_back(node); }
    void CreateDataTree() override {}
    TreeNode* GetDefaultItem() override { return nullptr; }
    void mouseEnter(const juce::MouseEvent& /*event*/) override { ++mEnters; }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> mClicks;
    std::vector<TreeNode*> mSelected;
    std::vector<TreeNode*> mDeletions;
    int mEnters = 0;
};

class HideListener : public lib::IMCBBrowser::Listener
{
public:
    void OnBrowserSignal(lib::IMCBBrowser&, const std::string&, const std::string&) override {}
    void OnBrowserClicked(lib::IMCBBrowser&) override {}
    void OnBrowserHideRequested(lib::IMCBBrowser& /*browser*/) override { ++mHides; }
    int mHides = 0;
};

ui::SignalOf<void(const std::string&)>& TextSignal(ui::SmartComponent& component, const std::string& name)
{
    ui::SignalInfo info;
    if (!component.GetSignal(name, info))
        throw std::runtime_error("no signal " + name);
    return *boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject);
}

// An icon template placed as GUI XML places it.
class IconTemplate : public ui::SmartComponent
{
public:
    IconTemplate(const std::string& name, juce::Rectangle<int> bounds) : SmartComponent(name)
    {
        mXmlBounds = bounds;
        setBounds(bounds);
    }
};

struct Geometry
{
    int itemW, itemH;
    int rowSepW, rowSepH; // 0 for none
    int colSepW, colSepH; // 0 for none
    const char* xml;
};

class ColumnFixture : public ::testing::Test
{
protected:
    std::unique_ptr<Column> MakeColumn(const Geometry& g, int height)
    {
        mDocument = std::make_unique<rapidxml::xml_document<>>();
        mXml = g.xml;
        mDocument->parse<0>(mXml.data());
        auto built = Column::CreateFromXML(mDocument->first_node(), "List", mShared);
        std::unique_ptr<Column> column(dynamic_cast<Column*>(built.release()));
        column->setBounds(0, 0, 2 * g.itemW + 20, height);
        column->UpdateAfterChildrenLoading();
        mBrowser.Adopt(*column, 0);

        mItemXml = R"(<MCBBrowsertextitem list-names="List" bg-color="0xFF000000" bg-active-color="0xFF00C000")"
                   R"( bg-color-pre-selected="0xFF0000C0"/>)";
        mItemDocument.parse<0>(mItemXml.data());
        auto declared = Item::CreateFromXML(mItemDocument.first_node(), "Item", mShared);
        mDeclared.reset(dynamic_cast<Item*>(declared.release()));
        mDeclared->setBounds(0, 0, g.itemW, g.itemH);
        mDeclared->SetBackgroundColour(kOff);
        auto* remove = new IconTemplate("Item_DeleteIcon", {60, 2, 16, 16});
        remove->GetDrawable().SetBackgroundColour(juce::Colour(0xFFFF0000u));
        mDeclared->addChildComponent(remove);
        mDeclared->AdoptChild(std::unique_ptr<juce::Component>(remove));
        mDeclared->AddChildEntry(remove);
        mDeclared->UpdateAfterChildrenLoading();
        std::unique_ptr<lib::IMCBBrowserItem> model = mDeclared->Clone("Template_Item");
        model->SetProtected(false);
        model->SetUpFromModel(*mDeclared, lib::IMCBBrowserItem::kNoIndex, {});
        column->SetModelItem(std::move(model));
        if (g.rowSepH > 0)
            column->SetRowSeparatorModel(Separator(g.rowSepW, g.rowSepH, false));
        if (g.colSepW > 0)
            column->SetColumnSeparatorModel(Separator(g.colSepW, g.colSepH, true));
        return column;
    }

    std::unique_ptr<lib::MCBSeparator> Separator(int w, int h, bool vertical)
    {
        auto separator = std::make_unique<lib::MCBSeparator>(vertical ? "Vertical" : "Horizontal", &mShared);
        separator->setBounds(0, 0, w, h);
        separator->mIsVertical = vertical;
        return separator;
    }

    static std::vector<std::uint64_t> MadeEntries(const Column& column)
    {
        std::vector<std::uint64_t> made;
        for (std::size_t i = 0; i < column.GetItems().size(); ++i)
            if (column.GetItems()[i] != nullptr)
                made.push_back(i);
        return made;
    }

    static std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t end)
    {
        std::vector<std::uint64_t> r;
        for (std::uint64_t i = first; i < end; ++i)
            r.push_back(i);
        return r;
    }

    static juce::Colour PixelOf(lib::IMCBBrowserItem& item)
    {
        return item.createComponentSnapshot(item.getLocalBounds()).getPixelAt(5, item.getHeight() / 2);
    }

    ui::SShared mShared;
    RecordingBrowser mBrowser;
    std::string mXml;
    std::unique_ptr<rapidxml::xml_document<>> mDocument;
    std::string mItemXml;
    rapidxml::xml_document<> mItemDocument;
    std::unique_ptr<Item> mDeclared;
};

const Geometry kTall{100, 100, 100, 2, 0, 0, R"(<MCBBrowserlistcontainer/>)"};
const Geometry kTwoARow{100, 20, 100, 2, 4, 20, R"(<MCBBrowserlistcontainer number-of-column="2"/>)"};

TEST_F(ColumnFixture, EntriesAreMadeForThreeViewsAroundTheVisibleRows)
{
    std::unique_ptr<Column> column = MakeColumn(kTall, 500);
    EXPECT_EQ(column->RowStep(), 102);
    column->SetNumberOfItems(40);
    EXPECT_EQ(column->GetFlex()->getHeight(), 40 * 100 + 39 * 2);
    EXPECT_EQ(MadeEntries(*column), Range(0, 12));
    ASSERT_EQ(column->GetSeparators().size(), 11u); // before entries 1 to 11
    EXPECT_EQ(column->GetSeparators().front()->mSeparatorIndex, 0u);
    EXPECT_EQ(column->GetItems()[3]->getY(), 3 * 102);
    EXPECT_EQ(column->GetItems()[3]->getName(), "Item_3");
    EXPECT_EQ(column->GetItems()[3]->GetLabel(), "Preset 3");

    column->VisibleAreaChanged({0, 2040, 100, 500});
    std::vector<std::uint64_t> expected = Range(0, 12);
    for (std::uint64_t i : Range(16, 28))
        expected.push_back(i);
    EXPECT_EQ(MadeEntries(*column), expected);
}

TEST_F(ColumnFixture, TheContentIsSizedForAllEntriesUpFront)
{
    struct Case
    {
        const Geometry* geometry;
        int count;
        int width, height;
    };
    const Case cases[] = {
        {&kTwoARow, 5, 208, 54}, // H = 5 x 20 + 4 x 2, W = 100 + 4, two a row
        {&kTall, 0, 100, 0},     // no entries: no negative height from the separators
        {&kTall, 1, 100, 100},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Column> column = MakeColumn(*c.geometry, 500);
        column->setVisible(false);
        column->SetNumberOfItems(c.count);
        SCOPED_TRACE(c.count);
        EXPECT_EQ(column->GetFlex()->getWidth(), c.width);
        EXPECT_EQ(column->GetFlex()->getHeight(), c.height);
        EXPECT_EQ(column->isVisible(), c.count != 0); // an empty list leaves the column hidden
        EXPECT_EQ(column->GetItems().size(), static_cast<std::size_t>(c.count));
    }
}

TEST_F(ColumnFixture, TwoEntriesARowSitSideBySideWithColumnSeparatorsBetween)
{
    std::unique_ptr<Column> column = MakeColumn(kTwoARow, 200);
    column->SetNumberOfItems(5);
    ASSERT_EQ(MadeEntries(*column), Range(0, 5));
    EXPECT_GT(column->GetItems()[1]->getX(), column->GetItems()[0]->getX());
    EXPECT_GT(column->GetItems()[2]->getY(), column->GetItems()[0]->getY());
    EXPECT_EQ(column->GetItems()[2]->getX(), column->GetItems()[0]->getX());
    int vertical = 0;
    for (const lib::MCBSeparator* separator : column->GetSeparators())
        vertical += separator->mIsVertical ? 1 : 0;
    EXPECT_EQ(vertical, 2); // inside rows (0, 1) and (2, 3)
    EXPECT_EQ(column->GetSeparators().size(), 4u);
}

TEST_F(ColumnFixture, SelectionAndPreSelectionShowTheirStates)
{
    std::unique_ptr<Column> column = MakeColumn(kTall, 500);
    column->SetNumberOfItems(10);
    std::vector<std::string> preSelectedTexts;
    std::vector<std::string> selectedTexts;
    TextSignal(*column, "PreSelectedItemText").connect([&](const std::string& t) { preSelectedTexts.push_back(t); });
    TextSignal(*column, "SelectedItemText").connect([&](const std::string& t) { selectedTexts.push_back(t); });
    lib::IMCBBrowserItem& third = *column->GetItems()[3];
    lib::IMCBBrowserItem& fifth = *column->GetItems()[5];
    EXPECT_EQ(PixelOf(third), kOff);

    column->SelectItem(3, true);
    EXPECT_EQ(PixelOf(third), kOn);
    EXPECT_TRUE(third.IsSelected());
    EXPECT_EQ(selectedTexts, std::vector<std::string>{"Preset 3"});

    column->PreSelectItem(5);
    EXPECT_EQ(PixelOf(fifth), kPre);
    EXPECT_FALSE(fifth.IsSelected());
    EXPECT_EQ(PixelOf(third), kOn); // selected, no longer active
    EXPECT_TRUE(third.IsSelected());
    EXPECT_EQ(preSelectedTexts, std::vector<std::string>{"Preset 5"});

    column->PreSelectItem(3); // back onto the selected entry: active again
    EXPECT_EQ(PixelOf(fifth), kOff);
    EXPECT_EQ(PixelOf(third), kOn);
    EXPECT_EQ(column->GetPreSelectedIndex(), 3u);
    EXPECT_EQ(column->GetSelectedIndex(), 3u);
}

TEST_F(ColumnFixture, MarkingAnEntryNotYetMadeMakesIt)
{
    std::unique_ptr<Column> column = MakeColumn(kTall, 500);
    column->SetNumberOfItems(40);
    ASSERT_EQ(column->GetItems()[30], nullptr);
    column->PreSelectItem(30);
    ASSERT_NE(column->GetItems()[30], nullptr);
    EXPECT_EQ(PixelOf(*column->GetItems()[30]), kPre);
    column->PreSelectItem(1000); // past the end: nothing to show
    EXPECT_EQ(column->GetPreSelectedIndex(), 1000u);
    EXPECT_EQ(PixelOf(*column->GetItems()[30]), kOff);
}

TEST_F(ColumnFixture, ACentredRevealShowsThreeRowStepsBelowThePreSelectedEntry)
{
    std::unique_ptr<Column> column = MakeColumn(kTall, 500);
    column->SetNumberOfItems(40);
    column->PreSelectItem(20);
    column->RevealPreSelected(true, false);
    const int asked = 3 * 102 + 20 * 102; // rows 4: margin 4 / 2 + 1
    const int viewHeight = column->GetViewport().getViewHeight();
    EXPECT_EQ(column->GetViewport().getViewPositionY(), asked - viewHeight + 1);
    EXPECT_NE(column->GetItems()[24], nullptr);
}

TEST_F(ColumnFixture, TheColourSlotReadsHexadecimalText)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };
    const Case cases[] = {{"ff008000", 0xFF008000u},
                          {"0xFF112233", 0xFF112233u},
                          {"  80ABCDEF", 0x80ABCDEFu},
                          {"ff00ff00zz", 0xFF00FF00u},
                          {"zz", 0x00FFFFFFu},
                          {"", 0x00FFFFFFu},
                          {"1ff008000", 0xFF008000u}, // the low 32 bits
                          {"ffffffffffffffffffff", 0x00FFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(Column::ParseHexColour(c.text).getARGB(), c.argb) << c.text;

    std::unique_ptr<Column> column = MakeColumn(kTall, 500);
    column->SetNumberOfItems(3);
    ui::SignalInfo slot;
    ASSERT_TRUE(column->GetSlot("SetItemsBGActiveColor", slot));
    boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject)("ffc00000");
    column->SelectItem(1, true);
    EXPECT_EQ(PixelOf(*column->GetItems()[1]), juce::Colour(0xFFC00000u));
    EXPECT_EQ(column->GetModelItem()->GetColourAttribute("bg-active-color"), juce::Colour(0xFFC00000u));
}

TEST_F(ColumnFixture, HideEmptiesTheColumnAndShowKeepsItEmpty)
{
    std::unique_ptr<Column> column = MakeColumn(kTall, 500);
    column->SetNumberOfItems(10);
    column->SelectItem(2, true);
    column->Hide();
    EXPECT_FALSE(column->isVisible());
    column->Show();
    EXPECT_TRUE(column->isVisible());
    EXPECT_TRUE(column->GetItems().empty());
    EXPECT_TRUE(column->GetFlex()->GetChildEntries().empty());
    EXPECT_EQ(column->GetSelectedIndex(), Column::kNoIndex);
    EXPECT_EQ(column->GetPreSelectedIndex(), Column::kNoIndex);
}

TEST_F(ColumnFixture, ACopyHasOneEntryARowAndTheTemplatesBounds)
{
    Geometry three = kTall;
    three.xml = R"(<MCBBrowserlistcontainer number-of-column="3"/>)";
    std::unique_ptr<Column> column = MakeColumn(three, 300);
    EXPECT_EQ(column->GetNumberOfColumns(), 3u);
    std::unique_ptr<Column> copy = column->Clone("List #1");
    EXPECT_EQ(copy->GetNumberOfColumns(), 1u);
    EXPECT_EQ(copy->getBounds(), column->getBounds());
    ASSERT_NE(copy->GetFlex(), nullptr);
    EXPECT_EQ(copy->GetFlex()->getName(), "List #1_viewport");
}

TEST_F(ColumnFixture, ATooLargeNumberOfColumnsFailsTheBuild)
{
    EXPECT_ANY_THROW(
        MakeColumn({100, 20, 0, 0, 0, 0, R"(<MCBBrowserlistcontainer number-of-column="2147483648"/>)"}, 100));
}

TEST_F(ColumnFixture, TheBrowserFindsTheNodeOfAnEntryAlongTheColumnsPath)
{
    std::unique_ptr<Column> first = MakeColumn(kTall, 500);
    first->SetNumberOfItems(40);
    Column second(nullptr, "List2", mShared); // no element: one entry a row
    mBrowser.Adopt(second, 1);
    struct Case
    {
        std::uint64_t preSelected; // in the first column
        std::uint64_t column, row;
        const char* name; // nullptr for no node
    };
    const Case cases[] = {
        {Column::kNoIndex, 0, 4, "Preset 4"},
        {Column::kNoIndex, 0, 40, nullptr},
        {2, 1, 0, "Inner"},
        {2, 1, 1, nullptr},
        {3, 1, 0, nullptr},                // under a leaf
        {Column::kNoIndex, 1, 0, nullptr}, // row 0 of the first column is a leaf
        {2, 7, 0, nullptr},
        {2, 1, Column::kNoIndex, nullptr},
    };
    for (const Case& c : cases)
    {
        first->PreSelectItem(c.preSelected);
        const TreeNode* node = mBrowser.FindNodeInColumnPath(c.column, c.row);
        SCOPED_TRACE(std::to_string(c.column) + ":" + std::to_string(c.row));
        if (c.name == nullptr)
            EXPECT_EQ(node, nullptr);
        else
            EXPECT_EQ(node != nullptr ? std::string(node->GetName()) : std::string(), c.name);
    }
    first->PreSelectItem(Column::kNoIndex);
    const lib::IMCBBrowser::ItemInfo protectedLeaf = mBrowser.GetItemInfo(0, 1);
    EXPECT_TRUE(protectedLeaf.mProtected);
    EXPECT_EQ(protectedLeaf.mText, "Preset 1");
    const lib::IMCBBrowser::ItemInfo folder = mBrowser.GetItemInfo(0, 2);
    EXPECT_FALSE(folder.mIsLeaf);
    EXPECT_FALSE(folder.mProtected);
    const lib::IMCBBrowser::ItemInfo none = mBrowser.GetItemInfo(0, 99);
    EXPECT_TRUE(none.mProtected && none.mIsLeaf && none.mDeletable && none.mText.empty());
}

// The column in a window, under the pointer.
class ColumnUnderPointer : public ColumnFixture
{
protected:
    ColumnUnderPointer()
    {
        testsupport::CreateWindowManagerAtoms();
        mColumn = MakeColumn({100, 20, 0, 0, 0, 0, R"(<MCBBrowserlistcontainer/>)"}, 200);
        mColumn->SetNumberOfItems(6);
        mBrowser.setBounds(0, 0, 300, 240);
        mBrowser.addAndMakeVisible(*mColumn);
        mBrowser.addToDesktop(0);
        mBrowser.setVisible(true);
        Pump(50);
        juce::ComponentPeer& peer = *mBrowser.getPeer();
        peer.grabFocus();
        for (int i = 0; i < 300 && !peer.isFocused(); ++i)
            Pump(10);
    }
    ~ColumnUnderPointer() override
    {
        mBrowser.removeFromDesktop();
        mColumn.reset();
    }

    static void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    void Pointer(juce::Point<float> at, juce::ModifierKeys mods, int step = 20)
    {
        mTime += step;
        mBrowser.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, mTime);
    }
    void Move(juce::Point<float> at, int step = 20) { Pointer(at, {}, step); }
    void Press(juce::Point<float> at, int step = 20) { Pointer(at, juce::ModifierKeys::leftButtonModifier, step); }
    void Click(juce::Point<float> at, int step = 20)
    {
        Press(at, step);
        Move(at, step);
    }
    // Entry `row`'s centre in the window.
    static juce::Point<float> At(int row, float x = 30.0f) { return {x, 20.0f * static_cast<float>(row) + 10.0f}; }

    std::unique_ptr<Column> mColumn;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

TEST_F(ColumnUnderPointer, AClickTellsTheBrowserWhichEntryAndHoveringCountsForTheBrowser)
{
    Move(At(3));
    EXPECT_GE(mBrowser.mEnters, 1);
    Click(At(3));
    Pump(20);
    using Clicks = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(mBrowser.mClicks, (Clicks{{0, 3}}));
    EXPECT_EQ(PixelOf(*mColumn->GetItems()[3]), kOn);
}

TEST_F(ColumnUnderPointer, ADoubleClickOnAPreSelectedLeafSelectsItAndHidesTheBrowser)
{
    HideListener listener;
    mBrowser.SetListener(&listener);
    TreeNode* leaf = mBrowser.GetRoot()->GetChild(4);
    mBrowser.SetPreSelectedNode(leaf);
    Move(At(4));
    Click(At(4));
    Click(At(4), 5);
    Pump(20);
    using Clicks = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(mBrowser.mClicks, (Clicks{{0, 4}})); // the second click of the pair selects nothing
    EXPECT_EQ(mBrowser.mSelected, std::vector<TreeNode*>{leaf});
    EXPECT_EQ(listener.mHides, 1);
    EXPECT_TRUE(mBrowser.isVisible()); // its holder hides it

    // A pre-selected folder is neither selected nor closed by a double click.
    mBrowser.SetPreSelectedNode(mBrowser.GetRoot()->GetChild(2));
    Move(At(2), 1000);
    Click(At(2));
    Click(At(2), 5);
    Pump(20);
    EXPECT_EQ(mBrowser.mSelected.size(), 1u);
    EXPECT_EQ(listener.mHides, 1);
    mBrowser.SetListener(nullptr);
}

TEST_F(ColumnUnderPointer, TheDeleteIconAsksToDeleteTheEntrysNodeUnlessThePointerMoved)
{
    const juce::Point<float> icon = At(3, 65.0f);
    Move(At(3));
    ASSERT_NE(mColumn->GetItems()[3]->GetDeleteIcon(), nullptr);
    Move(icon);
    Click(icon);
    Pump(20);
    EXPECT_EQ(mBrowser.mDeletions, std::vector<TreeNode*>{mBrowser.GetRoot()->GetChild(3)});

    Move(icon, 1000);
    Press(icon);
    Pointer(icon + juce::Point<float>(20.0f, 0.0f), juce::ModifierKeys::leftButtonModifier); // dragged off
    Move(icon + juce::Point<float>(20.0f, 0.0f));
    Pump(20);
    EXPECT_EQ(mBrowser.mDeletions.size(), 1u);
    EXPECT_TRUE(mBrowser.mClicks.empty()); // the icon's clicks are not the entry's
    // A protected entry has no delete icon.
    EXPECT_EQ(mColumn->GetItems()[1]->GetDeleteIcon(), nullptr);
}
} // namespace MCBListContainerTest
