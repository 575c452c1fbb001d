// The image-and-text entry: the shown part of its text, the item-conversion
// file read from disk, state images and icon files found in real folders,
// the icons of selection and the icon's palette, and its widget tags.

#include "../GuiToolkitEnvironment.h"

#include "BuilderTestSupport.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "Utils/SShared.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace MCBTextItemTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using Item = lib::MCBBrowserItem;

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

/** A solid 8 x 8 PNG file. */
void WritePng(const std::string& path, juce::uint32 argb)
{
    juce::Image image(juce::Image::ARGB, 8, 8, false);
    image.clear(image.getBounds(), juce::Colour(argb));
    juce::File file(path);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << path;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out)) << path;
}

class TextItem : public ::testing::Test
{
protected:
    TextItem() : mFolder(testsupport::FreshScratchFolder("mcb-text-item")) {}

    std::unique_ptr<Item> Declare(std::string xml)
    {
        mTexts.push_back(std::make_unique<std::string>(std::move(xml)));
        mDocuments.push_back(std::make_unique<rapidxml::xml_document<>>());
        mDocuments.back()->parse<0>(mTexts.back()->data());
        auto built = Item::CreateFromXML(mDocuments.back()->first_node(), "Item", mShared);
        return std::unique_ptr<Item>(dynamic_cast<Item*>(built.release()));
    }

    /** A child of the declared item that its entries copy as an icon. */
    static ui::SmartComponent& AddChild(Item& item, const std::string& name)
    {
        auto* child = new ui::SmartComponent(name);
        child->setBounds(2, 2, 16, 16);
        item.addChildComponent(child);
        item.AdoptChild(std::unique_ptr<juce::Component>(child));
        item.AddChildEntry(child);
        return *child;
    }

    /** An entry of the model as a column makes it. */
    std::unique_ptr<Item> Entry(Item& model, const std::string& label, bool isProtected)
    {
        std::unique_ptr<lib::IMCBBrowserItem> clone = model.Clone(label);
        std::unique_ptr<Item> entry(dynamic_cast<Item*>(clone.release()));
        entry->SetRowIndex(0);
        entry->SetProtected(isProtected);
        entry->SetUpFromModel(model, 0, {});
        entry->SetItemText(label);
        entry->CreateIcons(model, true, false);
        return entry;
    }

    std::string mFolder;
    ui::SShared mShared;
    std::vector<std::unique_ptr<std::string>> mTexts;
    std::vector<std::unique_ptr<rapidxml::xml_document<>>> mDocuments;
};

TEST(MCBTextItemTest, ShowsTheFileNamePartOfItsText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Bass/Deep", "Deep"}, {"Bass/", "."}, {"Keys", "Keys"}, {"/a/b/Warm Pad.sfz", "Warm Pad.sfz"}};
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Item::FileNamePart(text), shown) << text;
    Item item("I", nullptr, "x");
    item.setBounds(0, 0, 100, 20);
    item.SetItemText("Bass/Deep");
    EXPECT_EQ(item.GetText(), "Deep");
}

TEST_F(TextItem, TheConversionFileMapsKeysToImageAndIconNames)
{
    const std::string file = mFolder + "/conversion.txt";
    WriteFile(file, "warm pad;pads;pad-icon\n"
                    "warm pad;other;other-icon\n" // the first line of a key wins
                    "two;fields\n"                // too few fields
                    ";empty;key;more\n"           // no key
                    "bass;b;bass-icon;ignored\n"
                    "Warm Pad;upper;upper-icon\n"
                    "keys;;\r\n");
    auto item = Declare("<MCBBrowsertextitem list-names=\"L\" item-conversion-file=\"" + file + "\"/>");
    item->UpdateAfterChildrenLoading();
    const auto& images = item->GetImageNames();
    const auto& icons = item->GetIconNames();
    EXPECT_EQ(images.size(), 4u);
    EXPECT_EQ(images.at("warm pad"), "pads");
    EXPECT_EQ(icons.at("warm pad"), "pad-icon");
    EXPECT_EQ(icons.at("bass"), "bass-icon");
    EXPECT_EQ(icons.at("Warm Pad"), "upper-icon");
    EXPECT_EQ(icons.at("keys"), "\r"); // nothing is trimmed
    EXPECT_EQ(images.count("two"), 0u);
    EXPECT_EQ(images.count(""), 0u);
    EXPECT_EQ(images.count("empty"), 0u);

    // A missing file leaves the maps empty.
    auto missing = Declare("<MCBBrowsertextitem item-conversion-file=\"" + mFolder + "/none.txt\"/>");
    missing->UpdateAfterChildrenLoading();
    EXPECT_TRUE(missing->GetImageNames().empty());

    // One that cannot be read is logged with its path.
    testsupport::LogLinesCapture log({"GUI"});
    auto folder = Declare("<MCBBrowsertextitem item-conversion-file=\"" + mFolder + "\"/>");
    folder->UpdateAfterChildrenLoading();
    EXPECT_TRUE(folder->GetImageNames().empty());
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("The item conversion file is not valid " + mFolder).size(), 1u);
    }
}

TEST_F(TextItem, StateImagesAndIconFilesAreNamedAfterTheLowerCaseLabel)
{
    const std::string images = mFolder + "/img";
    const std::string icons = mFolder + "/icons";
    ASSERT_EQ(std::system(("mkdir -p '" + images + "' '" + icons + "'").c_str()), 0);
    WritePng(images + "/warm pad_off.png", 0xFFFF0000u);
    WritePng(images + "/warm pad_on.png", 0xFF00FF00u);
    WritePng(images + "/warm pad_pre_selected.png", 0xFF0000FFu);
    WritePng(images + "/pads_off.png", 0xFFFFFF00u);
    for (const char* icon : {"quilvane", "warm pad", "pad-icon"})
        WriteFile(icons + "/" + icon + ".svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
                  "height=\"8\"/></svg>");
    const std::string attributes = "image-folder=\"" + images +
                                   "\" image-extension=\".png\" image-is-background=\"1\" "
                                   "icon-folder=\"" +
                                   icons + "\"";
    auto model = Declare("<MCBBrowsertextitem list-names=\"L\" " + attributes + "/>");
    model->setBounds(0, 0, 100, 20);
    AddChild(*model, "Item_ItemIcon");
    model->UpdateAfterChildrenLoading();

    auto entry = Entry(*model, "Warm Pad", false);
    EXPECT_EQ(entry->GetImages().GetImagePath("img-off"), images + "/warm pad_off.png");
    EXPECT_EQ(entry->GetImages().GetImagePath("img-hover-off"), images + "/warm pad_off.png"); // the fallback
    EXPECT_EQ(entry->GetImages().GetImagePath("img-hover-on"), images + "/warm pad_on.png");
    EXPECT_EQ(entry->GetImages().GetImagePath("img-pre-selected"), images + "/warm pad_pre_selected.png");
    ASSERT_NE(entry->GetItemIcon(), nullptr);
    EXPECT_EQ(entry->GetItemIcon()->GetImages().GetImagePath("bg-image"), icons + "/warm pad.svg");
    EXPECT_EQ(Entry(*model, "Warm Pad", true)->GetItemIcon()->GetImages().GetImagePath("bg-image"),
              icons + "/quilvane.svg");

    // A toggled-on entry that is not selected shows the pre-selected image; a selected one its on image.
    const auto colourOf = [&](bool on) { return entry->GetStateImage(on).getPixelAt(4, 4); };
    entry->SetToggleState(true);
    EXPECT_EQ(colourOf(true), juce::Colour(0xFF0000FFu));
    entry->SetSelected(true);
    EXPECT_EQ(colourOf(true), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(colourOf(false), juce::Colour(0xFFFF0000u));

    // A conversion line renames the images and the icon.
    WriteFile(mFolder + "/conv.txt", "warm pad;pads;pad-icon\n");
    auto converted = Declare("<MCBBrowsertextitem list-names=\"L\" " + attributes + " item-conversion-file=\"" +
                             mFolder + "/conv.txt\"/>");
    converted->setBounds(0, 0, 100, 20);
    AddChild(*converted, "Item_ItemIcon");
    converted->UpdateAfterChildrenLoading();
    auto renamed = Entry(*converted, "Warm Pad", true);
    EXPECT_EQ(renamed->GetImages().GetImagePath("img-off"), images + "/pads_off.png");
    EXPECT_EQ(renamed->GetImages().GetImagePath("img-on"), ui::ComponentImages::kNoImage);
    EXPECT_EQ(renamed->GetItemIcon()->GetImages().GetImagePath("bg-image"), icons + "/pad-icon.svg");
}

TEST_F(TextItem, SelectionSwapsTheIconsAndTheTemplateIsThePalette)
{
    const juce::Colour normal(0xFF00FF00u), hover(0xFF0000FFu), disabled(0xFF808080u);
    auto model = Declare("<MCBBrowsertextitem list-names=\"L\"/>");
    model->setBounds(0, 0, 100, 20);
    ui::SmartComponent& palette = AddChild(*model, "Item_ItemIcon");
    palette.GetDrawable().SetTextColour(normal);
    palette.GetHoverDrawable().SetTextColour(hover);
    palette.GetDisableDrawable().SetTextColour(disabled);
    AddChild(*model, "Item_SelectedIcon");
    model->UpdateAfterChildrenLoading();

    auto entry = Entry(*model, "Bass", false);
    ui::SmartComponent* icon = entry->GetItemIcon();
    ui::SmartComponent* selectedIcon = entry->GetSelectedIcon();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(selectedIcon, nullptr);
    EXPECT_EQ(icon->GetDrawable().GetTextPart().GetColour(), disabled);
    EXPECT_FALSE(selectedIcon->isVisible());

    entry->SetSelected(true);
    EXPECT_TRUE(selectedIcon->isVisible());
    EXPECT_FALSE(icon->isVisible());
    entry->SetSelected(false);
    EXPECT_FALSE(selectedIcon->isVisible());
    EXPECT_TRUE(icon->isVisible());

    struct Case
    {
        int state;
        juce::Colour iconNormal;
        juce::Colour iconHover;
    };
    const Case cases[] = {{lib::IMCBBrowserItem::Normal, disabled, hover},
                          {lib::IMCBBrowserItem::PreSelected, disabled, disabled},
                          {lib::IMCBBrowserItem::Selected, normal, normal},
                          {lib::IMCBBrowserItem::Active, normal, normal}};
    for (const Case& c : cases)
    {
        entry->ApplyState(*model, c.state);
        EXPECT_EQ(icon->GetDrawable().GetTextPart().GetColour(), c.iconNormal) << c.state;
        EXPECT_EQ(icon->GetHoverDrawable().GetTextPart().GetColour(), c.iconHover) << c.state;
    }
}

TEST_F(TextItem, ACloneCarriesTheAttributesAndTheMaps)
{
    const std::string file = mFolder + "/conv.txt";
    WriteFile(file, "bass;b;bi\n");
    auto model = Declare("<MCBBrowsertextitem list-names=\"L\" image-folder=\"img\" image-extension=\".png\" "
                         "use-default-factory-icon=\"false\" item-conversion-file=\"" +
                         file +
                         "\" "
                         "bg-color-pre-selected=\"0xFF102030\"/>");
    model->setBounds(5, 6, 120, 24);
    model->UpdateAfterChildrenLoading();
    std::unique_ptr<lib::IMCBBrowserItem> clone = model->Clone("Bass");
    auto& copy = dynamic_cast<Item&>(*clone);
    EXPECT_EQ(copy.getName(), "tmp");
    EXPECT_EQ(copy.getBounds(), juce::Rectangle<int>(0, 0, 120, 24));
    EXPECT_EQ(copy.GetItemKey(), "bass");
    const auto& map = copy.GetAttributesMap();
    EXPECT_EQ(map.FindAttribute("image-folder").mGetter(copy).ToString(), "img");
    EXPECT_EQ(map.FindAttribute("image-extension").mGetter(copy).ToString(), ".png");
    EXPECT_FALSE(map.FindAttribute("use-default-factory-icon").mGetter(copy).ToBool());
    EXPECT_EQ(copy.GetIconNames().at("bass"), "bi");
    EXPECT_TRUE(copy.GetPreSelectedColours().mUsed);
    EXPECT_EQ(copy.GetPreSelectedColours().mBackground, juce::Colour(0xFF102030u));
}

TEST_F(TextItem, ADeclaredItemIsBuiltFromGuiXmlWithItsIconTemplates)
{
    const std::string file = mFolder + "/gui.xml";
    WriteFile(file, R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components w="400" h="300">
    <MCBBrowsertextitem title="Item" x="0" y="0" w="100" h="20" list-names="Types;Presets"
                        bg-color="FF000000" bg-active-color="FF00C000" text-color-pre-selected="FF112233">
      <smartcomponent title="Item_DeleteIcon" x="60" y="2" w="16" h="16" bg-color="FFFF0000"/>
      <smartcomponent title="Item_ItemIcon" x="2" y="2" w="16" h="16"/>
    </MCBBrowsertextitem>
  </components>
</rootnode>
)");
    buildertest::FakePresetManager presets;
    buildertest::FakeMidiLayout midi;
    ui::SmartComponent root("root");
    root.setSize(400, 300);
    ui::UIBuilder builder(&presets, &midi, &root, 0);
    ASSERT_TRUE(builder.BuildUI(file, "", "", true, nullptr)) << builder.GetBuildError();
    auto* declared = dynamic_cast<Item*>(builder.FindComponent("Item"));
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->GetListNames(), (std::vector<std::string>{"Types", "Presets"}));
    EXPECT_TRUE(declared->GetPreSelectedColours().mUsed);
    EXPECT_TRUE(declared->SendsClickOnMouseDown());

    std::unique_ptr<lib::IMCBBrowserItem> clone = declared->Clone("Bass");
    auto& entry = dynamic_cast<Item&>(*clone);
    entry.SetRowIndex(1);
    entry.SetProtected(false);
    entry.SetUpFromModel(*declared, 1, {0, 2});
    entry.SetItemText("Bass");
    entry.CreateIcons(*declared, true, true);
    EXPECT_EQ(entry.getName(), "Item_1");
    EXPECT_EQ(entry.getBounds(), juce::Rectangle<int>(0, 22, 100, 20));
    ASSERT_NE(entry.GetDeleteIcon(), nullptr);
    ASSERT_NE(entry.GetItemIcon(), nullptr);
    EXPECT_EQ(entry.GetDeleteIcon()->getBounds(), juce::Rectangle<int>(60, 2, 16, 16));
    // Off, the entry shows the declared background; its delete icon draws in its own colour.
    entry.GetDeleteIcon()->setVisible(true);
    const juce::Image shot = entry.createComponentSnapshot(entry.getLocalBounds());
    EXPECT_EQ(shot.getPixelAt(40, 10), juce::Colour(0xFF000000u));
    EXPECT_EQ(shot.getPixelAt(65, 10), juce::Colour(0xFFFF0000u));
    entry.ApplyState(*declared, lib::IMCBBrowserItem::Selected);
    EXPECT_EQ(entry.createComponentSnapshot(entry.getLocalBounds()).getPixelAt(40, 10), juce::Colour(0xFF00C000u));
}

TEST(MCBTextItemTest, TheTemplateTagsAreRegistered)
{
    for (const char* tag : {"MCBBrowsertextitem", "MCBItemseparator"})
        EXPECT_NE(ui::WidgetRegistry::Get().Find(ui::HashTag(tag)), nullptr) << tag;
}
} // namespace MCBTextItemTest
