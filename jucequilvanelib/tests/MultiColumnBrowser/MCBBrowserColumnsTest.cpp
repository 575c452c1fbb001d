// The browser's row of columns: its attributes, columns made from the list
// template on demand, and the eased scroll of the row on an injected clock
// (20 ms ticks landing exactly on the target at the first tick after the
// duration; a narrowing while it runs keeps its end time).

#include "../GuiToolkitEnvironment.h"

#include "MCBTestTemplates.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Utils/SShared.h"
#include "widgets/layout/ZoomableComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MCBBrowserColumnsTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using Column = lib::MCBBrowserListContainer;
using TreeNode = lib::MCBTreeNode;

class Browser : public lib::IMCBBrowser
{
public:
    Browser(const rapidxml::xml_node<>* element, ui::SShared* shared) : IMCBBrowser(element, "Browser", shared) {}
    std::size_t Detached() const { return mListsToRemove.size(); }

    // Types "A" to "C" of three subtypes of four presets each; the default is a path or none.
    void CreateDataTree() override
    {
        ++mBuilds;
        mRoot = MCBTestTemplates::TypeTree({"A", "B", "C"}, 3, 4);
    }
    TreeNode* GetDefaultItem() override { return mDefault.empty() ? nullptr : mRoot->FindByPath(mDefault); }

    std::string mDefault;
    int mBuilds = 0;
};

class BrowserColumns : public ::testing::Test
{
protected:
    std::unique_ptr<Browser> Make(const char* xml)
    {
        mXml = xml;
        mDocument.parse<0>(mXml.data());
        return std::make_unique<Browser>(mDocument.first_node(), &mShared);
    }

    // A browser whose columns (200 wide) go into a row inside a zoomable view 300 wide.
    std::unique_ptr<Browser> WithRow(const char* xml)
    {
        std::unique_ptr<Browser> browser = Make(xml);
        mListXml = "<MCBBrowserlistcontainer/>";
        mListDocument.parse<0>(mListXml.data());
        std::shared_ptr<ui::SmartComponent> list =
            Column::CreateFromXML(mListDocument.first_node(), "ListTemplate", mShared);
        list->setBounds(0, 0, 200, 200);
        mItemXml = R"(<MCBBrowsertextitem list-names="L"/>)";
        mItemDocument.parse<0>(mItemXml.data());
        std::shared_ptr<ui::SmartComponent> item =
            lib::MCBBrowserItem::CreateFromXML(mItemDocument.first_node(), "Item", mShared);
        item->setBounds(0, 0, 180, 20);
        browser->SetTemplates(std::dynamic_pointer_cast<Column>(list),
                              std::dynamic_pointer_cast<lib::IMCBBrowserItem>(item));
        mZoom = std::make_unique<lib::ZoomableComponent>("Zoom", "Row", false, false, false, false);
        mRow = std::make_unique<ui::SmartComponent>("Row");
        mRow->setBounds(0, 0, 1000, 200);
        mZoom->setBounds(0, 0, 300, 200);
        mZoom->AddChildEntry(mRow.get());
        mZoom->addAndMakeVisible(*mRow);
        mZoom->UpdateAfterChildrenLoading();
        browser->SetColumnPlaces(mRow.get(), mZoom.get());
        browser->SetClock([this] { return mNow; });
        return browser;
    }

    void MakeColumns(Browser& browser, std::uint64_t count)
    {
        browser.GetOrCreateList(count - 1);
        for (std::uint64_t i = 0; i < count; ++i)
            browser.GetLists()[i]->setBounds(static_cast<int>(200 * i), 0, 200, 200);
        mRow->setBounds(0, 0, 1000, 200);
    }

    int ViewX() const { return mZoom->GetViewport().getViewPositionX(); }

    // Ticks every 20 ms from the start until the scroll ends; the offsets seen.
    std::vector<int> Run(Browser& browser, std::int64_t startNs, int ticks)
    {
        std::vector<int> offsets;
        for (int i = 1; i <= ticks && browser.IsScrolling(); ++i)
        {
            mNow = startNs + i * 20'000'000;
            browser.AdvanceScroll(mNow);
            offsets.push_back(ViewX());
        }
        return offsets;
    }

    ui::SShared mShared;
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    std::string mListXml;
    rapidxml::xml_document<> mListDocument;
    std::string mItemXml;
    rapidxml::xml_document<> mItemDocument;
    std::unique_ptr<ui::SmartComponent> mRow;
    std::unique_ptr<lib::ZoomableComponent> mZoom;
    std::int64_t mNow = 1'000'000'000;
};

TEST_F(BrowserColumns, AttributesSetTheFlagsTheIconTextsAndTheScroll)
{
    std::unique_ptr<Browser> defaults = Make("<MCBFileBrowser/>");
    EXPECT_TRUE(defaults->GetFlags().mPreSelection);
    EXPECT_TRUE(defaults->GetFlags().mCloseOnDoubleClick);
    EXPECT_FALSE(defaults->GetFlags().mRotation);
    EXPECT_EQ(defaults->GetDurationMs(), 250u);
    EXPECT_TRUE(defaults->GetFlags().mUsesFactoryUserPath);
    EXPECT_TRUE(defaults->GetFlags().mDefaultIsFactory);

    std::unique_ptr<Browser> set = Make(
        R"(<MCBFileBrowser pre-selection="false" close-on-double-click="0" use-browsing-rotation="1")"
        R"( select-on-click="false" leaf-icon-text="L" node-icon-text-active="N" animation-duration-ms="120.9"/>)");
    EXPECT_FALSE(set->GetFlags().mPreSelection);
    EXPECT_FALSE(set->GetFlags().mCloseOnDoubleClick);
    EXPECT_TRUE(set->GetFlags().mRotation);
    EXPECT_FALSE(set->GetFlags().mSelectOnClick);
    EXPECT_EQ(set->GetIconTexts().mLeaf, "L");
    EXPECT_EQ(set->GetIconTexts().mNodeActive, "N");
    EXPECT_TRUE(set->GetIconTexts().mNode.empty());
    EXPECT_EQ(set->GetDurationMs(), 120u); // truncated

    EXPECT_ANY_THROW(Make(R"(<MCBFileBrowser pre-selection="sometimes"/>)"));
    std::unique_ptr<Browser> plain = Make(R"(<MCBFileBrowser uses-factory-user-path="false" default-is-factory="0"/>)");
    EXPECT_FALSE(plain->GetFlags().mUsesFactoryUserPath);
    EXPECT_FALSE(plain->GetFlags().mDefaultIsFactory);
    EXPECT_ANY_THROW(Make(R"(<MCBFileBrowser default-is-factory="sometimes"/>)"));
    EXPECT_ANY_THROW(Make(R"(<MCBFileBrowser uses-factory-user-path="maybe"/>)"));
}

TEST_F(BrowserColumns, AColumnBeyondTheDeclaredOnesNeedsTheTemplates)
{
    std::unique_ptr<Browser> browser = Make("<MCBFileBrowser/>");
    try
    {
        browser->GetOrCreateList(0);
        FAIL() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("New list for index 0 requested, but there is no list template (see "
                                             "attribute \"list-template\")"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(BrowserColumns, ColumnsAreMadeOnDemandIntoTheRow)
{
    std::unique_ptr<Browser> browser = WithRow("<MCBFileBrowser/>");
    bool created = false;
    Column& third = browser->GetOrCreateList(2, &created);
    EXPECT_TRUE(created);
    ASSERT_EQ(browser->GetLists().size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i)
    {
        const Column& list = *browser->GetLists()[i];
        EXPECT_EQ(list.getName().toStdString(), "List #" + std::to_string(i));
        EXPECT_EQ(list.GetListIndex(), i);
        EXPECT_EQ(list.GetBrowser(), browser.get());
        ASSERT_NE(list.GetModelItem(), nullptr);
        EXPECT_EQ(list.getParentComponent(), mRow.get());
    }
    EXPECT_EQ(mRow->GetChildEntries().size(), 3u);
    EXPECT_EQ(&browser->GetOrCreateList(2, &created), &third);
    EXPECT_FALSE(created);
}

TEST_F(BrowserColumns, TheRowMovesEvery20MsAndLandsOnTheTargetAfterTheDuration)
{
    std::unique_ptr<Browser> browser = WithRow("<MCBFileBrowser/>");
    MakeColumns(*browser, 4);
    const std::int64_t start = mNow;
    browser->RemoveColumnsFrom(4); // the last column's right edge into view: min(600, 800 - 300)
    ASSERT_TRUE(browser->IsScrolling());
    const std::vector<int> offsets = Run(*browser, start, 20);
    ASSERT_EQ(offsets.size(), 13u); // ticks at 20 .. 240 ms move, the one at 260 ms lands
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
    {
        EXPECT_LT(offsets[i], 500) << i;
        if (i > 0)
        {
            EXPECT_GE(offsets[i], offsets[i - 1]) << i;
        }
    }
    EXPECT_EQ(offsets.back(), 500);
    EXPECT_FALSE(browser->IsScrolling());
}

TEST_F(BrowserColumns, NarrowingWhileScrollingKeepsTheEndTimeAndRemovesColumnsAtTheEnd)
{
    std::unique_ptr<Browser> browser = WithRow("<MCBFileBrowser/>");
    MakeColumns(*browser, 4);
    const std::int64_t start = mNow;
    browser->RemoveColumnsFrom(4);
    std::vector<int> first = Run(*browser, start, 5); // up to 100 ms
    ASSERT_EQ(first.size(), 5u);
    browser->RemoveColumnsFrom(2); // column 1 now: min(200, 400 - 300)
    EXPECT_EQ(browser->GetLists().size(), 2u);
    EXPECT_EQ(browser->Detached(), 2u);
    EXPECT_EQ(mRow->GetChildEntries().size(), 4u); // they scroll away first
    for (int i = 6; i <= 12; ++i)
    {
        mNow = start + i * 20'000'000;
        browser->AdvanceScroll(mNow);
    }
    EXPECT_TRUE(browser->IsScrolling()); // 240 ms: not yet
    mNow = start + 13 * 20'000'000;
    browser->AdvanceScroll(mNow);
    EXPECT_FALSE(browser->IsScrolling());
    EXPECT_EQ(ViewX(), 100);
    EXPECT_EQ(mRow->GetChildEntries().size(), 2u);
    EXPECT_EQ(browser->Detached(), 0u);
}

TEST_F(BrowserColumns, ADurationOf0JumpsAtOnce)
{
    std::unique_ptr<Browser> browser = WithRow(R"(<MCBFileBrowser animation-duration-ms="0"/>)");
    MakeColumns(*browser, 4);
    browser->RemoveColumnsFrom(4);
    EXPECT_FALSE(browser->IsScrolling());
    EXPECT_EQ(ViewX(), 500);
}
TEST_F(BrowserColumns, ARefreshFillsTheColumnsAlongTheDefaultItem)
{
    std::unique_ptr<Browser> browser = WithRow("<MCBFileBrowser/>");
    mZoom->addToDesktop(0);
    mZoom->setVisible(true);
    browser->mDefault = "B/B3/B3-2";
    browser->RefreshData();
    // The tree is built even while hidden; the columns are filled only on screen.
    EXPECT_EQ(browser->mBuilds, 1);
    EXPECT_TRUE(browser->GetLists().empty());
    browser->setBounds(0, 0, 10, 10);
    browser->addToDesktop(0);
    browser->Show(); // opening builds the tree anew
    EXPECT_EQ(browser->mBuilds, 2);
    EXPECT_TRUE(browser->isVisible());
    ASSERT_EQ(browser->GetLists().size(), 3u);
    const std::uint64_t rows[] = {1, 2, 2};
    const std::size_t counts[] = {3, 3, 4};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const Column& list = *browser->GetLists()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetItems().size(), counts[i]);
        EXPECT_EQ(list.GetSelectedIndex(), rows[i]);
        EXPECT_EQ(list.GetPreSelectedIndex(), rows[i]);
    }
    EXPECT_EQ(browser->GetSelectedNode()->GetDisplayName(), "B3-2");
    EXPECT_EQ(browser->GetPreSelectedNode(), browser->GetSelectedNode());
    EXPECT_EQ(browser->GetCurrentColumn(), 2u);
    EXPECT_EQ(browser->FindNodeInColumnPath(2, 0)->GetDisplayName(), "B3-0");
    EXPECT_EQ(browser->GetItemInfo(1, 0).mText, "B1");

    // A folder as default keeps the column of its children; the one after goes.
    browser->mDefault = "A";
    browser->RefreshData();
    EXPECT_EQ(browser->GetLists().size(), 2u);
    EXPECT_EQ(browser->GetLists()[0]->GetSelectedIndex(), 0u);

    // No default: the columns stay, the detached ones go at once.
    browser->mDefault.clear();
    browser->RefreshData();
    EXPECT_EQ(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->Detached(), 0u);
    browser->removeFromDesktop();
    mZoom->removeFromDesktop();
}
} // namespace MCBBrowserColumnsTest

namespace MCBBrowserColumnsTest
{
// A browser as the GUI XML declares it: a zoomable view holding a row with two
// declared columns, an item serving the first, a default item template and a
// list template.
class DeclaredBrowser : public BrowserColumns
{
protected:
    template <class T>
    T& Add(ui::SmartComponent& parent, std::unique_ptr<ui::SmartComponent> child)
    {
        T& added = dynamic_cast<T&>(*child);
        parent.addAndMakeVisible(added);
        parent.AddChildEntry(&added);
        parent.AdoptChild(std::move(child));
        return added;
    }
    std::unique_ptr<ui::SmartComponent> Parsed(const char* xml, const char* name, bool item)
    {
        mDocuments.push_back(std::make_unique<std::pair<std::string, rapidxml::xml_document<>>>());
        auto& [text, document] = *mDocuments.back();
        text = xml;
        document.parse<0>(text.data());
        std::unique_ptr<ui::SmartComponent> built =
            item ? lib::MCBBrowserItem::CreateFromXML(document.first_node(), name, mShared)
                 : Column::CreateFromXML(document.first_node(), name, mShared);
        built->setBounds(0, 0, 180, 20);
        return built;
    }
    std::unique_ptr<Browser> Declare(const char* xml, bool withDefaultItem)
    {
        std::unique_ptr<Browser> browser = Make(xml);
        auto& zoom = Add<lib::ZoomableComponent>(
            *browser, std::make_unique<lib::ZoomableComponent>("Zoom", "Row", false, false, false, false));
        auto& row = Add<ui::SmartComponent>(zoom, std::make_unique<ui::SmartComponent>("Row"));
        Add<Column>(row, Parsed("<MCBBrowserlistcontainer/>", "Types", false));
        Add<Column>(row, Parsed("<MCBBrowserlistcontainer/>", "Presets", false));
        Add<Column>(*browser, Parsed("<MCBBrowserlistcontainer/>", "ListTemplate", false));
        Add<lib::MCBBrowserItem>(*browser, Parsed(R"(<MCBBrowsertextitem list-names="Types"/>)", "TypeItem", true));
        if (withDefaultItem)
            Add<lib::MCBBrowserItem>(*browser, Parsed(R"(<MCBBrowsertextitem/>)", "Item", true));
        return browser;
    }
    std::vector<std::unique_ptr<std::pair<std::string, rapidxml::xml_document<>>>> mDocuments;
};

constexpr const char* kDeclared = R"(<MCBFileBrowser zoomable-component="Zoom" list-container="Row")"
                                  R"( list-template="ListTemplate" item-template="Item"/>)";

TEST_F(DeclaredBrowser, TheDeclaredColumnsGetTheirItemsAndTheTemplatesLeaveTheDisplay)
{
    std::unique_ptr<Browser> browser = Declare(kDeclared, true);
    browser->mDefault = "A/A2/A2-1";
    browser->UpdateAfterChildrenLoading();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    const Column& types = *browser->GetLists()[0];
    const Column& presets = *browser->GetLists()[1];
    EXPECT_EQ(types.getName().toStdString(), "Types");
    EXPECT_EQ(presets.GetListIndex(), 1u);
    EXPECT_EQ(presets.GetBrowser(), browser.get());
    ASSERT_NE(types.GetModelItem(), nullptr);
    ASSERT_NE(presets.GetModelItem(), nullptr);
    EXPECT_EQ(types.GetModelItem()->getName().toStdString(), "TypeItem"); // its dedicated item
    EXPECT_EQ(presets.GetModelItem()->getName().toStdString(), "Item");   // the default template
    EXPECT_EQ(browser->mBuilds, 1);
    EXPECT_EQ(browser->GetSelectedNode()->GetDisplayName(), "A2-1");
    for (const char* name : {"ListTemplate", "Item", "TypeItem"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(browser->FindChild(name, true), nullptr);
    }
    // Columns beyond the declared ones come from the list template, into the row.
    Column& third = browser->GetOrCreateList(2);
    EXPECT_EQ(third.getParentComponent()->getName().toStdString(), "Row");
}

TEST_F(DeclaredBrowser, MissingTemplatesFailTheBuildWithTheirNames)
{
    struct Case
    {
        const char* xml;
        bool defaultItem;
        const char* message;
    };
    const Case cases[] = {
        {R"(<MCBFileBrowser item-template="Nothing"/>)", true,
         "The declared item template Nothing could not be found !"},
        {R"(<MCBFileBrowser list-template="Gone"/>)", true, "The declared list template Gone could not be found !"},
        {R"(<MCBFileBrowser zoomable-component="Row"/>)", true,
         "[SmartComponent] Mandatory child Row was found but didn't have the expected type"},
        {R"(<MCBFileBrowser/>)", false,
         "List Presets has no dedicated item template, and there is no default item template in browser"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        mDocument.clear();
        std::unique_ptr<Browser> browser = Declare(c.xml, c.defaultItem);
        try
        {
            browser->UpdateAfterChildrenLoading();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
} // namespace MCBBrowserColumnsTest
