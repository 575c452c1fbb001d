// The widget editor's generated list templates previewed by the product
// itself: each one is built by a new builder of the product over the
// installed GUI and the instrument's parameters, shows the values of its
// parameter and draws, and no parameter of the instrument changes.

#include "controller/NewOrvellaController.h"
#include "controller/OrvellaUIBuilder.h"
#include "debug/WidgetEditor.h"
#include "widgets/text/Combobox.h"

#include "Preset/PresetManager.h"
#include "Processing/MessageThreadCall.h"
#include "Params/Preferences.h"
#include "VST3/ResourceFiles.h"

#include "HostTools.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/UserFoldersInScratch.h"
#include "../../jucequilvanelib/tests/GuiToolkitEnvironment.h"
#include "../../wrapperlib/tests/ControllerModelSupport.h"

#include "Resources.h"
#include "stlutils.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

namespace widgeteditorlists
{
namespace fs = std::filesystem;
namespace jql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

const fs::path kInstalled = fs::path(orvellatests::kBundle) / "Contents" / "Resources";

/** The product's controller as its entry point makes it, seen through the host's edit
    controller and the faces the editor's parts call. */
class ProductController
{
public:
    ProductController() : mModel(Quilvane::Vornak::NewOrvellaController()) {}

    Steinberg::tresult initialize(Steinberg::FUnknown* context) const { return mModel.Edit().initialize(context); }
    Steinberg::tresult terminate() const { return mModel.Edit().terminate(); }
    void CreateUIBuilder(std::int32_t slot, const std::string& name, ui::SmartComponent* root) const
    {
        mModel.CreateSlotUIBuilder(slot, name, root);
    }
    Quilvane::WrapperLib::PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    Steinberg::int32 getParameterCount() const { return mModel.Edit().getParameterCount(); }
    Steinberg::tresult getParameterInfo(Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) const
    {
        return mModel.Edit().getParameterInfo(index, info);
    }
    Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id) const
    {
        return mModel.Edit().getParamNormalized(id);
    }

private:
    controllertest::ModelController mModel;
};

/** The item texts of each list parameter of the installed contents, by name. */
std::map<std::string, std::vector<std::string>> ListValues()
{
    std::map<std::string, std::vector<std::string>> lists;
    std::string text = Quilvane::stlutils::ReadFile((kInstalled / "Orvella.xml").string());
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    for (rapidxml::xml_node<>* group = document.first_node("rootnode")->first_node(); group != nullptr;
         group = group->next_sibling())
        for (rapidxml::xml_node<>* param = group->first_node("param"); param != nullptr;
             param = param->next_sibling("param"))
            if (rapidxml::xml_attribute<>* name = param->first_attribute("name"))
                for (rapidxml::xml_node<>* item = param->first_node("item"); item != nullptr;
                     item = item->next_sibling("item"))
                    // A range of values ("from", "to") names none.
                    if (rapidxml::xml_attribute<>* shown = item->first_attribute("text"))
                        lists[name->value()].push_back(shown->value());
    return lists;
}

/** Whether an image holds more than one colour. */
bool Drawn(const juce::Image& image)
{
    const juce::Colour first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return true;
    return false;
}

/** The installed resources, seen under this program's name (the controller
    reads "<module>.xml", the previews "<module>_gui.xml"), with an engine
    that is not there: the controller alone runs. The resources lie in the
    scratch folder, outside any user's data, so the controller mirrors what it
    keeps (its preferences, its preset library) into the user's data folder:
    the test's own, in the scratch folder too. */
class WidgetEditorLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quilvane::stlutils::GetKnownFolder(0, mOutsideData);
        mUserFolders.emplace("widget-editor-lists-user");
        mPreviousResources = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        mResources = testsupport::FreshScratchFolder("widget-editor-lists");
        for (const fs::directory_entry& entry : fs::directory_iterator(kInstalled))
            fs::create_symlink(entry.path(), fs::path(mResources) / entry.path().filename());
        const std::string module = Quilvane::stlutils::RemoveExtension(Quilvane::WrapperLib::CurrentModuleName());
        const std::string contents =
            std::regex_replace(Quilvane::stlutils::ReadFile((kInstalled / "Orvella.xml").string()),
                               std::regex("<processor instance=\"Orvella\" libname=\"orvellaProcessor\""),
                               "<processor instance=\"Orvella\" libname=\"absentengine\"");
        std::ofstream(fs::path(mResources) / (module + ".xml")) << contents;
        fs::copy_file(kInstalled / "Orvella_gui.xml", fs::path(mResources) / (module + "_gui.xml"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mResources);
    }
    void TearDown() override
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mPreviousResources);
        mUserFolders.reset();
    }

    /** The data folder of the user running the tests. */
    std::string mOutsideData;

    /** Builds the catalog's list `entry` in a preview of its own, as the widget editor does, and
        checks it: the product's builder, the instrument's values, drawn in the middle. */
    void PreviewList(const jql::Debug::TemplateEntry& entry, ui::IUIPresetManager* presets,
                     const std::map<std::string, std::vector<std::string>>& listValues, std::size_t& previewed)
    {
        SCOPED_TRACE(entry.mName);
        const std::smatch param = [&entry] {
            std::smatch found;
            std::regex_search(entry.mWidgetText, found, std::regex("param=\"([^\"]+)\""));
            return found;
        }();
        ASSERT_FALSE(param.empty()) << entry.mWidgetText;
        ASSERT_GT(listValues.count(param[1]), 0u) << param[1] << " is a list of the instrument";

        ui::SmartComponent preview("preview");
        preview.setSize(246, 200);
        jql::Debug::WidgetPreviewer previewer(presets, preview);
        previewer.BuildPreview(entry.mWidgetText, entry.mStyleTexts);
        ASSERT_EQ(preview.getNumChildComponents(), 1) << preview.GetText();
        auto* list = dynamic_cast<jql::Combobox*>(preview.getChildComponent(0));
        ASSERT_NE(list, nullptr);
        ui::UIBuilder* builder = previewer.GetPreviewBuilder();
        ASSERT_NE(builder, nullptr);
        EXPECT_NE(dynamic_cast<jql::Vornak::OrvellaUIBuilder*>(builder), nullptr)
            << "built by " << typeid(*builder).name();
        EXPECT_NE(builder, presets->GetUIBuilder()) << "a new builder, not the editor's";
        EXPECT_EQ(list->GetValueTexts(), listValues.at(param[1])) << "the list shows the instrument's values";
        EXPECT_EQ(list->getBounds().getCentre(), preview.getLocalBounds().getCentre());
        const juce::Image shown = preview.createComponentSnapshot(preview.getLocalBounds());
        EXPECT_TRUE(Drawn(shown.getClippedImage(list->getBounds()))) << "the list draws";
        juce::FileOutputStream png(juce::File(mResources).getChildFile(entry.mName + ".png"));
        juce::PNGImageFormat().writeImageToStream(shown, png);
        ++previewed;
    }

    std::optional<testsupport::UserFoldersInScratch> mUserFolders;
    std::string mResources, mPreviousResources;
};

TEST_F(WidgetEditorLists, EveryGeneratedListIsBuiltByTheProductDrawsItsValuesAndChangesNoParameter)
{
    auto controller = std::make_unique<ProductController>();
    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    // The running editor's builder, as the debug window finds it; the editor's
    // work (the builders, the previews) runs on the message thread, as in a host.
    ui::IUIPresetManager* presets = controller->GetPresetManager();
    Quilvane::WrapperLib::CallOnMessageThread([&] { controller->CreateUIBuilder(0, "", nullptr); });
    ASSERT_NE(presets->GetUIBuilder(), nullptr);
    const auto values = [&controller] {
        std::vector<double> all;
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            controller->getParameterInfo(i, info);
            all.push_back(controller->getParamNormalized(info.id));
        }
        return all;
    };
    const std::vector<double> before = values();
    ASSERT_GT(before.size(), 100u);

    const std::unique_ptr<jql::Debug::TemplateCatalog> catalog =
        jql::Debug::ReadTemplateCatalog((kInstalled / "gui_xml" / "widgetEditorTemplatesGenerated").string());
    unsigned lists = 0;
    for (const jql::Debug::TemplateEntry& entry : catalog->mEntries)
        if (entry.mCategory == 0 && entry.mName == "lists")
            lists = entry.mOpensCategory;
    ASSERT_NE(lists, 0u) << "the catalog has its lists";
    const std::map<std::string, std::vector<std::string>> listValues = ListValues();
    std::size_t previewed = 0;
    for (const jql::Debug::TemplateEntry& entry : catalog->mEntries)
    {
        if (entry.mCategory != lists)
            continue;
        Quilvane::WrapperLib::CallOnMessageThread([&] { PreviewList(entry, presets, listValues, previewed); });
    }
    EXPECT_GE(previewed, 2u);
    EXPECT_EQ(values(), before) << "previews leave the instrument's parameters as they were";
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    controller.reset();

    // The preferences the controller wrote lie in the scratch folder, which
    // goes when the test passes; nothing of this run is in the user's data.
    const std::string preferences =
        Quilvane::Resources::GetUserTemporaryFolder(Quilvane::Resources::GetInstance()->GetResourcesFolder()) + "/" +
        Quilvane::WrapperLib::Preferences::kFileName;
    EXPECT_TRUE(fs::is_regular_file(preferences)) << preferences;
    EXPECT_EQ(preferences.rfind(mUserFolders->Root() + "/", 0), 0u) << preferences;
    const fs::path outside = fs::path(mOutsideData) / "Quilvane" / fs::path(testsupport::ScratchRoot()).filename();
    EXPECT_FALSE(fs::exists(outside)) << outside;
}
} // namespace widgeteditorlists
