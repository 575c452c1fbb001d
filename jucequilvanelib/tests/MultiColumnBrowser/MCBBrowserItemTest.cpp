// The column item: where an entry goes from its model's bounds, its name
// from the model and its row, the pre-selected colours read from its XML, the
// looks of the four states, and the icons an entry gets from its templates.

#include "../GuiToolkitEnvironment.h"

#include "Utils/SShared.h"
#include "MultiColumnBrowser/IMCBBrowserItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace MCBBrowserItemTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using Item = lib::IMCBBrowserItem;

/** The least concrete item: its text is the button's. */
class TextItem : public Item
{
public:
    TextItem(const std::string& name, lib::DeclarativeUI::SShared* shared, std::string label, bool designer = false)
        : Item(name, shared, std::move(label)), mDesigner(designer)
    {
    }
    void SetItemText(const std::string& text) override { SetText(text); }
    std::unique_ptr<Item> Clone(const std::string& label) override
    {
        return std::make_unique<TextItem>("tmp", mShared, label, mDesigner);
    }
    using Item::GetColourAttribute;

private:
    bool IsSoundDesignerMode() const override { return mDesigner; }
    bool mDesigner;
};

const juce::Colour kPreText(0xFF112233u);
const juce::Colour kActiveBg(0xFF808000u);
const juce::Colour kActiveText(0xFF00FF00u);
const juce::Colour kActiveBorder(0xFF0000FFu);

TEST(MCBBrowserItemTest, EntriesArePlacedInRowsAndSideBySide)
{
    struct Case
    {
        float scale;
        int perRow;
        std::uint64_t row;
        juce::Rectangle<int> expected;
    };
    const juce::Rectangle<int> model(0, 50, 100, 20);
    const Item::Spacing spacing{4, 2};
    const Case cases[] = {
        {1.0f, 2, 3, {104, 23, 100, 20}}, // c = 1: (60 + 6 - 20) / 2
        {1.0f, 2, 2, {0, 22, 100, 20}},   // c = 0: (40 + 4) / 2
        {1.0f, 1, 3, {0, 66, 100, 20}},   // the model's y is not used
        {1.0f, 1, 0, {0, 0, 100, 20}},
        {1.5f, 1, 2, {0, 64, 150, 30}},
        {0.75f, 1, 1, {0, 17, 75, 15}}, // floor(15) + 2
        // A column's model item, in no row, takes the first row's place.
        {1.0f, 1, Item::kNoIndex, {0, 0, 100, 20}},
        {1.0f, 2, Item::kNoIndex, {0, 0, 100, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Item::ComputeEntryBounds(c.scale, c.perRow, model, c.row, spacing), c.expected)
            << "scale " << c.scale << " per row " << c.perRow << " row " << c.row;
    EXPECT_EQ(Item::ComputeEntryBounds(1.0f, 1, {7, 3, 10, 10}, 1, {}), juce::Rectangle<int>(7, 10, 10, 10));
}

class ItemFromXml : public ::testing::Test
{
protected:
    std::unique_ptr<TextItem> Declare(std::string xml)
    {
        mText = std::move(xml);
        mDocument.parse<0>(mText.data());
        auto item = std::make_unique<TextItem>("Item", &mShared, "Declared_Template");
        item->SetSpecificAttributes(mDocument.first_node(), mShared);
        return item;
    }

    lib::DeclarativeUI::SShared mShared;
    std::string mText;
    rapidxml::xml_document<> mDocument;
};

TEST_F(ItemFromXml, ListNamesAndPreSelectedColoursAreRead)
{
    auto item = Declare(R"(<MCBBrowsertextitem list-names="Types;Subtypes" text-color-pre-selected="0xFF112233"/>)");
    EXPECT_EQ(item->GetListNames(), (std::vector<std::string>{"Types", "Subtypes"}));
    const auto& colours = item->GetPreSelectedColours();
    EXPECT_TRUE(colours.mUsed);
    EXPECT_EQ(colours.mText, kPreText);
    EXPECT_FALSE(lib::Button::IsSet(colours.mBackground));
    EXPECT_EQ(item->GetColourAttribute("text-color-pre-selected"), kPreText);

    auto plain = Declare("<MCBBrowsertextitem/>");
    EXPECT_TRUE(plain->GetListNames().empty());
    EXPECT_FALSE(plain->GetPreSelectedColours().mUsed);
}

TEST_F(ItemFromXml, TheNameFollowsTheModelAndTheRow)
{
    auto model = Declare("<MCBBrowsertextitem/>");
    model->setBounds(0, 0, 100, 20);
    TextItem copy("x", &mShared, "Template_Item");
    copy.SetUpFromModel(*model, Item::kNoIndex, {});
    EXPECT_EQ(copy.getName(), "Item");
    TextItem entry("y", &mShared, "Bass");
    entry.SetRowIndex(12);
    entry.SetUpFromModel(*model, 12, {0, 2});
    EXPECT_EQ(entry.getName(), "Item_12");
    EXPECT_EQ(entry.getBounds(), juce::Rectangle<int>(0, 264, 100, 20));
    entry.SetRowIndex(0);
    entry.SetUpFromModel(*model, 0, {});
    EXPECT_EQ(entry.getName(), "Item_0");
}

TEST_F(ItemFromXml, PreSelectionShowsItsColoursAndSelectionRestoresTheActiveOnes)
{
    auto model = Declare(R"(<MCBBrowsertextitem text-color-active="0xFF00FF00" bg-active-color="0xFF808000"
                   border-active-color="0xFF0000FF" text-color-pre-selected="0xFF112233"/>)");
    TextItem entry("e", &mShared, "Bass");
    entry.ApplyState(*model, Item::PreSelected);
    EXPECT_TRUE(entry.GetToggleState());
    EXPECT_EQ(entry.GetColourAttribute("text-color-active"), kPreText);
    EXPECT_FALSE(entry.IsSelected());

    entry.ApplyState(*model, Item::Selected);
    EXPECT_TRUE(entry.IsSelected());
    EXPECT_EQ(entry.GetColourAttribute("text-color-active"), kActiveText);
    EXPECT_EQ(entry.GetColourAttribute("bg-active-color"), kActiveBg);
    EXPECT_EQ(entry.GetColourAttribute("border-active-color"), kActiveBorder);

    entry.ApplyState(*model, Item::Normal);
    EXPECT_FALSE(entry.IsSelected());

    // Without pre-selected colours a pre-selected entry looks like a normal one.
    auto bare = Declare(R"(<MCBBrowsertextitem text-color-active="0xFF00FF00"/>)");
    TextItem other("o", &mShared, "Keys");
    other.ApplyState(*bare, Item::PreSelected);
    EXPECT_FALSE(other.GetToggleState());
}

TEST_F(ItemFromXml, AnEntryShowsTheModelsIconTextAndKeepsTheInactiveOneWhenPreSelected)
{
    auto model = Declare(R"(<MCBBrowsertextitem is-icon="true" icon-text="A" icon-text-active="B" icon-fontsize="10"
                   text-color-pre-selected="0xFF112233"/>)");
    model->setBounds(0, 0, 100, 20);
    const auto value = [](const Item& item, const char* name) {
        return item.GetAttributesMap().FindAttribute(name).mGetter(item);
    };
    for (const int width : {100, 50, 240})
    {
        TextItem entry("e", &mShared, "Bass");
        entry.setBounds(0, 0, width, 20);
        entry.SetRowIndex(0);
        entry.CopyLookFromModel(*model);
        EXPECT_TRUE(value(entry, "is-icon").ToBool()) << width;
        EXPECT_EQ(entry.GetIconText(), "A") << width;
        // The glyph keeps the model's size whatever the entry's width.
        EXPECT_FLOAT_EQ(entry.GetIconFont().getHeight(), 10.0f) << width;
    }

    TextItem entry("e", &mShared, "Bass");
    entry.setBounds(0, 0, 100, 20);
    entry.SetRowIndex(0);
    entry.SetUpFromModel(*model, 0, {});
    entry.ApplyState(*model, Item::PreSelected);
    EXPECT_TRUE(entry.GetToggleState());
    EXPECT_EQ(entry.GetIconText(), "A"); // switched on, yet not selected
    entry.ApplyState(*model, Item::Normal);
    entry.ApplyState(*model, Item::Selected);
    EXPECT_EQ(entry.GetIconText(), "B");
    entry.ApplyState(*model, Item::Normal);
    EXPECT_EQ(entry.GetIconText(), "A"); // the entry it leaves shows its inactive icon text again
    entry.SetSelected(true);
    EXPECT_EQ(entry.GetIconText(), "B");
    entry.ApplyState(*model, Item::PreSelected);
    EXPECT_EQ(entry.GetIconText(), "B"); // a selected entry keeps its active icon text

    // A model without icon text gives its entries none.
    auto plain = Declare("<MCBBrowsertextitem/>");
    TextItem other("o", &mShared, "Keys");
    other.CopyLookFromModel(*plain);
    EXPECT_FALSE(value(other, "is-icon").ToBool());
}

TEST_F(ItemFromXml, IconsComeFromTemplatesAndProtectionHidesTheDeleteIcon)
{
    auto model = Declare("<MCBBrowsertextitem/>");
    model->setBounds(0, 0, 100, 20);
    auto* subMenu = new lib::DeclarativeUI::SmartComponent("Item_SubMenuIcon");
    auto* remove = new lib::DeclarativeUI::SmartComponent("Item_DeleteIcon");
    subMenu->setBounds(80, 2, 16, 16);
    remove->setBounds(60, 2, 16, 16);
    model->addChildComponent(subMenu);
    model->addChildComponent(remove);
    model->AdoptChild(std::unique_ptr<juce::Component>(subMenu));
    model->AdoptChild(std::unique_ptr<juce::Component>(remove));
    model->AddChildEntry(subMenu);
    model->AddChildEntry(remove);
    model->UpdateAfterChildrenLoading();
    EXPECT_TRUE(model->SendsClickOnMouseDown());

    struct Case
    {
        bool leaf;
        bool deletable;
        bool isProtected;
        bool designer;
        bool subMenuIcon;
        bool deleteIcon;
    };
    const Case cases[] = {
        {false, true, false, false, true, true},  {true, true, false, false, false, true},
        {true, true, true, false, false, false},  {true, true, true, true, false, true},
        {false, false, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        TextItem entry("e", &mShared, "Bass", c.designer);
        entry.SetRowIndex(0);
        entry.SetProtected(c.isProtected);
        entry.SetUpFromModel(*model, 0, {});
        entry.CreateIcons(*model, c.leaf, c.deletable);
        EXPECT_EQ(entry.GetSubMenuIcon() != nullptr, c.subMenuIcon) << c.leaf << c.deletable << c.isProtected;
        EXPECT_EQ(entry.GetDeleteIcon() != nullptr, c.deleteIcon) << c.leaf << c.deletable << c.isProtected;
        if (auto* icon = entry.GetDeleteIcon())
        {
            EXPECT_EQ(icon->getName(), "Item_0_DeleteIcon");
            EXPECT_FALSE(icon->isVisible());
            EXPECT_EQ(icon->getParentComponent(), &entry);
        }
    }
}
} // namespace MCBBrowserItemTest
