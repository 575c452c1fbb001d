// The product's decisions on top of the base controller: its preset converter,
// the release-link action of the actions XML, its editor builder and toolbar,
// and the hooks that create them.

#include "controller/NaturalReleaseLinkConverter.h"
#include "Params/ParamListenerRegistry.h"
#include "VST3/HostParameterContainer.h"
#include "controller/OrvellaController.h"
#include "controller/OrvellaProductHooks.h"
#include "controller/OrvellaUIBuilder.h"
#include "controller/browser/OrvlToolbar.h"
#include "controller/browser/OrvlPresetBrowserController.h"
#include "controller/VornakPresetConverter.h"
#include "identity/OrvellaIdentity.h"
#include "widgets/frame/AboutPanel.h"

#include "VST3/ProductVersion.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/UserFoldersInScratch.h"
#include "../../wrapperlib/tests/MessageThreadWait.h"

#include "Content/ContentLoader.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ResourceFiles.h"

#include "CException.h"
#include "MidiNoteNames.h"
#include "Resources.h"
#include "stlutils.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using namespace Quilvane;
using namespace Quilvane::WrapperLib;
using Quilvane::JuceQuilvaneLib::PresetDataId;

namespace
{
// ---------------------------------------------------------------------------
// Converter fixtures

/** A descriptor set with the parameters the conversion steps name. */
std::uint32_t ConverterInstrument()
{
    static const std::uint32_t instrument = [] {
        const std::uint32_t index = 900;
        InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(index);
        ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(index);
        std::uint32_t next = 0;
        const auto add = [&](const std::string& name, float def) {
            ParameterDescriptor d;
            d.mName = name;
            d.mDefaultValue.SetFloat(def);
            set.AddDescriptor(ParameterDescriptors::TargetList::kVst, d, next++);
            return &set.mVstParamDescriptors.back();
        };
        ParamItemList* engines = set.NewItemList();
        engines->mTexts = {"Wavetable", "Granular", "Simpler", "VA"};
        for (const char* part : {"Synth1_", "Synth2_"})
        {
            ParameterDescriptor d;
            d.mName = std::string(part) + "Engine_ModuleType";
            d.mIsList = true;
            d.mItemList = engines;
            set.AddDescriptor(ParameterDescriptors::TargetList::kVst, d, next++);
            for (int k = 1; k <= 6; ++k)
            {
                ParameterDescriptor path;
                path.mName = std::string(part) + "Engine_SampleFilePath" + std::to_string(k);
                path.SetAudioSampleObject();
                set.AddDescriptor(ParameterDescriptors::TargetList::kVst, path, next++);
            }
            ParameterDescriptor wavetable;
            wavetable.mName = std::string(part) + "Engine_WavetableObject";
            wavetable.SetAudioSampleObject();
            set.AddDescriptor(ParameterDescriptors::TargetList::kVst, wavetable, next++);
        }
        for (int i = 1; i <= 16; ++i)
        {
            add("ArpSeq_TrigProba" + std::to_string(i), i == 1 ? 0.2f : 0.9f);
            add("ArpSeq_OnOff" + std::to_string(i), 1.0f);
        }
        add("Vibrato_OnA", 0.0f);
        return index;
    }();
    return instrument;
}

struct Preset
{
    std::map<std::string, float> mValues;
    std::map<std::string, std::string> mData;

    bool Convert(std::int32_t instrument, const std::string& version)
    {
        PresetDataId id;
        id.instrumentIndex = instrument;
        id.instrumentVersion = version;
        PresetConversionContext context(
            &InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(ConverterInstrument()), "", 0, mValues, mData,
            id);
        return VornakPresetConverter::Instance().Convert(context);
    }
};

/** A sample reference as presets store it, and the path of a stored one. */
std::string Stored(const std::string& path)
{
    return WrapperLib::AudioSample(path.c_str(), 0, -1).SaveToString();
}
std::string PathOf(const std::string& stored)
{
    WrapperLib::AudioSample sample;
    return sample.LoadFromString(stored) ? sample.GetPath() : "<unreadable>";
}

// ---------------------------------------------------------------------------
// Controller fixtures

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

class OrvellaProduct : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        sUserFolders = std::make_unique<testsupport::UserFoldersInScratch>("orvella-product");
        const std::string& root = sUserFolders->Root();
        sPreviousResources = Resources::GetInstance()->GetResourcesFolder();
        const std::string resources = root + "/bundle/Contents/Resources";
        const std::string base = stlutils::RemoveExtension(CurrentModuleName());
        WriteFile(resources + "/" + base + ".xml",
                  "<rootnode version=\"2.0.2\"><processor instance=\"Engine\" libname=\"absentengine\" "
                  "libpath=\".\"/><vst>"
                  "<param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>"
                  "<param name=\"Release Link UI\"/><param name=\"Release Link Audio\"/>"
                  "<param name=\"Release Mode\"/></vst>"
                  "<internal><param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/></internal></rootnode>");
        WriteFile(resources + "/" + base + "_gui.xml", "<rootnode><database/></rootnode>");
        // The pictures the product's background checks when it is made.
        const std::filesystem::path source =
            std::filesystem::path(ORVELLA_TEST_DATA_DIR).parent_path().parent_path() / "resources" / "bitmap";
        std::filesystem::copy(source, resources + "/bitmap", std::filesystem::copy_options::recursive);
        WriteFile(resources + "/" + base + "_actions.xml",
                  "<rootnode><natural_release_link_converter release-link-ui=\"Release Link UI\" "
                  "release-link-audio=\"Release Link Audio\" release-mode=\"Release Mode\" "
                  "preset-loading=\"PresetLoading\"/></rootnode>");
        Resources::GetInstance()->SetResourcesFolder(resources);
    }

    /** The user's folders and the resources folder as they were: the host runs of
        later tests inherit the environment (the end-to-end tests' user folder
        holds the instruments they play). */
    static void TearDownTestSuite()
    {
        sUserFolders.reset();
        Resources::GetInstance()->SetResourcesFolder(sPreviousResources);
    }

private:
    static inline std::unique_ptr<testsupport::UserFoldersInScratch> sUserFolders;
    static inline std::string sPreviousResources;
};

struct ControllerDeleter
{
    void operator()(BaseController* controller) const { controller->release(); }
};
using ControllerPtr = std::unique_ptr<Vornak::OrvellaController, ControllerDeleter>;

using controllertest::WaitFor;

/** Parses an XML text and hands its first element to the check. */
template <class Check>
void WithNode(const std::string& text, Check check)
{
    std::string buffer = text;
    rapidxml::xml_document<> document;
    document.parse<0>(buffer.data());
    check(*document.first_node());
}
} // namespace

// ---------------------------------------------------------------------------
// Preset converter

TEST(VornakPresetConverter, OldMultiSamplePresetsMoveTheReleaseKind)
{
    Preset preset;
    preset.mData["MultiSample1_PresetFileObject"] = Stored("Grand (Natural Release) Soft");
    preset.mData["MultiSample2_PresetFileObject"] = Stored("Pad (Synthetic Release)");
    preset.mData["MultiSample2_Mic1_FileObject"] = Stored("Pad no rel samples close");
    EXPECT_TRUE(preset.Convert(82, "1.4.9"));
    EXPECT_EQ(PathOf(preset.mData["MultiSample1_PresetFileObject"]), "Grand Soft");
    EXPECT_EQ(preset.mValues.at("MultiSample1_ReleaseMode"), 1.0f);
    EXPECT_EQ(PathOf(preset.mData["MultiSample2_PresetFileObject"]), "Pad");
    EXPECT_EQ(preset.mValues.at("MultiSample2_ReleaseMode"), 0.0f);
    EXPECT_EQ(PathOf(preset.mData["MultiSample2_Mic1_FileObject"]), "Pad close");
    // A reference that is not a stored sample reference is left as it was.
    Preset unreadable;
    unreadable.mData["MultiSample1_PresetFileObject"] = "Grand (Natural Release)";
    unreadable.Convert(82, "1.4.9");
    EXPECT_EQ(unreadable.mData["MultiSample1_PresetFileObject"], "Grand (Natural Release)");
    EXPECT_EQ(unreadable.mValues.count("MultiSample1_ReleaseMode"), 0u);
    // The first conversion ran too: the split vibrato parameters copy the old one.
    EXPECT_EQ(preset.mValues.count("Vibrato_OnA1"), 1u);
    EXPECT_EQ(preset.mValues.at("LayerA_Filter_PanLink"), 1.0f);
}

TEST(VornakPresetConverter, VersionsSelectTheSteps)
{
    struct Case
    {
        std::int32_t mInstrument;
        const char* mVersion;
        bool mStepOneAndTwo;
        bool mRescaled;
    };
    const Case cases[] = {
        {82, "1.4.9", true, true},     {82, "1.4.9.9999", true, true}, // a fourth number does not count
        {82, "1.5.0", false, true},    {82, "1.5.0.1", false, true},      {101, "1.89.9", false, true},
        {101, "1.90.0", false, false}, {101, "2.0.2.6369", false, false}, {50, "1.0.0", false, false},
    };
    for (const Case& c : cases)
    {
        Preset preset;
        preset.mData["MultiSample1_PresetFileObject"] = Stored("Grand (Natural Release)");
        preset.mValues["Modulations_Layer B Filter Env Amount 3"] = 0.2f;
        preset.mValues["Modulations_Layer A Filter Env Amount 1_Amount"] = 1.0f;
        preset.mValues["Modulations_Layer A Filter Env Amount 1_Other"] = 1.0f;
        preset.Convert(c.mInstrument, c.mVersion);
        EXPECT_EQ(preset.mValues.count("MultiSample1_ReleaseMode") == 1, c.mStepOneAndTwo) << c.mVersion;
        EXPECT_FLOAT_EQ(preset.mValues["Modulations_Layer B Filter Env Amount 3"], c.mRescaled ? 0.35f : 0.2f)
            << c.mVersion;
        EXPECT_EQ(preset.mValues["Modulations_Layer A Filter Env Amount 1_Amount"], c.mRescaled ? 0.75f : 1.0f)
            << c.mVersion;
        EXPECT_EQ(preset.mValues["Modulations_Layer A Filter Env Amount 1_Other"], 1.0f) << c.mVersion;
        // Arpeggiator step 1 has a low default probability: switched on and its step off.
        EXPECT_EQ(preset.mValues.count("ArpSeq_TrigProba1") == 1, c.mRescaled) << c.mVersion;
        if (c.mRescaled)
        {
            EXPECT_EQ(preset.mValues["ArpSeq_TrigProba1"], 1.0f);
            EXPECT_EQ(preset.mValues["ArpSeq_OnOff1"], 0.0f);
            EXPECT_EQ(preset.mValues.count("ArpSeq_TrigProba2"), 0u); // default 0.9: left alone
        }
    }
}

TEST(VornakPresetConverter, EnginesKeepOnlyTheFilesTheyUse)
{
    Preset preset;
    preset.mValues["Synth1_Engine_ModuleType"] = 0.0f; // Wavetable
    preset.mValues["Synth2_Engine_ModuleType"] = 0.3f; // trunc(4 x 0.3) = 1: Granular
    for (const char* part : {"Synth1_", "Synth2_"})
    {
        preset.mData[std::string(part) + "Engine_WavetableObject"] = "table.wav";
        for (int k = 1; k <= 6; ++k)
            preset.mData[std::string(part) + "Engine_SampleFilePath" + std::to_string(k)] = "sample.wav";
    }
    EXPECT_TRUE(preset.Convert(101, "2.0.2"));
    // A dropped file leaves the stored empty sample reference.
    const std::string empty = WrapperLib::AudioSample().SaveToString();
    EXPECT_EQ(PathOf(empty), "");
    EXPECT_EQ(preset.mData["Synth1_Engine_WavetableObject"], "table.wav");
    EXPECT_EQ(preset.mData["Synth1_Engine_SampleFilePath1"], empty);
    EXPECT_EQ(preset.mData["Synth1_Engine_SampleFilePath6"], empty);
    EXPECT_EQ(preset.mData["Synth2_Engine_WavetableObject"], empty);
    EXPECT_EQ(preset.mData["Synth2_Engine_SampleFilePath3"], "sample.wav");
    // Already clean: nothing changes the second time, nor with empty references
    // in the archive-text form that earlier states stored.
    EXPECT_FALSE(preset.Convert(101, "2.0.2"));
    preset.mData["Synth2_Engine_WavetableObject"] = "22 serialization::archive 10 0  -1 -1";
    EXPECT_FALSE(preset.Convert(101, "2.0.2"));
    // Without a stored engine type the files stay.
    Preset untouched;
    untouched.mData["Synth1_Engine_WavetableObject"] = "table.wav";
    EXPECT_FALSE(untouched.Convert(101, "2.0.2"));
    EXPECT_EQ(untouched.mData["Synth1_Engine_WavetableObject"], "table.wav");
}

// ---------------------------------------------------------------------------
// Controller hooks

TEST_F(OrvellaProduct, ActionsXmlBuildsTheReleaseLinkThatFollowsItsSwitches)
{
    ControllerPtr controller(new Vornak::OrvellaController());
    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    ASSERT_EQ(controller->SlotActions().Actions().size(), 1u);
    auto* link = dynamic_cast<Vornak::NaturalReleaseLinkConverter*>(controller->SlotActions().Actions()[0].get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetUiLinkId(), 2u);
    EXPECT_EQ(link->GetAudioLinkId(), 3u);
    EXPECT_EQ(link->GetModeId(), 4u);
    EXPECT_TRUE(IsInternalParamId(link->GetLoadingId()));
    EXPECT_EQ(link->mRegistrations.size(), 3u);
    EXPECT_EQ(link->mRegistrations.count(3), 0u); // the audio link is only written

    BaseParameter* audio = controller->HostParams().GetHostParameters().getParameter(3);
    ASSERT_NE(audio, nullptr);
    controller->SetParamData(2, 2, ParamValue(1.0f)); // ui link on, mode off
    EXPECT_TRUE(WaitFor([&] { return audio->GetValue().EqualsFloat(1.0f); }));
    controller->SetParamData(2, 4, ParamValue(1.0f)); // release mode on
    EXPECT_TRUE(WaitFor([&] { return audio->GetValue().EqualsFloat(0.0f); }));
    // Changes of kind 1 (and 4) are followed but do not drive the audio link.
    controller->SetParamData(1, 4, ParamValue(0.0f));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(audio->GetValue().EqualsFloat(0.0f));
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}

TEST_F(OrvellaProduct, ProductActionsFailCleanly)
{
    ControllerPtr controller(new Vornak::OrvellaController());
    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    const SlotData context = controller->SlotEngines().Context(0);
    JuceQuilvaneLib::DeclarativeUI::SShared shared;
    shared.mStringConstants["UI_LINK"] = "Release Link UI";
    const ParamNameToId nameToId = controller->SlotEngines().ParamNameToIdOf(0);
    Vornak::OrvellaProductHooks hooks;
    const WrapperLib::ProductActionParts parts{*controller, *controller, *controller, controller->Lifecycle()};

    WithNode("<other_action/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_EQ(hooks.CreateProductAction(parts, context, node, shared, nameToId), nullptr);
    });
    WithNode("<natural_release_link_converter release-link-ui=\"Release Link UI\" release-link-audio=\"Release Link "
             "Audio\" release-mode=\"Release Mode\"/>",
             [&](const rapidxml::xml_node<>& node) {
                 try
                 {
                     hooks.CreateProductAction(parts, context, node, shared, nameToId);
                     FAIL() << "preset-loading is required";
                 }
                 catch (const CException& error)
                 {
                     EXPECT_NE(std::string(error.what()).find("Attribute (preset-loading) required not defined"),
                               std::string::npos);
                 }
             });
    WithNode("<natural_release_link_converter release-link-ui=\"UI_LINK\" release-link-audio=\"Release Link Audio\" "
             "release-mode=\"Release Mode\" preset-loading=\"No Such Parameter\"/>",
             [&](const rapidxml::xml_node<>& node) {
                 try
                 {
                     hooks.CreateProductAction(parts, context, node, shared, nameToId);
                     FAIL() << "an unknown parameter name has no id";
                 }
                 catch (const std::out_of_range& error)
                 {
                     EXPECT_EQ(std::string(error.what()), "ParamInterface 4294967295 not found");
                 }
             });
    // The failed build left no listener behind on the parameters it had reached.
    EXPECT_FALSE(controller->HostParams().GetListenerRegistry().GetListenerCount(2) > 1);
    WithNode("<natural_release_link_converter release-link-ui=\"UI_LINK\" release-link-audio=\"Release Link Audio\" "
             "release-mode=\"Release Mode\" preset-loading=\"PresetLoading\"/>",
             [&](const rapidxml::xml_node<>& node) {
                 std::unique_ptr<IParamAction> action =
                     hooks.CreateProductAction(parts, context, node, shared, nameToId);
                 ASSERT_NE(action, nullptr);
                 EXPECT_EQ(action->mRegistrations.count(2), 1u); // the constant was resolved
             });
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}

namespace
{
/** A new builder of the controller's main slot (the controller's). */
JuceQuilvaneLib::Vornak::OrvellaUIBuilder* MainSlotBuilder(Vornak::OrvellaController& controller)
{
    controller.CreateUIBuilder(0, "", nullptr);
    return dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(
        controller.SlotEngines().Slots()[0].mInstrumentUI.get());
}

/** The product widget the builder makes for an element (owned here). */
std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SmartComponent>
ProductWidget(JuceQuilvaneLib::Vornak::OrvellaUIBuilder& builder, const rapidxml::xml_node<>& node)
{
    bool buildChildren = false;
    return std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SmartComponent>(
        builder.CreateProductWidget(&node, "top", buildChildren));
}
} // namespace

TEST_F(OrvellaProduct, EditorBuilderAndToolbar)
{
    ControllerPtr controller(new Vornak::OrvellaController());
    // Every instance shares the one process-wide converter.
    Vornak::OrvellaProductHooks hooks;
    Vornak::OrvellaProductHooks otherHooks;
    EXPECT_EQ(&hooks.GetPresetConverter(), &otherHooks.GetPresetConverter());
    EXPECT_EQ(&hooks.GetPresetConverter(), &VornakPresetConverter::Instance());

    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    auto* browser = controller->GetPresetManager()->GetBrowserController();
    EXPECT_NE(dynamic_cast<JuceQuilvaneLib::OrvlPresetBrowserController*>(browser), nullptr);
    EXPECT_FALSE(browser->WasPopulated() && Resources::GetInstance()->IsWrapperLibTestModule());

    controller->CreateUIBuilder(0, "", nullptr);
    auto* builder = dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(
        controller->SlotEngines().Slots()[0].mInstrumentUI.get());
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetSlot(), 0);
    // The builder is the controller's: its parameters are the controller's.
    EXPECT_EQ(builder->GetController(), controller.get());
    EXPECT_EQ(builder->GetShared().mParamGenerator, builder);
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        auto made = ProductWidget(*builder, node);
        auto* toolbar = dynamic_cast<JuceQuilvaneLib::Vornak::OrvlToolbar*>(made.get());
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->mBuilder, builder);
        EXPECT_EQ(toolbar->mPartIndex, 0u);
        // A node without attributes has the generic toolbar's defaults.
        EXPECT_TRUE(toolbar->mEnableSave);
        EXPECT_TRUE(toolbar->Transfers().UpdatesFiltersAfterImport());
        EXPECT_FALSE(toolbar->mInlineDelete);
        EXPECT_EQ(toolbar->mLoadDelayMs, 10);
        EXPECT_TRUE(toolbar->mUsesPlaylists);
        EXPECT_TRUE(toolbar->mPresetPopupMenu.mPreserveTypeOrder);
        EXPECT_FALSE(toolbar->mPresetPopupMenu.mShowAllSubtypes);
        // The preset manager's load statuses reach the product toolbar on the message thread.
        std::atomic<int> started{0};
        JuceQuilvaneLib::DeclarativeUI::SignalInfo info;
        ASSERT_TRUE(toolbar->GetSignal("StartLoadPreset", info));
        boost::any_cast<JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>*>(info.mObject)->connect([&started] {
            ++started;
        });
        controller->GetPresetManager()->PostLoadStatus(0);
        EXPECT_TRUE(WaitFor([&started] { return started.load() == 1; }));
    });
    // Once that toolbar is gone, a status reaches nothing of it.
    std::size_t statuses = 0;
    CallOnMessageThread([&] { statuses = controller->GetPresetManager()->mLoadStatuses.size(); });
    controller->GetPresetManager()->PostLoadStatus(1);
    EXPECT_TRUE(WaitFor([&] { return controller->GetPresetManager()->mLoadStatuses.size() == statuses + 1; }));
    WithNode("<Browser_Toolbar_Preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_EQ(ProductWidget(*builder, node), nullptr); // the hash is case-sensitive
    });
    WithNode("<vornak-bg title=\"Bg\"/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_NE(dynamic_cast<JuceQuilvaneLib::Vornak::VornakBg*>(ProductWidget(*builder, node).get()), nullptr);
    });
    WithNode("<anything/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_THROW(ProductWidget(*builder, node), CException); // "title" is required on every node
    });
    // The widget factory hands the whole preset's toolbar to the product's builder.
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        bool buildChildren = false;
        std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SmartComponent> made(
            builder->WidgetFactory(&node, "browser_toolbar_preset", "top", buildChildren));
        EXPECT_NE(dynamic_cast<JuceQuilvaneLib::Vornak::OrvlToolbar*>(made.get()), nullptr);
        EXPECT_TRUE(buildChildren) << "the toolbar's buttons are its children";
    });

    // A part's builder is the part's own: the first slot's builder stays; the part's
    // toolbar is the generic one.
    controller->CreateUIBuilder(1, "Part", nullptr);
    EXPECT_EQ(controller->SlotEngines().Slots()[0].mInstrumentUI.get(), builder);
    auto* second = dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(
        controller->SlotEngines().Slots()[1].mInstrumentUI.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSlot(), 1);
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        bool buildChildren = false;
        std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SmartComponent> made(
            second->WidgetFactory(&node, "browser_toolbar_preset", "top", buildChildren));
        auto* generic = dynamic_cast<JuceQuilvaneLib::BrowserToolbarPreset*>(made.get());
        ASSERT_NE(generic, nullptr);
        EXPECT_EQ(dynamic_cast<JuceQuilvaneLib::Vornak::OrvlToolbar*>(generic), nullptr);
        EXPECT_EQ(generic->mPartIndex, 1u);
    });

    // The toolbar needs the product's browser controller.
    controller->GetPresetManager()->SetBrowserController(std::make_unique<JuceQuilvaneLib::PresetBrowserController>(
        "", controller->GetPresetManager(), std::vector<std::string>{}));
    controller->CreateUIBuilder(0, "", nullptr);
    auto* third = dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(
        controller->SlotEngines().Slots()[0].mInstrumentUI.get());
    const std::size_t listening = controller->GetPresetManager()->mListeners.size();
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        try
        {
            ProductWidget(*third, node);
            FAIL() << "a generic browser controller is refused";
        }
        catch (const CException& error)
        {
            EXPECT_NE(std::string(error.what()).find("Invalid OrvlPresetBrowserController"), std::string::npos);
        }
    });
    EXPECT_EQ(controller->GetPresetManager()->mListeners.size(), listening) << "no toolbar is left behind";
    // Without any browser controller the creation fails before a toolbar exists.
    controller->GetPresetManager()->SetBrowserController(nullptr);
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        try
        {
            ProductWidget(*third, node);
            FAIL() << "no browser controller, no toolbar";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
        }
    });
    EXPECT_EQ(controller->GetPresetManager()->mListeners.size(), listening);
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}

// The product's builder hands its version (the text hosts are given) and its
// name to the about panel, whose labels show them with the architecture.
TEST_F(OrvellaProduct, TheAboutPanelShowsTheProductsVersionNameAndArchitecture)
{
    ControllerPtr controller(new Vornak::OrvellaController());
    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    auto* builder = MainSlotBuilder(*controller);
    ASSERT_NE(builder, nullptr);
    WithNode("<aboutpanel title=\"AboutPanel\"/>", [&](const rapidxml::xml_node<>& node) {
        JuceQuilvaneLib::DeclarativeUI::SmartComponent parent("Parent");
        auto panel = JuceQuilvaneLib::AboutPanel::Create(&node, "AboutPanel", builder->GetShared());
        std::vector<std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SmartComponent>> labels;
        for (const char* suffix : {"_Version", "_Name", "_BuildArch"})
        {
            labels.push_back(
                std::make_unique<JuceQuilvaneLib::DeclarativeUI::SmartComponent>(std::string("AboutPanel") + suffix));
            panel->addAndMakeVisible(*labels.back());
            panel->AddChildEntry(labels.back().get());
        }
        parent.addChildComponent(*panel);
        panel->UpdateAfterChildrenLoading();
        EXPECT_EQ(labels[0]->GetText(), ::Quilvane::WrapperLib::kProductVersion);
        EXPECT_EQ(labels[0]->GetText(), "2.0.2.6369");
        EXPECT_EQ(labels[1]->GetText(), ::Quilvane::Vornak::Identity::kProductName);
        EXPECT_EQ(labels[2]->GetText(), "(x64)");
        for (auto& label : labels)
            panel->removeChildComponent(label.get());
    });
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}

// The product's builder hands every tag it does not know to the collection's
// chain; a tag no creator answers, the chain's included, still stops the
// build with "Node not existing". (The whole editor's build, with its six
// "adn_seq" lanes, is the step lanes' editor test.)
TEST_F(OrvellaProduct, AnUnknownTagStopsTheBuildWithNodeNotExisting)
{
    ControllerPtr controller(new Vornak::OrvellaController());
    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    auto* builder = MainSlotBuilder(*controller);
    ASSERT_NE(builder, nullptr);
    JuceQuilvaneLib::DeclarativeUI::SmartComponent parent("Parent");
    // Tags no creator answers, the collection's chain among them.
    for (const char* tag : {"gizmo", "arp-keyboard2", "Adn_seq"})
    {
        SCOPED_TRACE(tag);
        WithNode(std::string("<") + tag + " title=\"Odd\"/>", [&](const rapidxml::xml_node<>& node) {
            try
            {
                builder->BuildComponentNode(const_cast<rapidxml::xml_node<>*>(&node), &parent, 1);
                FAIL() << "an unknown tag was built";
            }
            catch (const CException& error)
            {
                EXPECT_NE(std::string(error.what()).find(std::string("Node not existing ") + tag + " title = Odd"),
                          std::string::npos)
                    << error.what();
            }
        });
    }
    EXPECT_TRUE(parent.GetChildEntries().empty());
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}

// ---------------------------------------------------------------------------
// The installed contents: every engine parameter a user plays with, generated
// from the engine's own parameter list, with a playable initial sound

namespace
{
using testsupport::ShellQuote;

/** The source tree: the fixture folder is <root>/orvella/tests/data (it need not exist). */
const std::string kSourceRoot =
    std::filesystem::path(ORVELLA_TEST_DATA_DIR).parent_path().parent_path().parent_path().string();
const std::string kContentsResources = kSourceRoot + "/orvella/resources";
const std::string kCommittedContents = kContentsResources + "/Orvella.xml";

/** The engine's parameter names, in id order, from the committed list. */
std::set<std::string> EngineParameterNames()
{
    std::set<std::string> names;
    std::istringstream lines(testsupport::ReadFileBytes(kSourceRoot + "/orvella/contents/engine_parameters.txt"));
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first != std::string::npos && second != std::string::npos)
            names.insert(line.substr(first + 1, second - first - 1));
    }
    return names;
}

/** The engine's file-path parameters: the sample parts' instruments, the
    synth parts' wavetables and sample slots, the reverb's impulse response. */
std::vector<std::string> FilePathNames()
{
    std::vector<std::string> names;
    for (const char* part : {"MultiSample1", "MultiSample2"})
        for (const char* microphone : {"Mic1", "Mic2"})
            names.push_back(std::string(part) + "_" + microphone + "_FilePath");
    for (const char* part : {"Synth1", "Synth2"})
    {
        names.push_back(std::string(part) + "_Engine_WavetableFilePath");
        for (int slot = 1; slot <= 6; ++slot)
            names.push_back(std::string(part) + "_Engine_SampleFilePath" + std::to_string(slot));
    }
    names.push_back("MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath");
    return names;
}

struct ContentsParam
{
    std::string mName;
    std::string mEngineName; // the name it reaches the engine under
    std::string mDisplayName;
    bool mTransmitted = true;
    bool mHost = true;
    std::map<std::string, std::string> mAttributes;
};

/** The param elements of both lists of a contents file, in order. */
std::vector<ContentsParam> ContentsParams(const std::string& path)
{
    std::string text = testsupport::ReadFileBytes(path);
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::vector<ContentsParam> params;
    const rapidxml::xml_node<>* root = document.first_node("rootnode");
    if (root == nullptr)
        return params;
    for (const char* list : {"vst", "internal"})
        for (const rapidxml::xml_node<>* node = root->first_node(list) ? root->first_node(list)->first_node("param")
                                                                       : nullptr;
             node != nullptr; node = node->next_sibling("param"))
        {
            ContentsParam param;
            param.mName = node->first_attribute("name") ? node->first_attribute("name")->value() : "";
            const rapidxml::xml_attribute<>* engineName = node->first_attribute("processor_paramname");
            param.mEngineName = engineName != nullptr ? engineName->value() : param.mName;
            const rapidxml::xml_attribute<>* displayName = node->first_attribute("display_name");
            param.mDisplayName = displayName != nullptr ? displayName->value() : "";
            const rapidxml::xml_attribute<>* sent = node->first_attribute("transmittedtoprocessor");
            param.mTransmitted = sent == nullptr || std::string(sent->value()) != "0";
            param.mHost = std::string(list) == "vst";
            for (const rapidxml::xml_attribute<>* attribute = node->first_attribute(); attribute != nullptr;
                 attribute = attribute->next_attribute())
                param.mAttributes[attribute->name()] = attribute->value();
            params.push_back(param);
        }
    return params;
}
} // namespace

TEST(OrvellaContents, TheGeneratorReproducesTheCommittedFile)
{
    SKIP_WITHOUT_TOOL("python3");
    const std::string out = testsupport::FreshScratchFolder("contents-generator") + "/Orvella.xml";
    ASSERT_EQ(testsupport::RunCommand("python3 " + ShellQuote(kSourceRoot + "/tools/gen_contents_xml.py") + " --out " +
                                      ShellQuote(out)),
              0);
    const std::string generated = testsupport::ReadFileBytes(out);
    ASSERT_FALSE(generated.empty());
    // Compared as a whole, without printing megabytes on a mismatch.
    EXPECT_TRUE(generated == testsupport::ReadFileBytes(kCommittedContents))
        << "orvella/resources/Orvella.xml is stale: run tools/gen_contents_xml.py";
}

TEST(OrvellaContents, EveryParameterSentToTheEngineHasAnEngineName)
{
    const std::set<std::string> engine = EngineParameterNames();
    ASSERT_FALSE(engine.empty());
    const std::vector<ContentsParam> params = ContentsParams(kCommittedContents);
    ASSERT_FALSE(params.empty());
    std::set<std::string> seen;
    for (const ContentsParam& param : params)
    {
        EXPECT_TRUE(seen.insert(param.mName).second) << "described twice: " << param.mName;
        if (param.mTransmitted)
        {
            EXPECT_EQ(engine.count(param.mEngineName), 1u) << "not an engine parameter: " << param.mEngineName;
        }
    }
    // What a user plays with first is on the host's list under its engine
    // name; no two of the host's parameters show the same name.
    std::set<std::string> host;
    std::set<std::string> shown;
    for (const ContentsParam& param : params)
        if (param.mHost)
        {
            host.insert(param.mName);
            if (!param.mDisplayName.empty())
            {
                EXPECT_TRUE(shown.insert(param.mDisplayName).second) << "shown twice: " << param.mDisplayName;
            }
        }
    for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff", "VST3_CtrlModWheel", "VST3_PitchBend",
                             "MasterVolume", "Master Tune", "Polyphony", "LayerA_Volume", "LayerB_Part2Volume",
                             "LayerA_Filter_Part1Pan", "LayerB_Filter_Cutoff", "Synth1_Volume", "MultiSample2_Volume",
                             "Synth2_Engine_Coarse", "Synth1_VCAEnv_ADSR_Sustain", "FX_Enable", "ArpSeq_On"})
        EXPECT_EQ(host.count(name), 1u) << name;
    // Values the engine reports back or derives are not the user's, and what
    // the engine never sends is not described.
    for (const char* name :
         {"Synth1_Engine_CoarseInternal", "ToolTipText", "MPE_PitchBend_0", "Synth1_VCAEnv_ADSR_OutState",
          "Vibrato_LFO_CurrentPhaseFeedback", "LayerA_InsertFx1_Phaser_LFO_CurrentPhaseFeedback"})
        EXPECT_EQ(seen.count(name), 0u) << name;
    // What the engine reports back for the editor's displays is described out
    // of the host's sight, so that the plug-in takes it in.
    for (const char* name : {"Synth1_VCAEnv_OutState", "LFO2_LFO_CurrentValueLFeedback", "LayerA_VuL_Level",
                             "Function2_MultiPointEnvelope_FeedbackPositionInSegment", "Velo_Curve_FeedbackNextPoint",
                             "Synth2_Engine_HarmonicOsc_HarmonicsFeedback", "AssignedSources"})
    {
        EXPECT_EQ(seen.count(name), 1u) << name;
        EXPECT_EQ(host.count(name), 0u) << name;
    }
    // The layer parts' order is the editor's, out of the host's sight.
    EXPECT_EQ(seen.count("LayerPartsRouting"), 1u);
    EXPECT_EQ(host.count("LayerPartsRouting"), 0u);
    // The files a user chooses are kept, out of the host's sight.
    for (const std::string& name : FilePathNames())
    {
        EXPECT_EQ(seen.count(name), 1u) << name;
        EXPECT_EQ(host.count(name), 0u) << name;
    }
}

TEST(OrvellaContents, EditorFeedbackIsNeitherSavedNorUndoneAndLeavesAPresetUnmodified)
{
    std::map<std::string, ContentsParam> byName;
    for (const ContentsParam& param : ContentsParams(kCommittedContents))
        byName[param.mName] = param;
    const auto attribute = [&](const std::string& name, const char* key) {
        const auto param = byName.find(name);
        if (param == byName.end())
            return std::string("(not described)");
        const auto found = param->second.mAttributes.find(key);
        return found != param->second.mAttributes.end() ? found->second : std::string();
    };
    // The editor's feedback: levels, envelope, LFO and function states, data
    // blocks, streams and the scopes' frequencies.
    for (const std::string name :
         {"VU_LevelLeft", "LayerA_VuL_Level", "LayerB_VuR_Level", "MasterVuL_Level", "MasterVuR_Level",
          "LayerB_Filter_Env_OutStatePhase", "LFO1_LFO_CurrentPhaseFeedback",
          "Function1_MultiPointEnvelope_FeedbackNextPoint", "Synth2_Engine_HarmonicOsc_HarmonicsFeedback",
          "Feedback_BigChunk", "Stream_Synth1DisplayL", "Stream_MasterOutR", "Editor_ScopeFrequencies"})
    {
        EXPECT_FALSE(byName[name].mHost) << name;
        EXPECT_EQ(attribute(name, "savedinstate"), "0") << name;
        EXPECT_EQ(attribute(name, "savedinpreset"), "0") << name;
        EXPECT_EQ(attribute(name, "notsetmodified"), "1") << name;
        EXPECT_EQ(attribute(name, "ignoreonload"), "1") << name;
        EXPECT_EQ(attribute(name, "historyignorefromprocessor"), "1") << name;
    }
    for (const std::string name : {"VU_LevelLeft", "LayerA_VuL_Level", "MasterVuR_Level"})
        EXPECT_EQ(attribute(name, "enginelistener"), "1") << name;
    // The meters on the host's list stay there as read-only meter values that
    // are never sent to the engine.
    for (const std::string name :
         {"LayerA_InsertFx1_Compressor_OutGainReduction", "LayerB_InsertFx2_TapeEcho_PeakMeter",
          "MasterFX_Delay_TapeEcho_PeakMeter", "LayerA_InsertFx2_Disto_TS808_ClippingLED", "ArpSeq_CurrentStep6",
          // What the engine makes of a distortion's type: its algorithm and its curve.
          "LayerB_InsertFx1_Disto_ModuleType", "LayerA_InsertFx2_Disto_MultiDist_DistType"})
    {
        EXPECT_TRUE(byName[name].mHost) << name;
        EXPECT_EQ(attribute(name, "ismetervalue"), "1") << name;
        EXPECT_EQ(attribute(name, "transmittedtoprocessor"), "0") << name;
        EXPECT_EQ(attribute(name, "ignoreonload"), "1") << name;
        EXPECT_EQ(attribute(name, "automatable"), "") << name;
    }
    // One stream parameter per auxiliary output of the engine (four), then one per output channel.
    std::map<std::string, std::string> streams;
    for (const auto& [name, param] : byName)
        if (param.mAttributes.count("stream") != 0)
        {
            EXPECT_TRUE(streams.emplace(param.mAttributes.at("stream"), name).second) << name;
        }
    EXPECT_EQ(streams, (std::map<std::string, std::string>{{"0", "Stream_Synth1DisplayL"},
                                                           {"1", "Stream_Synth1DisplayR"},
                                                           {"2", "Stream_Synth2DisplayL"},
                                                           {"3", "Stream_Synth2DisplayR"},
                                                           {"4", "Stream_MasterOutL"},
                                                           {"5", "Stream_MasterOutR"}}));
}

// The layer hands its tuning to its parts in every control pass: the parts'
// copies of it stay on the host's list (their ids kept) read-only, never
// sent to the engine nor applied from a state or preset, reading 0 st as the
// layer's transpose does until it moves.
TEST(OrvellaContents, ThePartsCopiesOfTheLayersTuningAreTheEnginesAndReadZeroSemitones)
{
    std::map<std::string, ContentsParam> byName;
    for (const ContentsParam& param : ContentsParams(kCommittedContents))
        byName[param.mName] = param;
    for (const std::string name :
         {"MultiSample1_LayerTuning", "MultiSample2_LayerTuning", "MultiSample1_Engine_SFZVoicePlayer_LayerTuning",
          "MultiSample2_Engine_SFZVoicePlayer_LayerTuning", "Synth1_LayerTuning", "Synth2_LayerTuning",
          "Synth1_Engine_LayerTuning", "Synth2_Engine_LayerTuning"})
    {
        ASSERT_EQ(byName.count(name), 1u) << name;
        const ContentsParam& param = byName[name];
        EXPECT_TRUE(param.mHost) << name;
        EXPECT_FALSE(param.mTransmitted) << name;
        const auto attribute = [&](const char* key) {
            const auto found = param.mAttributes.find(key);
            return found != param.mAttributes.end() ? found->second : std::string();
        };
        EXPECT_EQ(attribute("ignoreonload"), "1") << name;
        EXPECT_EQ(attribute("automatable"), "0") << name;
        EXPECT_EQ(attribute("defaultvalmapped"), "0") << name;
        EXPECT_EQ(attribute("unit"), "st") << name;
    }
    // The layers' own transposes are the musician's.
    for (const std::string name : {"LayerA_Tuning", "LayerB_Tuning"})
    {
        EXPECT_TRUE(byName[name].mTransmitted) << name;
        EXPECT_EQ(byName[name].mAttributes.count("automatable"), 0u) << name;
    }
}

TEST(OrvellaContents, EachDistortionTypeIsNamedForWhatTheEnginePlaysForIt)
{
    std::map<std::string, std::vector<std::string>> items;
    std::string text = testsupport::ReadFileBytes(kCommittedContents);
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
        for (auto* item = param->first_node("item"); item != nullptr; item = item->next_sibling("item"))
            if (const auto* itemText = item->first_attribute("text"))
                items[param->first_attribute("name")->value()].push_back(itemText->value());
    const std::vector<std::string>& types = items["LayerA_InsertFx1_Disto_Type"];
    const std::vector<std::string>& algorithms = items["LayerA_InsertFx1_Disto_ModuleType"];
    const std::vector<std::string>& curves = items["LayerA_InsertFx1_Disto_MultiDist_DistType"];
    ASSERT_EQ(types.size(), 16u);
    ASSERT_EQ(algorithms, (std::vector<std::string>{"Waveshaper", "Overdrive", "Wavefolder", "Multi"}));
    ASSERT_EQ(curves.size(), 13u);
    // The engine's type values: 0 the overdrive, 3 the waveshaper, 9 the wave
    // folder, every other value the next curve of the multi distortion.
    std::size_t curve = 0;
    for (std::size_t t = 0; t < types.size(); ++t)
    {
        SCOPED_TRACE(t);
        if (t == 0 || t == 3 || t == 9)
            EXPECT_EQ(types[t], algorithms[t == 0 ? 1 : t == 3 ? 0 : 2]);
        else
            EXPECT_EQ(types[t], curves[curve++]);
    }
    EXPECT_EQ(curve, curves.size());
}

TEST(OrvellaContents, TheContentsReaderLoadsTheCommittedFileWithPlayableDefaults)
{
    // The library path resolves inside the installed bundle; the process-wide
    // stores this load touches are put back for the other tests.
    const std::string previousResources = Resources::GetInstance()->GetResourcesFolder();
    const std::size_t processors = ProcessorDescriptors::GetInstance()->Size();
    Resources::GetInstance()->SetResourcesFolder(std::string(ORVELLA_BUNDLE) + "/Contents/Resources");
    const std::uint32_t instrument = 950;
    InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(instrument);
    ContentLoader loader(instrument, 1, {});
    const std::int32_t result = loader.Load(kCommittedContents, "Host");
    ProcessorDescriptors::GetInstance()->TruncateTo(processors);
    Resources::GetInstance()->SetResourcesFolder(previousResources);
    ASSERT_EQ(result, Quilvane::MultiThreadLoader::kLoaded);
    ParameterDescriptors& set = loader.GetParamDescriptors();

    struct Case
    {
        const char* mName;
        float mPosition; // the normalised default sent to the engine
        float mValue;    // the default in the displayed unit
        bool mInternal;
    };
    const Case cases[] = {
        // 0 dB on the layer's -70..12 dB law: where the engine itself starts.
        {"LayerA_Volume", 0.669951f, 0.0f, false},
        {"LayerB_Part2Volume", 0.8f, 80.0f, false},
        {"LayerA_Filter_Part1Pan", 0.5f, 0.0f, false},
        {"LayerB_Filter_Part2Pan", 0.5f, 0.0f, false},
        {"LayerB_Tuning", 0.5f, 0.0f, false},
        {"LayerA_Filter_Cutoff", 1.0f, 20000.0f, false},
        {"LayerA_Filter_EnvelopeAmount", 0.5f, 0.0f, false},
        {"Synth1_Engine_Coarse", 0.5f, 0.0f, false},
        {"Synth2_Engine_Fine", 0.5f, 0.0f, false},
        {"Synth1_Engine_KeyTrack", 1.0f, 100.0f, false},
        {"Synth2_VCAEnv_ADSR_Sustain", 1.0f, 100.0f, false},
        {"Synth1_Volume", -1.0f, -12.0f, false},
        {"MasterVolume", -1.0f, -8.0f, false},
        {"Synth_Master_Volume", 1.0f, 0.0f, false},
        {"Master Tune", 0.5f, 440.0f, false},
        {"VST3_PitchBend", 0.5f, 0.0f, false},
        {"VST3_CtrlModWheel", 0.0f, 0.0f, false},
        {"FX_Enable", 0.0f, 0.0f, false},
        {"Modulations_Dst1_Src1_Amount", 0.5f, 0.5f, true},
        // The sample parts' coarse tuning (-24..+24 semitones over 0..1),
        // which nothing else sets: centred, in tune.
        {"MultiSample1_CoarseInternal", 0.5f, 0.5f, true},
        {"MultiSample2_CoarseInternal", 0.5f, 0.5f, true},
        // Every synth engine's output at 0 dB on the engine's -70..0 dB law,
        // where the engine starts at -70 dB.
        {"Synth1_Engine_WTOsc_MainVolume", 1.0f, 0.0f, false},
        {"Synth1_Engine_SampleGranularOsc_MainVolume", 1.0f, 0.0f, false},
        {"Synth2_Engine_HarmonicOsc_Volume", 1.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const std::optional<std::uint32_t> id = set.FindParamId(c.mName);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(IsInternalParamId(*id), c.mInternal);
        const ParameterDescriptor& d = set.GetDescriptor(*id);
        EXPECT_EQ(d.mProcessorParamName, c.mName);
        EXPECT_TRUE(d.mTarget != ParameterDescriptor::kTargetNotTransmitted);
        ASSERT_TRUE(d.mDefaultValue.IsFloat());
        if (c.mPosition >= 0.0f)
        {
            EXPECT_NEAR(d.mDefaultValue.GetFloat(), c.mPosition, 1e-4f);
        }
        EXPECT_NEAR(d.mMapping.GetValue(d.mDefaultValue.GetFloat()), c.mValue, 1e-2f);
    }

    // The keyboard strip binds its keys to consecutive ids from the first
    // note parameter's: the 128 note parameters take them in note order.
    const std::optional<std::uint32_t> firstNote = set.FindParamId("KeyboardNote1");
    ASSERT_TRUE(firstNote.has_value());
    for (std::uint32_t note = 1; note < 128; ++note)
        EXPECT_EQ(set.FindParamId("KeyboardNote" + std::to_string(note + 1)), *firstNote + note) << note;

    // Discrete choices: 16 voices, a whole-tone bend.
    const ParameterDescriptor& polyphony = set.GetDescriptor(*set.FindParamId("Polyphony"));
    ASSERT_TRUE(polyphony.IsList());
    EXPECT_EQ(polyphony.GetItemCount(), 11u);
    EXPECT_EQ(polyphony.mItemList->mTexts.back(), "16");
    EXPECT_FLOAT_EQ(polyphony.mDefaultValue.GetFloat(), 1.0f);
    const ParameterDescriptor& bend = set.GetDescriptor(*set.FindParamId("PitchBendRange"));
    ASSERT_TRUE(bend.IsList());
    EXPECT_EQ(bend.GetItemCount(), 36u);
    EXPECT_EQ(bend.mItemList->mTexts.front(), "1 st");
    EXPECT_EQ(bend.mItemList->mTexts.back(), "36 st");
    EXPECT_NEAR(bend.mDefaultValue.GetFloat(), 1.0f / 35.0f, 1e-6f);

    // A synth part's engine type drives the engine's choice of engine, whose
    // fifth step is the sample engine without grains.
    for (const std::string part : {"Synth1", "Synth2"})
    {
        SCOPED_TRACE(part);
        const ParameterDescriptor& type = set.GetDescriptor(*set.FindParamId(part + "_Engine_ModuleType"));
        ASSERT_TRUE(type.IsList());
        EXPECT_EQ(type.mProcessorParamName, part + "_Engine_ModuleType_Internal");
        EXPECT_EQ(type.mItemList->mTexts,
                  (std::vector<std::string>{"Virtual Analog", "Wavetable", "Granular", "Harmonic", "Simpler"}));
        EXPECT_FLOAT_EQ(type.mDefaultValue.GetFloat(), 0.0f);
    }

    // A synth part's sample slot's root: the host's root key drives the
    // engine's key (128 steps), from which the engine derives the slot's root
    // frequency; key 60, the root the slot's frequency starts at (the
    // engine's key 0 would play a sample five octaves too high).
    for (const std::string part : {"Synth1", "Synth2"})
        for (int slot = 1; slot <= 6; ++slot)
        {
            const std::string root = part + "_Engine_SampleGranularOsc_Slot" + std::to_string(slot) + "_RootNote";
            SCOPED_TRACE(root);
            const std::optional<std::uint32_t> id = set.FindParamId(root);
            ASSERT_TRUE(id.has_value());
            EXPECT_FALSE(IsInternalParamId(*id));
            const ParameterDescriptor& d = set.GetDescriptor(*id);
            EXPECT_EQ(d.mProcessorParamName, root + "_Internal");
            ASSERT_TRUE(d.IsList());
            ASSERT_EQ(d.GetItemCount(), 128u);
            // Each key is named as the keyboards and the zone view name it.
            EXPECT_EQ(d.mItemList->mTexts[60], "C3");
            for (int key = 0; key < 128; ++key)
                EXPECT_EQ(d.mItemList->mTexts[static_cast<std::size_t>(key)], MidiNoteName(key)) << key;
            EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 60.0f / 127.0f);
            // Nothing else sets the key.
            EXPECT_FALSE(set.FindParamId(root + "_Internal").has_value());
        }

    // Display names a musician reads, units and ranges of the engine's own
    // conversions: a value shown at a position is the one the engine uses
    // there (the engine side of each is checked against the engine's records
    // by the engine's tests).
    struct Shown
    {
        const char* mName;
        const char* mDisplay;
        const char* mUnit;
        float mPosition;
        float mValue;
    };
    const Shown shown[] = {
        {"LayerA_Filter_SemMultiModeFilter_Cutoff", "Layer A Filter SEM Cutoff", "Hz", 0.0f, 20.0f},
        {"LayerB_Filter_MultiModeBiquad_Q", "Layer B Filter Multimode Q", "", 1.0f, 15.0f},
        {"LFO1_LFO_RateUnSynced", "LFO 1 Rate", "Hz", 1.0f, 200.0f},
        {"Vibrato_LFO_PhaseInit", "Vibrato LFO Start Phase", "deg", 0.5f, 180.0f},
        {"Synth2_VCAEnv_NaturalRelease", "Synth 2 Amp Env Natural Release", "s", 0.5f, 0.001f + 19.999f / 16.0f},
        {"LayerA_Filter_Env_TimeMultiplier", "Layer A Filter Env Time Multiplier", "x", 0.5f, 1.0f},
        {"Synth1_Engine_VA3Osc_Osc2Volume", "Synth 1 VA Osc 2 Volume", "dB", 1.0f, 0.0f},
        {"Synth1_Engine_SampleGranularOsc_GrainSizeAbsolute", "Synth 1 Sample Grain Size Absolute", "ms", 1.0f,
         1000.0f},
        {"Synth2_Engine_HarmonicOsc_ParSeGain", "Synth 2 Harmonic Partial Select Gain", "dB", 0.5f, 0.0f},
        {"Glider_Time", "Glider Time", "s", 1.0f, 10.0f},
    };
    for (const Shown& s : shown)
    {
        SCOPED_TRACE(s.mName);
        const std::optional<std::uint32_t> id = set.FindParamId(s.mName);
        ASSERT_TRUE(id.has_value());
        const ParameterDescriptor& d = set.GetDescriptor(*id);
        EXPECT_EQ(d.mDisplayName, s.mDisplay);
        EXPECT_EQ(d.mUnit, s.mUnit);
        EXPECT_NEAR(d.mMapping.GetValue(s.mPosition), s.mValue, 1e-3f * std::max(1.0f, std::fabs(s.mValue)));
    }
    // A stepped choice lists its steps: the LFO's waveforms.
    const ParameterDescriptor& waveform = set.GetDescriptor(*set.FindParamId("LFO2_LFO_Waveform"));
    ASSERT_TRUE(waveform.IsList());
    EXPECT_EQ(waveform.mItemList->mTexts,
              (std::vector<std::string>{"Sine", "Triangle", "Falling Saw", "Rising Saw", "Square", "Sample & Hold"}));

    // The files a user chooses: internal data parameters under their engine
    // names, kept in the state and in presets and applied when loaded, each
    // as large as the longest path the engine takes (256 bytes; a longer one
    // it refuses), empty to begin with.
    for (const std::string& name : FilePathNames())
    {
        SCOPED_TRACE(name);
        const std::optional<std::uint32_t> id = set.FindParamId(name);
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(IsInternalParamId(*id));
        const ParameterDescriptor& d = set.GetDescriptor(*id);
        EXPECT_EQ(d.mProcessorParamName, name);
        EXPECT_TRUE(d.mTarget != ParameterDescriptor::kTargetNotTransmitted);
        ASSERT_TRUE(d.IsData());
        EXPECT_EQ(d.mDefaultValue.GetSize(), 256u);
        EXPECT_EQ(std::count(d.mDefaultValue.GetData(), d.mDefaultValue.GetData() + 256, 0), 256);
        EXPECT_FALSE(d.IsVariableSize());
        EXPECT_TRUE(d.HasFlag(ParameterDescriptor::kSavedInState));
        EXPECT_TRUE(d.HasFlag(ParameterDescriptor::kSavedInPreset));
        EXPECT_FALSE(d.HasFlag(ParameterDescriptor::kIgnoreOnLoad));
    }

    // The host's all-sounds-off sets the engine's "Panic" (the plug-in pulses it 1 then 0).
    const ParameterDescriptor& allSoundsOff = set.GetDescriptor(*set.FindParamId("VST3_CtrlAllSoundsOff"));
    EXPECT_NE(allSoundsOff.mTarget, ParameterDescriptor::kTargetNotTransmitted);
    EXPECT_EQ(allSoundsOff.mProcessorParamName, "Panic");

    // The host's bypass switch: the one parameter with the bypass flag, an
    // off/on list starting off, handled by the plug-in and kept by neither
    // the state nor presets.
    std::size_t switches = 0;
    for (const ParameterDescriptor& d : set.mVstParamDescriptors)
        switches += (d.mVstFlags & 0x10000) != 0 ? 1 : 0;
    EXPECT_EQ(switches, 1u);
    const ParameterDescriptor& bypass = set.GetDescriptor(*set.FindParamId("Bypass"));
    EXPECT_EQ(bypass.mVstFlags, ParameterDescriptor::kVstIsBypass);
    EXPECT_TRUE(bypass.IsList());
    EXPECT_EQ(bypass.mDefaultValue.GetFloat(), 0.0f);
    EXPECT_EQ(bypass.mTarget, ParameterDescriptor::kTargetNotTransmitted);
    EXPECT_FALSE(bypass.HasFlag(ParameterDescriptor::kSavedInState));
    EXPECT_FALSE(bypass.HasFlag(ParameterDescriptor::kSavedInPreset));
}

namespace
{
/** One render of the installed bundle with no parameter change, shared by the
    checks of the initial sound: A4 held for the whole second. */
class OrvellaInitialSound : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;

    static void SetUpTestSuite()
    {
        if (!testsupport::HaveTool("sox"))
            return;
        const std::string folder = testsupport::FreshScratchFolder("initial-sound");
        const std::string home = folder + "/home";
        std::filesystem::create_directories(home);
        sWav = folder + "/a4.wav";
        sRendered = testsupport::RunCommand(
                        "HOME=" + ShellQuote(home) + " XDG_DATA_HOME=" + ShellQuote(home + "/data") + " " +
                        ShellQuote(ORVELLA_VST3HOST) + " render " + ShellQuote(ORVELLA_BUNDLE) +
                        " --rate 48000 --block 512 --seconds 1 --note 0:69:100:1 --out " + ShellQuote(sWav)) == 0;
        FILE* pipe = ::popen(("sox " + ShellQuote(sWav) + " -t f32 -c 2 - 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            return;
        float frame[2];
        while (std::fread(frame, sizeof frame, 1, pipe) == 1)
        {
            sLeft.push_back(frame[0]);
            sRight.push_back(frame[1]);
        }
        ::pclose(pipe);
    }

    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sox");
        ASSERT_TRUE(sRendered) << "the host could not render " << ORVELLA_BUNDLE;
        ASSERT_EQ(sLeft.size(), static_cast<std::size_t>(kRate));
    }

    /** The held part of the note: after the attack, before the end. */
    static std::pair<std::size_t, std::size_t> Held() { return {std::size_t(0.25 * kRate), std::size_t(0.95 * kRate)}; }

    static double RmsDb(const std::vector<float>& samples)
    {
        const auto [from, to] = Held();
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i)
            sum += double(samples[i]) * samples[i];
        return 10.0 * std::log10(sum / double(to - from) + 1e-30);
    }

    static inline std::string sWav;
    static inline bool sRendered = false;
    static inline std::vector<float> sLeft;
    static inline std::vector<float> sRight;
};
} // namespace

TEST_F(OrvellaInitialSound, IsAudibleAndBalancedWithoutClipping)
{
    const double left = RmsDb(sLeft);
    const double right = RmsDb(sRight);
    EXPECT_GT(left, -30.0);
    EXPECT_LT(left, -3.0);
    EXPECT_GT(right, -30.0);
    EXPECT_LT(right, -3.0);
    EXPECT_NEAR(left, right, 3.0) << "the initial pan is not centred";
    float peak = 0.0f;
    for (std::size_t i = 0; i < sLeft.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(sLeft[i]) && std::isfinite(sRight[i])) << i;
        peak = std::max({peak, std::fabs(sLeft[i]), std::fabs(sRight[i])});
    }
    EXPECT_LT(peak, 1.0f);
    // The real tool reads the same file.
    EXPECT_EQ(testsupport::RunCommand("test \"$(sox --i -r " + ShellQuote(sWav) + ")\" = 48000"), 0);
}

TEST_F(OrvellaInitialSound, PlaysTheHeldNoteInTune)
{
    // The strongest partial between 100 Hz and 1 kHz, by a 1 Hz Goertzel scan
    // of half a second of the left channel (the partial's bin is 2 Hz wide).
    const std::size_t from = std::size_t(0.3 * kRate);
    const std::size_t count = std::size_t(0.5 * kRate);
    double best = 0.0;
    double bestFrequency = 0.0;
    for (double f = 100.0; f <= 1000.0; f += 1.0)
    {
        const double w = 2.0 * std::acos(-1.0) * f / kRate;
        const double coefficient = 2.0 * std::cos(w);
        double s1 = 0.0;
        double s2 = 0.0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const double s = sLeft[from + i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > best)
        {
            best = power;
            bestFrequency = f;
        }
    }
    EXPECT_NEAR(bestFrequency, 440.0, 4.4);
}
