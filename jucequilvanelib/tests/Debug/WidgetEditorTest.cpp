// The widget editor over a scratch copy of the resources: its window built
// from the generated GUI file over the basic model, the catalog's tiles and
// pages, a knob template opened in the advanced panel with its live preview
// (read back from pixels) and re-previewed after an edit, every generated
// template of the product building, and a window whose build failed.

#include "../GuiToolkitEnvironment.h"
#include "../TestDataFolder.h"

#include "DeclarativeUI/BasicModel.h"
#include "debug/BasicUIBuilder.h"
#include "debug/DebugWindow.h"
#include "debug/WidgetEditor.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/CodeBox.h"

#include "BareXServer.h"
#include "LogLinesCapture.h"
#include "Resources.h"
#include "ScratchFolder.h"
#include "Unprivileged.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace widgeteditortest
{
namespace fs = std::filesystem;
namespace jql = Quilvane::JuceQuilvaneLib;
namespace ui = jql::DeclarativeUI;
using jql::Debug::WidgetEditorWindow;
using jql::Debug::WidgetTemplateComponent;

const char* const kKnob =
    "<softknob title=\"Knob\" x=\"0\" y=\"0\" w=\"60\" h=\"60\" radius=\"0.9\" ring-thickness=\"0.3\" "
    "bg-color=\"FF202428\" fg-color=\"FFD8DCE0\" center-color=\"FF1E2227\"/>\n";

/** The product's resources folder in the source tree. */
fs::path ProductResources()
{
    return fs::path(guitest::DataFolder()) / ".." / ".." / ".." / ".." / "orvella" / "resources";
}

/** Whether an image holds more than one colour. */
bool Painted(const juce::Image& image)
{
    if (!image.isValid())
        return false;
    const juce::Colour first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return true;
    return false;
}

/** The editor's own builder over a GUI file, under a root of 400 by 300; the
    built widgets go before the builder, which ends the basic managers they use. */
struct EditorBuild
{
    explicit EditorBuild(const std::string& file) : mBuilder((mRoot.setSize(400, 300), &mRoot))
    {
        mBuilt = mBuilder.BuildUI(file, "", "", false, nullptr);
    }
    ~EditorBuild() { mRoot.DiscardChildrenAfter(0, 0); }
    ui::SmartComponent mRoot{"root"};
    jql::BasicUIBuilder mBuilder;
    bool mBuilt = false;
};

class WidgetEditorTest : public ::testing::Test
{
protected:
    WidgetEditorTest() : mLog({"gui"})
    {
        ui::BasicParametersDescriptors::GetInstance()->GetEntries().clear();
        mResources = testsupport::FreshScratchFolder("widget-editor-" + std::to_string(::getpid()));
        fs::create_directories(fs::path(mResources) / "gui_xml");
        fs::copy_file(ProductResources() / "gui_xml" / "gui-widget-editor-generated.xml",
                      fs::path(mResources) / "gui_xml" / "gui-widget-editor-generated.xml");
        // The product's fonts, which the templates name, beside the resources.
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(ORVELLA_TEST_FONT_RESOURCES);
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mResources + "/");
    }

    /** A template file of a category. */
    void Template(const std::string& category, const std::string& name, const std::string& text)
    {
        const fs::path folder = fs::path(mResources) / "gui_xml" / "widgetEditorTemplatesGenerated" / category;
        fs::create_directories(folder);
        std::ofstream(folder / name) << text;
    }
    static void Click(ui::SmartComponent& component)
    {
        for (ui::ISmartComponentListener* listener : std::set<ui::ISmartComponentListener*>(component.GetListeners()))
            listener->OnClick(&component);
    }
    static std::vector<juce::Rectangle<int>> Bounds(const std::vector<WidgetTemplateComponent*>& tiles)
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (const WidgetTemplateComponent* tile : tiles)
            bounds.push_back(tile->getLocalBounds());
        return bounds;
    }

    testsupport::LogLinesCapture mLog;
    std::string mResources;
};

TEST_F(WidgetEditorTest, TheCatalogShowsCategoriesThenPagesOfTemplates)
{
    for (int i = 1; i <= 9; ++i)
        Template("knobs", "knob-" + std::to_string(i) + ".xml", kKnob);
    Template("knobs", "notes.txt", kKnob);
    Template("knobs", "upper.XML", kKnob);
    Template("lists", "empty.xml", "");
    Template("lists", "list.xml", kKnob);
    Template("sliders", "slider.xml", kKnob);
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt()) << window.GetBuilder().GetBuildError();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getName(), "Widget Editor");
    auto* catalog = window.GetWidgetEditor().GetCatalogPanel();
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    ASSERT_NE(catalog, nullptr);
    ASSERT_NE(advanced, nullptr);
    EXPECT_TRUE(catalog->GetPanelComponent()->isVisible());
    EXPECT_FALSE(advanced->GetPanelComponent()->isVisible());

    // Three categories in an 800 pixels wide container: 800 / 3 - 20.
    std::vector<WidgetTemplateComponent*> tiles = catalog->GetVisibleTiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(Bounds(tiles), std::vector<juce::Rectangle<int>>(3, {0, 0, 246, 246}));
    EXPECT_EQ(tiles[0]->GetEntry().mName, "knobs");
    // The titles' font: no Debian package carries Barlow Condensed, the product installs
    // DejaVu Sans Condensed in its place.
    EXPECT_STREQ(WidgetTemplateComponent::TitleFontFile().c_str(), WidgetTemplateComponent::kTitleFallbackFont);
    EXPECT_TRUE(mLog.LinesWith("could not be loaded").empty()) << mLog.LinesWith("could not be loaded").front();
    EXPECT_EQ(catalog->GetCatalog()->mCounts, (std::vector<int>{3, 9, 1, 1}));
    EXPECT_FALSE(catalog->GetBackButton()->isVisible());
    EXPECT_FALSE(catalog->GetPreviousButton()->isVisible());
    // A tile brightens under the pointer and is itself again when it leaves.
    const juce::MouseEvent over(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                juce::MouseInputSource::defaultTiltY, tiles[1], tiles[1], juce::Time(), {},
                                juce::Time(), 1, false);
    tiles[1]->OnMouseEnter(tiles[1], over);
    EXPECT_EQ(tiles[1]->GetBackground().GetColour(), juce::Colour(0x5573727Au));
    EXPECT_EQ(tiles[1]->GetBorder().GetColour(), juce::Colour(0x33DADADAu));
    const auto gradientStop = [](const WidgetTemplateComponent& tile) {
        const auto& gradient = tile.GetBackground().GetGradient();
        return gradient.mStops.size() == 1 && gradient.mStops[0].position == 1.0f ? gradient.mStops[0].colour
                                                                                  : juce::Colour();
    };
    EXPECT_TRUE(tiles[1]->GetBackground().IsGradientEnabled());
    EXPECT_EQ(gradientStop(*tiles[1]), juce::Colour(0x22FFFFFFu)) << "white stays white";
    tiles[1]->OnMouseExit(tiles[1], over);
    EXPECT_EQ(tiles[1]->GetBackground().GetColour(), juce::Colour(0x553C3A45u));
    EXPECT_EQ(tiles[1]->GetBorder().GetColour(), juce::Colour(0x33CCCCCCu));
    EXPECT_EQ(gradientStop(*tiles[1]), juce::Colour(0x22FFFFFFu));
    {
        // Drawn: the background lightens from the top edge to the bottom one.
        const juce::Image tile = tiles[1]->createComponentSnapshot(tiles[1]->getLocalBounds());
        juce::FileOutputStream png(juce::File(mResources).getChildFile("tile.png"));
        juce::PNGImageFormat().writeImageToStream(tile, png);
        const juce::Colour top = tile.getPixelAt(4, 4), bottom = tile.getPixelAt(4, tile.getHeight() - 5);
        EXPECT_GT(bottom.getBrightness(), top.getBrightness()) << top.toString() << " " << bottom.toString();
    }

    // Nine knobs: eight on the first page, 180 pixels each, the ninth on the second.
    Click(*tiles[0]);
    EXPECT_EQ(catalog->GetCategory(), 1u);
    EXPECT_EQ(catalog->GetPageCount(), 2u);
    tiles = catalog->GetVisibleTiles();
    ASSERT_EQ(tiles.size(), 8u);
    EXPECT_EQ(tiles[0]->getLocalBounds(), juce::Rectangle<int>(0, 0, 180, 180));
    EXPECT_EQ(tiles[0]->GetEntry().mName, "knob-1");
    EXPECT_TRUE(catalog->GetNextButton()->isVisible());
    EXPECT_TRUE(catalog->GetBackButton()->isVisible());
    Click(*catalog->GetNextButton());
    tiles = catalog->GetVisibleTiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->GetEntry().mName, "knob-9");
    EXPECT_TRUE(catalog->GetPreviousButton()->isVisible());
    EXPECT_FALSE(catalog->GetNextButton()->isVisible());
    Click(*catalog->GetBackButton());
    EXPECT_EQ(catalog->GetVisibleTiles().size(), 3u);
}

TEST_F(WidgetEditorTest, AKnobTemplateOpensInTheAdvancedPanelWithALivePreview)
{
    Template("knobs", "knob.xml", kKnob);
    ui::BasicParametersDescriptors::GetInstance()->AddParameter(0, "Probe", 0.25f);
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt()) << window.GetBuilder().GetBuildError();
    auto* catalog = window.GetWidgetEditor().GetCatalogPanel();
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    Click(*catalog->GetVisibleTiles().at(0));
    Click(*catalog->GetVisibleTiles().at(0));
    EXPECT_TRUE(advanced->GetPanelComponent()->isVisible());
    EXPECT_FALSE(catalog->GetPanelComponent()->isVisible());
    EXPECT_EQ(advanced->GetComponentText(), kKnob);
    ui::SmartComponent* preview = advanced->GetPreviewComponent();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->getNumChildComponents(), 1);
    juce::Component* knob = preview->getChildComponent(0);
    EXPECT_EQ(knob->getName(), "Knob");
    EXPECT_EQ(knob->getBounds().getCentre(), preview->getLocalBounds().getCentre()) << "centred in the preview";
    const juce::Image shown = preview->createComponentSnapshot(preview->getLocalBounds());
    EXPECT_TRUE(Painted(shown));
    {
        // What the preview shows, for a look at it.
        juce::FileOutputStream png(juce::File(mResources).getChildFile("preview.png"));
        juce::PNGImageFormat().writeImageToStream(shown, png);
    }

    // An edited element is previewed on Return.
    auto* editor = dynamic_cast<jql::CodeBox*>(window.GetBuilder().FindComponent("component-editor"));
    ASSERT_NE(editor, nullptr);
    std::string edited = kKnob;
    edited.replace(edited.find("w=\"60\" h=\"60\""), 13, "w=\"90\" h=\"90\"");
    editor->GetEditor().setText(edited, false);
    advanced->textEditorReturnKeyPressed(editor->GetEditor());
    ASSERT_EQ(preview->getNumChildComponents(), 1);
    EXPECT_EQ(preview->getChildComponent(0)->getWidth(), 90);
    // An element that does not parse shows the failure instead of a widget.
    editor->GetEditor().setText("<softknob title=", false);
    advanced->textEditorReturnKeyPressed(editor->GetEditor());
    EXPECT_EQ(preview->getNumChildComponents(), 0);
    EXPECT_FALSE(preview->GetText().empty());
    // Previews live on the basic model: its parameter is untouched.
    EXPECT_EQ(ui::BasicParametersDescriptors::GetInstance()->EntryOf(0).mValue, 0.25f);
}

TEST_F(WidgetEditorTest, AnEditedStyleIsPreviewedOnReturn)
{
    Template("knobs", "styled.xml",
             "<softknob title=\"Knob\" x=\"0\" y=\"0\" predefined-style=\"Size\" radius=\"0.9\" "
             "ring-thickness=\"0.3\" bg-color=\"FF202428\" fg-color=\"FFD8DCE0\" center-color=\"FF1E2227\"/>,"
             "<predefined-style title=\"Size\" w=\"40\" h=\"40\"/>");
    ui::BasicParametersDescriptors::GetInstance()->AddParameter(0, "Probe", 0.25f);
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt()) << window.GetBuilder().GetBuildError();
    auto* catalog = window.GetWidgetEditor().GetCatalogPanel();
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    Click(*catalog->GetVisibleTiles().at(0));
    Click(*catalog->GetVisibleTiles().at(0));
    auto* styles = dynamic_cast<jql::CodeBox*>(window.GetBuilder().FindComponent("style-editor"));
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->GetEditor().getText(), "<predefined-style title=\"Size\" w=\"40\" h=\"40\"/>");
    ui::SmartComponent* preview = advanced->GetPreviewComponent();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->getNumChildComponents(), 1);
    EXPECT_EQ(preview->getChildComponent(0)->getBounds().getWidth(), 40) << "the style sizes the knob";
    // The knob's painted width, read from the preview's pixels.
    auto paintedWidth = [&]() {
        const juce::Image shown = preview->createComponentSnapshot(preview->getLocalBounds());
        const juce::Colour background = shown.getPixelAt(0, 0);
        int left = shown.getWidth(), right = -1;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (shown.getPixelAt(x, y) != background)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const int before = paintedWidth();
    EXPECT_GT(before, 20);
    EXPECT_LE(before, 40);

    // Typing alone previews nothing; Return in the style's box previews the edited style.
    const std::string edited = "<predefined-style title=\"Size\" w=\"90\" h=\"90\"/>";
    styles->GetEditor().setText(edited, false);
    EXPECT_EQ(preview->getChildComponent(0)->getWidth(), 40);
    advanced->textEditorReturnKeyPressed(styles->GetEditor());
    ASSERT_EQ(preview->getNumChildComponents(), 1);
    EXPECT_EQ(preview->getChildComponent(0)->getWidth(), 90);
    EXPECT_EQ(preview->getChildComponent(0)->getBounds().getCentre(), preview->getLocalBounds().getCentre());
    const int after = paintedWidth();
    EXPECT_GT(after, 70);
    EXPECT_LE(after, 90);
    {
        juce::FileOutputStream png(juce::File(mResources).getChildFile("styled-preview.png"));
        juce::PNGImageFormat().writeImageToStream(preview->createComponentSnapshot(preview->getLocalBounds()), png);
    }
    // The edited style is kept: a Return in the element's box previews it again.
    auto* editor = dynamic_cast<jql::CodeBox*>(window.GetBuilder().FindComponent("component-editor"));
    ASSERT_NE(editor, nullptr);
    advanced->textEditorReturnKeyPressed(editor->GetEditor());
    ASSERT_EQ(preview->getNumChildComponents(), 1);
    EXPECT_EQ(preview->getChildComponent(0)->getWidth(), 90);
    EXPECT_EQ(ui::BasicParametersDescriptors::GetInstance()->EntryOf(0).mValue, 0.25f);
}

TEST_F(WidgetEditorTest, EveryGeneratedTemplateOfTheProductBuildsOverTheBasicModelButTheLists)
{
    const fs::path folder = ProductResources() / "gui_xml" / "widgetEditorTemplatesGenerated";
    std::unique_ptr<jql::Debug::TemplateCatalog> catalog = jql::Debug::ReadTemplateCatalog(folder.string());
    ASSERT_GE(catalog->mCounts.size(), 4u) << "one category per widget family";
    std::map<unsigned, std::string> categories;
    for (const jql::Debug::TemplateEntry& entry : catalog->mEntries)
        if (entry.mCategory == 0)
            categories[entry.mOpensCategory] = entry.mName;
    ui::SmartComponent preview("preview");
    preview.setSize(300, 200);
    std::size_t built = 0, lists = 0;
    for (const jql::Debug::TemplateEntry& entry : catalog->mEntries)
    {
        if (entry.mCategory == 0)
            continue;
        {
            jql::Debug::WidgetPreviewer previewer(nullptr, preview);
            previewer.BuildPreview(entry.mWidgetText, entry.mStyleTexts);
            // A list shows its parameter's values: only the product's builder has them.
            const bool list = categories[entry.mCategory] == "lists";
            EXPECT_EQ(preview.getNumChildComponents(), list ? 0 : 1)
                << entry.mName << ": " << preview.GetText() << " " << mLog.LinesWith("WidgetPreviewer").size()
                << (mLog.LinesWith("WidgetPreviewer").empty() ? "" : mLog.LinesWith("WidgetPreviewer").back());
            if (list)
            {
                EXPECT_EQ(preview.GetText(), jql::Debug::WidgetPreviewer::kFailureText);
            }
            mLog.Clear();
            lists += list ? 1 : 0;
        }
        ++built;
    }
    EXPECT_GE(built, 10u);
    EXPECT_GE(lists, 1u) << "the product's lists are in the catalog";
}

namespace
{
/** The product as the widget editor reaches it: the editor's builder and new
    builders of the product (here over the basic model), each one recorded. */
class ProductFace : public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int /*slot*/, const std::string& /*key*/, std::string& /*value*/) override { return false; }
    void SetSlotPreference(int /*slot*/, const std::string& /*key*/, const std::string& /*value*/,
                           bool /*save*/) override
    {
    }
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    ui::UIBuilder* GetUIBuilder() override { return mMain; }
    std::unique_ptr<ui::UIBuilder> CreateUIBuilder(int slot, ui::SmartComponent* root) override
    {
        mSlots.push_back(slot);
        auto builder = std::make_unique<jql::BasicUIBuilder>(root);
        mCreated = builder.get();
        return builder;
    }
    ui::UIBuilder* mMain = nullptr;
    ui::UIBuilder* mCreated = nullptr;
    std::vector<int> mSlots;
};
} // namespace

TEST_F(WidgetEditorTest, APreviewIsBuiltByANewBuilderOfTheProductWithTheEditorsNumericConstants)
{
    // The product's GUI file, which the new builder reads for its constants and styles.
    const std::string product =
        Quilvane::stlutils::RemoveExtension(Quilvane::stlutils::GetFileName(Quilvane::stlutils::GetModulePath()));
    const std::string gui = mResources + "/" + product + "_gui.xml";
    std::ofstream(gui) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode syntax_version=\"2\">\n"
                          "  <constants>\n    <double name=\"KNOB\" value=\"70\"/>\n  </constants>\n"
                          "  <predefined-styles>\n    <predefined-style title=\"Tall\" h=\"90\"/>\n"
                          "  </predefined-styles>\n  <components w=\"400\" h=\"300\">\n"
                          "    <softknob title=\"Main Knob\" x=\"0\" y=\"0\" w=\"KNOB\" h=\"KNOB\"/>\n"
                          "  </components>\n</rootnode>\n";
    EditorBuild build(gui);
    jql::BasicUIBuilder& editor = build.mBuilder;
    ASSERT_TRUE(build.mBuilt) << editor.GetBuildError();
    // A constant the editor's builder holds and the GUI file does not declare.
    editor.GetShared().mNumericConstants["RUNTIME"] = 33;
    ui::SmartComponent preview("preview");
    preview.setSize(300, 200);
    struct Case
    {
        const char* mText;
        bool mWithProduct;
        const char* mName;
        juce::Rectangle<int> mSize;
    };
    const Case cases[] = {
        // The editor's constant is written as its value; the parent's width is the preview's.
        {"<softknob title=\"KNOB Knob\" x=\"0\" y=\"0\" w=\"PW/4\" h=\"RUNTIME\"/>", true, "KNOB Knob", {0, 0, 75, 33}},
        // A style of the product's file, named but not among the texts, is the builder's.
        {"<softknob title=\"Styled\" x=\"0\" y=\"0\" w=\"KNOB\" predefined-style=\"Tall\"/>",
         true,
         "Styled",
         {0, 0, 70, 90}},
        // Without the product the basic model builds, and knows neither.
        {"<softknob title=\"Basic\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"/>", false, "Basic", {0, 0, 40, 40}},
        {"<softknob title=\"Lost\" x=\"0\" y=\"0\" w=\"40\" h=\"RUNTIME\"/>", false, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        ProductFace face;
        face.mMain = c.mWithProduct ? &editor : nullptr;
        jql::Debug::WidgetPreviewer previewer(&face, preview);
        previewer.BuildPreview(c.mText, {});
        EXPECT_EQ(face.mSlots, c.mWithProduct ? std::vector<int>{0} : std::vector<int>{});
        if (c.mWithProduct)
        {
            EXPECT_EQ(previewer.GetPreviewBuilder(), face.mCreated) << "the product's new builder built it";
        }
        if (c.mName == nullptr)
        {
            EXPECT_EQ(preview.getNumChildComponents(), 0);
            EXPECT_EQ(preview.GetText(), jql::Debug::WidgetPreviewer::kFailureText);
            continue;
        }
        ASSERT_EQ(preview.getNumChildComponents(), 1) << preview.GetText();
        const juce::Component* widget = preview.getChildComponent(0);
        EXPECT_EQ(widget->getName(), juce::String(c.mName)) << "a title is no number";
        EXPECT_EQ(widget->getLocalBounds(), c.mSize);
        EXPECT_EQ(widget->getBounds().getCentre(), preview.getLocalBounds().getCentre()) << "centred";
    }
}

TEST_F(WidgetEditorTest, AWindowWhoseBuildFailedIsDiscardedAndTheNextOpenBuildsAgain)
{
    fs::remove(fs::path(mResources) / "gui_xml" / "gui-widget-editor-generated.xml");
    Template("knobs", "knob.xml", kKnob);
    {
        WidgetEditorWindow window;
        EXPECT_FALSE(window.IsBuilt());
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_FALSE(mLog.LinesWith("Gui example file not found on resources").empty());
    jql::Debug::DebugController controller(nullptr, false);
    controller.OpenWidgetEditor();
    EXPECT_EQ(controller.GetWidgetEditorWindow(), nullptr);
    fs::copy_file(ProductResources() / "gui_xml" / "gui-widget-editor-generated.xml",
                  fs::path(mResources) / "gui_xml" / "gui-widget-editor-generated.xml");
    controller.OpenWidgetEditor();
    ASSERT_NE(controller.GetWidgetEditorWindow(), nullptr);
    EXPECT_TRUE(controller.GetWidgetEditorWindow()->IsBuilt());
    WidgetEditorWindow* open = controller.GetWidgetEditorWindow();
    controller.OpenWidgetEditor();
    EXPECT_EQ(controller.GetWidgetEditorWindow(), open) << "one window at a time";
}

TEST_F(WidgetEditorTest, AnInspectedElementIsSavedInPlaceOnlyWhenItParsesAndTheFileCanBeReplaced)
{
    std::ofstream(fs::path(mResources) / "product_gui.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <xmlfile filename=\"gui_xml/main.xml\"/>\n"
           "</rootnode>\n";
    const std::string main = mResources + "/gui_xml/main.xml";
    const std::string original =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <components w=\"400\" h=\"300\">\n"
        "    <smartcomponent title=\"Panel\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">\n"
        "      <softknob title=\"Cutoff Knob\" x=\"10\" y=\"20\" w=\"40\" h=\"40\"/>\n"
        "      <softknob title=\"Resonance Knob\" x=\"60\" y=\"20\" w=\"40\" h=\"40\"/>\n"
        "    </smartcomponent>\n  </components>\n</rootnode>\n";
    std::ofstream(main) << original;
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt());
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    ASSERT_TRUE(advanced->ShowComponent("Cutoff Knob", mResources + "/product_gui.xml"));
    EXPECT_EQ(advanced->GetComponentFile(), main);
    EXPECT_NE(advanced->GetComponentText().find("title=\"Cutoff Knob\""), std::string::npos);
    EXPECT_EQ(advanced->GetPreviewComponent()->getNumChildComponents(), 1);
    auto* editor = dynamic_cast<jql::CodeBox*>(window.GetBuilder().FindComponent("component-editor"));
    ASSERT_NE(editor, nullptr);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            split.push_back(line);
        return split;
    };

    // A text that does not parse and a file that cannot be replaced leave the file as it was.
    editor->GetEditor().setText("<softknob title=\"Cutoff Knob\"", false);
    EXPECT_FALSE(advanced->SaveComponent());
    EXPECT_FALSE(advanced->GetSaveError().empty());
    EXPECT_EQ(Quilvane::stlutils::ReadFile(main), original);
    editor->GetEditor().setText("<softknob title=\"Cutoff Knob\" x=\"10\" y=\"20\" w=\"48\" h=\"48\"/>", false);
    fs::create_directory(main + ".tmp");
    EXPECT_FALSE(advanced->SaveComponent());
    EXPECT_NE(advanced->GetSaveError().find("cannot write"), std::string::npos) << advanced->GetSaveError();
    std::ofstream(mResources + "/reference.xml") << original;
    EXPECT_EQ(std::system(("cmp -s '" + mResources + "/reference.xml' '" + main + "'").c_str()), 0)
        << "the file is byte for byte as it was";
    fs::remove(main + ".tmp");

    // Saved: that element alone changed, and the file is well formed.
    ASSERT_TRUE(advanced->SaveComponent()) << advanced->GetSaveError();
    const std::vector<std::string> before = lines(original), after = lines(Quilvane::stlutils::ReadFile(main));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].find("Cutoff Knob") == std::string::npos)
            EXPECT_EQ(after[i], before[i]);
        else
            EXPECT_NE(after[i].find("w=\"48\""), std::string::npos) << after[i];
    EXPECT_EQ(std::system(("xmllint --noout '" + main + "'").c_str()), 0);
    EXPECT_FALSE(fs::exists(main + ".tmp"));
}

TEST_F(WidgetEditorTest, ASaveIntoAReadOnlyCopyOfTheResourcesShowsTheErrorAndLeavesTheFile)
{
    // Root passes the folder's permissions: the test runs as the user nobody then.
    RUN_UNPRIVILEGED_UNDER_ROOT();
    std::ofstream(fs::path(mResources) / "product_gui.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <xmlfile filename=\"gui_xml/main.xml\"/>\n"
           "</rootnode>\n";
    const fs::path folder = fs::path(mResources) / "gui_xml";
    const std::string main = (folder / "main.xml").string();
    const std::string original =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <components w=\"400\" h=\"300\">\n"
        "    <softknob title=\"Cutoff Knob\" x=\"10\" y=\"20\" w=\"40\" h=\"40\"/>\n  </components>\n</rootnode>\n";
    std::ofstream(main) << original;
    std::ofstream(mResources + "/reference.xml") << original;
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt());
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    ASSERT_TRUE(advanced->ShowComponent("Cutoff Knob", mResources + "/product_gui.xml"));
    auto* editor = dynamic_cast<jql::CodeBox*>(window.GetBuilder().FindComponent("component-editor"));
    ui::SmartComponent* fileLabel = window.GetBuilder().FindComponent("component-editor-filename");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(fileLabel, nullptr);
    EXPECT_EQ(fileLabel->GetText(), main);
    const std::string edited = "<softknob title=\"Cutoff Knob\" x=\"10\" y=\"20\" w=\"48\" h=\"48\"/>";
    editor->GetEditor().setText(edited, false);

    // The folder and the file read-only, as in an installed copy of the resources.
    fs::permissions(main, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_FALSE(advanced->SaveComponent());
    const std::string error = advanced->GetSaveError();
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_NE(error.find("ermission denied"), std::string::npos) << error;
    EXPECT_EQ(fileLabel->GetText(), error) << "the failure is shown where the file's name stood";
    EXPECT_FALSE(mLog.LinesWith(error).empty()) << "and logged";
    EXPECT_EQ(std::system(("cmp -s '" + mResources + "/reference.xml' '" + main + "'").c_str()), 0)
        << "the file is byte for byte as it was";
    EXPECT_FALSE(fs::exists(main + ".tmp"));
    EXPECT_EQ(editor->GetEditor().getText().toStdString(), edited) << "the edit stays, to be saved elsewhere";

    // Writable again, the same edit is saved and the message goes.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(main, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(advanced->SaveComponent()) << advanced->GetSaveError();
    EXPECT_EQ(advanced->GetSaveError(), "");
    EXPECT_EQ(fileLabel->GetText(), main);
    EXPECT_NE(Quilvane::stlutils::ReadFile(main).find(edited), std::string::npos);
}

TEST_F(WidgetEditorTest, AnInspectedElementBringsItsStylesWithTheirParentsAndAStyleIsSavedInItsOwnFile)
{
    // The parent style stands in the entry file, the styles that use it in the included one.
    const std::string entry = mResources + "/product_gui.xml", main = mResources + "/gui_xml/main.xml";
    const std::string entryText =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <xmlfile filename=\"gui_xml/main.xml\"/>\n"
        "  <predefined-styles>\n"
        "    <predefined-style title=\"Dark\" bg-color=\"FF202428\" fg-color=\"FFD8DCE0\"/>\n"
        "  </predefined-styles>\n</rootnode>\n";
    const std::string mainText =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <predefined-styles>\n"
        "    <predefined-style title=\"Ring:Dark\" ring-thickness=\"0.3\"/>\n"
        "    <predefined-style title=\"Small\" w=\"30\"/>\n"
        "  </predefined-styles>\n  <components w=\"400\" h=\"300\">\n"
        "    <smartcomponent title=\"Panel\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" predefined-style=\"Small\">\n"
        "      <softknob title=\"Cutoff Knob\" x=\"10\" y=\"20\" w=\"40\" h=\"40\" predefined-style=\"Ring\"/>\n"
        "    </smartcomponent>\n  </components>\n</rootnode>\n";
    std::ofstream(entry) << entryText;
    std::ofstream(main) << mainText;
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt());
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    const auto find = [&window](const char* name) { return window.GetBuilder().FindComponent(name); };
    auto* styleEditor = dynamic_cast<jql::CodeBox*>(find("style-editor"));
    ASSERT_NE(styleEditor, nullptr);

    // The panel's own style first, then the knob's with its parent, each with its file.
    ASSERT_TRUE(advanced->ShowComponent("Panel", entry));
    ASSERT_EQ(advanced->GetStyleTexts().size(), 3u);
    EXPECT_NE(advanced->GetStyleTexts()[0].find("title=\"Small\""), std::string::npos);
    EXPECT_NE(advanced->GetStyleTexts()[1].find("title=\"Ring:Dark\""), std::string::npos);
    EXPECT_NE(advanced->GetStyleTexts()[2].find("title=\"Dark\""), std::string::npos);
    EXPECT_EQ(advanced->GetStyleFiles(), (std::vector<std::string>{main, main, entry}));
    EXPECT_EQ(find("style-editor-filename")->GetText(), main);
    EXPECT_TRUE(find("style-editor-save")->isVisible());

    // The knob alone: its style and the parent's attributes reach the preview.
    ASSERT_TRUE(advanced->ShowComponent("Cutoff Knob", entry));
    ASSERT_EQ(advanced->GetStyleTexts().size(), 2u);
    EXPECT_EQ(advanced->GetStyleFiles(), (std::vector<std::string>{main, entry}));
    EXPECT_EQ(advanced->GetPreviewComponent()->getNumChildComponents(), 1);

    // The parent, edited and saved through its button: only its line of the entry file changes.
    Click(*find("style-editor-next"));
    EXPECT_EQ(advanced->GetCurrentStyle(), 1u);
    EXPECT_EQ(find("style-editor-filename")->GetText(), entry);
    styleEditor->GetEditor().setText("<predefined-style title=\"Dark\" bg-color=\"FF102030\" fg-color=\"FFD8DCE0\"/>",
                                     false);
    fs::create_directory(entry + ".tmp");
    Click(*find("style-editor-save"));
    EXPECT_NE(advanced->GetSaveError().find("cannot write"), std::string::npos) << advanced->GetSaveError();
    EXPECT_EQ(find("style-editor-filename")->GetText(), advanced->GetSaveError()) << "the failure is shown";
    EXPECT_EQ(Quilvane::stlutils::ReadFile(entry), entryText);
    fs::remove(entry + ".tmp");
    Click(*find("style-editor-save"));
    EXPECT_TRUE(advanced->GetSaveError().empty()) << advanced->GetSaveError();
    EXPECT_EQ(find("style-editor-filename")->GetText(), entry);
    std::string expected = entryText;
    expected.replace(expected.find("FF202428"), 8, "FF102030");
    EXPECT_EQ(Quilvane::stlutils::ReadFile(entry), expected);
    EXPECT_EQ(Quilvane::stlutils::ReadFile(main), mainText);
    EXPECT_EQ(std::system(("xmllint --noout '" + entry + "'").c_str()), 0);
    EXPECT_FALSE(fs::exists(entry + ".tmp"));

    // A style whose title was edited away is not in its file; nothing is written.
    styleEditor->GetEditor().setText("<predefined-style title=\"Darker\" bg-color=\"FF000000\"/>", false);
    EXPECT_FALSE(advanced->SaveStyle());
    EXPECT_NE(advanced->GetSaveError().find("not in"), std::string::npos) << advanced->GetSaveError();
    EXPECT_EQ(Quilvane::stlutils::ReadFile(entry), expected);

    // A template's styles come from no file: no save button, and saving writes nothing.
    advanced->ShowTemplate(kKnob, {"<predefined-style title=\"Dark\" bg-color=\"FF000000\"/>"});
    EXPECT_TRUE(advanced->GetStyleFiles().empty());
    EXPECT_FALSE(find("style-editor-save")->isVisible());
    EXPECT_FALSE(advanced->SaveStyle());
    EXPECT_EQ(Quilvane::stlutils::ReadFile(entry), expected);
}

TEST_F(WidgetEditorTest, AnElementMadeByALoopIsFoundWithTheLoopsValuesAndPreviewedWithThem)
{
    struct Case
    {
        const char* mSyntax;
        const char* mTitle;
        const char* mVariable;
    };
    for (const Case& c : {Case{"2", "Knob ${i} ${row}", "i"}, Case{"1", "Knob IDX row", "IDX"}})
    {
        SCOPED_TRACE(c.mSyntax);
        const std::string entry = mResources + "/product_gui.xml";
        std::ofstream(entry) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode syntax_version=\"" << c.mSyntax
                             << "\">\n  <components w=\"400\" h=\"300\">\n    <for src=\"" << c.mVariable
                             << "\" from=\"1\" to=\"3\">\n      <for src=\"row\" in=\"top,bottom\">\n"
                             << "        <softknob title=\"" << c.mTitle << "\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"/>\n"
                             << "      </for>\n    </for>\n  </components>\n</rootnode>\n";
        WidgetEditorWindow window;
        ASSERT_TRUE(window.IsBuilt());
        auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
        ASSERT_TRUE(advanced->ShowComponent("Knob 2 bottom", entry));
        EXPECT_EQ(advanced->GetLoopVariables(),
                  (std::map<std::string, std::string>{{c.mVariable, "2"}, {"row", "bottom"}}));
        EXPECT_NE(advanced->GetComponentText().find(c.mTitle), std::string::npos) << "the element as written";
        ui::SmartComponent* preview = advanced->GetPreviewComponent();
        ASSERT_EQ(preview->getNumChildComponents(), 1);
        EXPECT_EQ(preview->getChildComponent(0)->getName(), "Knob 2 bottom");
        EXPECT_FALSE(advanced->ShowComponent("Knob 4 bottom", entry)) << "past the loop's end";
        // A template shown afterwards has no loop values.
        advanced->ShowTemplate(kKnob, {});
        EXPECT_TRUE(advanced->GetLoopVariables().empty());
    }
}

TEST_F(WidgetEditorTest, ALoopBoundedByTheEditorsConstantsIsFoundAndItsValuesNameTheStyles)
{
    const std::string entry = mResources + "/product_gui.xml";
    std::ofstream(entry) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode syntax_version=\"2\">\n"
                            "  <constants>\n    <double name=\"KNOBS\" value=\"3\"/>\n"
                            "    <string name=\"ROWS\" value=\"top,bottom\"/>\n  </constants>\n"
                            "  <predefined-styles>\n"
                            "    <predefined-style title=\"Dark\" bg-color=\"FF202428\"/>\n"
                            "    <predefined-style title=\"Ring 1:Dark\" ring-thickness=\"0.1\"/>\n"
                            "    <predefined-style title=\"Ring 2:Dark\" ring-thickness=\"0.2\"/>\n"
                            "    <predefined-style title=\"Ring 3:Dark\" ring-thickness=\"0.3\"/>\n"
                            "    <predefined-style title=\"Side top\" w=\"30\"/>\n"
                            "    <predefined-style title=\"Side bottom\" w=\"20\"/>\n"
                            "  </predefined-styles>\n  <components w=\"400\" h=\"300\">\n"
                            "    <for src=\"i\" from=\"1\" to=\"KNOBS\">\n"
                            "      <softknob title=\"Knob ${i}\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" "
                            "predefined-style=\"Ring ${i}\"/>\n    </for>\n"
                            "    <for src=\"row\" in=\"${ROWS}\">\n"
                            "      <softknob title=\"Row ${row}\" x=\"0\" y=\"50\" w=\"40\" h=\"40\" "
                            "predefined-style=\"Side ${row}\"/>\n    </for>\n"
                            "  </components>\n</rootnode>\n";
    // The editor's own builder over the same file holds its constants.
    EditorBuild build(entry);
    jql::BasicUIBuilder& editor = build.mBuilder;
    ASSERT_TRUE(build.mBuilt) << editor.GetBuildError();
    ASSERT_NE(editor.FindComponent("Knob 3"), nullptr);
    WidgetEditorWindow window;
    ASSERT_TRUE(window.IsBuilt());
    auto* advanced = window.GetWidgetEditor().GetAdvancedPanel();
    struct Case
    {
        const char* mName;
        bool mWithConstants;
        std::map<std::string, std::string> mVariables;
        std::vector<std::string> mStyles;
    };
    const Case cases[] = {
        {"Knob 3", true, {{"i", "3"}}, {"Ring 3:Dark", "Dark"}},
        {"Knob 1", true, {{"i", "1"}}, {"Ring 1:Dark", "Dark"}},
        {"Row bottom", true, {{"row", "bottom"}}, {"Side bottom"}},
        {"Knob 4", true, {}, {}},
        // Without them the loops cannot be read: nothing is found.
        {"Knob 3", false, {}, {}},
        {"Row top", false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mName) + (c.mWithConstants ? " with" : " without") + " the constants");
        const bool shown = advanced->ShowComponent(c.mName, entry, c.mWithConstants ? &editor.GetShared() : nullptr);
        EXPECT_EQ(shown, !c.mVariables.empty());
        EXPECT_EQ(advanced->GetLoopVariables(), c.mVariables);
        std::vector<std::string> titles;
        for (const std::string& style : advanced->GetStyleTexts())
            titles.push_back(xml_tools::GetAttributeValueInText(style, "title", false));
        EXPECT_EQ(titles, c.mStyles);
        if (!shown)
            continue;
        EXPECT_EQ(advanced->GetStyleFiles().front(), entry);
        ui::SmartComponent* preview = advanced->GetPreviewComponent();
        ASSERT_EQ(preview->getNumChildComponents(), 1);
        EXPECT_EQ(preview->getChildComponent(0)->getName(), juce::String(c.mName));
    }
}

TEST(BasicUIBuilderTest, NamesResolveExactlyAndTheDumpWritesOneLinePerIndex)
{
    auto* model = ui::BasicParametersDescriptors::GetInstance();
    model->GetEntries().clear();
    ui::SmartComponent root("root");
    auto builder = std::make_unique<jql::BasicUIBuilder>(&root);
    bool found = false;
    EXPECT_EQ(builder->GetParamIdFromName("", "Hello world !", found), 0u);
    EXPECT_TRUE(found);
    EXPECT_TRUE(jql::BasicUIBuilder::DumpLines().empty());
    model->AddParameter(0, "Gain", 0.5f);
    model->AddParameter(5, "Gain", 0.75f);
    model->AddParameter(3, "A very long parameter name", 1.0f);
    struct Case
    {
        const char* mName;
        bool mFound;
        unsigned mId;
    };
    for (const Case& c : {Case{"Gain", true, 0}, Case{"gain", false, ~0u}, Case{"Gain ", false, ~0u},
                          Case{"A very long parameter name", true, 3}})
    {
        EXPECT_EQ(builder->GetParamIdFromName("", c.mName, found), c.mId) << c.mName;
        EXPECT_EQ(found, c.mFound) << c.mName;
    }
    // Indices 0 to 2: index 1 and 2 have no entry and show the default one.
    const std::vector<std::string> lines = jql::BasicUIBuilder::DumpLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Param: Gain                 - Id:0      - Val: 0.5   ");
    EXPECT_EQ(lines[1], "Param: Hello world !        - Id:1      - Val: 0.5   ");

    // A controller follows its parameter and moves with a rebind.
    auto controller = builder->CreateParameterController(0, 0, nullptr);
    int heard = 0;
    controller->SetChangeCallback([&heard] { ++heard; });
    model->SetValue(0, 0.25f, nullptr);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(controller->GetNormalizedValue(), 0.25f);
    builder->RebindParameterController(*controller, 3, 0, nullptr);
    EXPECT_EQ(controller->GetName(), "A very long parameter name");
    model->SetValue(0, 0.5f, nullptr);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(model->GetEntries().at(0).mListeners.empty());
    controller.reset();
    EXPECT_TRUE(model->GetEntries().at(3).mListeners.empty());

    // Ending the builder ends the basic managers: the next ones are new.
    ui::IUIPresetManager* before = builder->GetPresetManager();
    before->SetSlotPreference(0, "k", "v", false);
    builder.reset();
    std::string value;
    EXPECT_FALSE(ui::BasicUIPresetManager::GetInstance()->GetSlotPreference(0, "k", value));
    model->GetEntries().clear();
}
} // namespace widgeteditortest
