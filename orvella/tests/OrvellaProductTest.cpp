// The product's decisions on top of the base controller: its preset converter,
// the release-link action of the actions XML, its editor builder and toolbar,
// and the hooks that create them.

#include "controller/NaturalReleaseLinkConverter.h"
#include "controller/OrvellaController.h"
#include "controller/OrvellaUIBuilder.h"
#include "controller/OrvlPresetBrowserController.h"
#include "controller/VornakPresetConverter.h"

#include "../../basictools/tests/ScratchFolder.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/ResourceFiles.h"

#include "CException.h"
#include "Resources.h"
#include "stlutils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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
        id.mInstrumentIndex = instrument;
        id.mVersion = version;
        PresetConversionContext context(&InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(ConverterInstrument()),
                                        "", 0, mValues, mData, id);
        return VornakPresetConverter::Instance().Convert(context);
    }
};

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
        const std::string root = testsupport::FreshScratchFolder("orvella-product");
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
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
        WriteFile(resources + "/" + base + "_actions.xml",
                  "<rootnode><natural_release_link_converter release-link-ui=\"Release Link UI\" "
                  "release-link-audio=\"Release Link Audio\" release-mode=\"Release Mode\" "
                  "preset-loading=\"PresetLoading\"/></rootnode>");
        Resources::GetInstance()->SetResourcesFolder(resources);
    }
};

struct ControllerDeleter
{
    void operator()(BaseController* controller) const { controller->release(); }
};
using ControllerPtr = std::unique_ptr<Vornak::OrvellaController, ControllerDeleter>;

template <class Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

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
    preset.mData["MultiSample1_PresetFileObject"] = "Grand (Natural Release) Soft";
    preset.mData["MultiSample2_PresetFileObject"] = "Pad (Synthetic Release)";
    preset.mData["MultiSample2_Mic1_FileObject"] = "Pad no rel samples close";
    EXPECT_TRUE(preset.Convert(82, "1.4.9"));
    EXPECT_EQ(preset.mData["MultiSample1_PresetFileObject"], "Grand Soft");
    EXPECT_EQ(preset.mValues.at("MultiSample1_ReleaseMode"), 1.0f);
    EXPECT_EQ(preset.mData["MultiSample2_PresetFileObject"], "Pad");
    EXPECT_EQ(preset.mValues.at("MultiSample2_ReleaseMode"), 0.0f);
    EXPECT_EQ(preset.mData["MultiSample2_Mic1_FileObject"], "Pad close");
    // Step 1 ran too: the split vibrato parameters copy the old one.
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
        {82, "1.4.9", true, true},
        {82, "1.4.9.9999", true, true}, // a fourth number does not count
        {82, "1.5.0", false, true},
        {82, "1.5.0.1", false, true},
        {101, "1.89.9", false, true},
        {101, "1.90.0", false, false},
        {101, "2.0.2.6369", false, false},
        {50, "1.0.0", false, false},
    };
    for (const Case& c : cases)
    {
        Preset preset;
        preset.mData["MultiSample1_PresetFileObject"] = "Grand (Natural Release)";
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
    preset.mValues["Synth1_Engine_ModuleType"] = 0.0f;  // Wavetable
    preset.mValues["Synth2_Engine_ModuleType"] = 0.3f;  // trunc(4 x 0.3) = 1: Granular
    for (const char* part : {"Synth1_", "Synth2_"})
    {
        preset.mData[std::string(part) + "Engine_WavetableObject"] = "table.wav";
        for (int k = 1; k <= 6; ++k)
            preset.mData[std::string(part) + "Engine_SampleFilePath" + std::to_string(k)] = "sample.wav";
    }
    EXPECT_TRUE(preset.Convert(101, "2.0.2"));
    EXPECT_EQ(preset.mData["Synth1_Engine_WavetableObject"], "table.wav");
    EXPECT_EQ(preset.mData["Synth1_Engine_SampleFilePath1"], "");
    EXPECT_EQ(preset.mData["Synth1_Engine_SampleFilePath6"], "");
    EXPECT_EQ(preset.mData["Synth2_Engine_WavetableObject"], "");
    EXPECT_EQ(preset.mData["Synth2_Engine_SampleFilePath3"], "sample.wav");
    // Already clean: nothing changes the second time.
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
    ASSERT_EQ(controller->GetSlotActions().size(), 1u);
    auto* link = dynamic_cast<Vornak::NaturalReleaseLinkConverter*>(controller->GetSlotActions()[0].get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetUiLinkId(), 2u);
    EXPECT_EQ(link->GetAudioLinkId(), 3u);
    EXPECT_EQ(link->GetModeId(), 4u);
    EXPECT_TRUE(IsInternalParamId(link->GetLoadingId()));
    EXPECT_EQ(link->mRegistrations.size(), 3u);
    EXPECT_EQ(link->mRegistrations.count(3), 0u); // the audio link is only written

    BaseParameter* audio = controller->GetHostParameters().getParameter(3);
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
    const SlotData context = controller->GetSlotContext(0);
    JuceQuilvaneLib::DeclarativeUI::SShared shared;
    shared.mConstants["UI_LINK"] = "Release Link UI";
    const ParamNameToId nameToId = controller->GetFunParamNameToId(0);

    WithNode("<other_action/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_EQ(controller->CreateProductAction(controller.get(), context, node, shared, nameToId), nullptr);
    });
    WithNode("<natural_release_link_converter release-link-ui=\"Release Link UI\" release-link-audio=\"Release Link "
             "Audio\" release-mode=\"Release Mode\"/>",
             [&](const rapidxml::xml_node<>& node) {
                 try
                 {
                     controller->CreateProductAction(controller.get(), context, node, shared, nameToId);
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
                     controller->CreateProductAction(controller.get(), context, node, shared, nameToId);
                     FAIL() << "an unknown parameter name has no id";
                 }
                 catch (const std::out_of_range& error)
                 {
                     EXPECT_EQ(std::string(error.what()), "ParamInterface 4294967295 not found");
                 }
             });
    // The failed build left no listener behind on the parameters it had reached.
    EXPECT_FALSE(controller->GetListenerRegistry().GetListenerCount(2) > 1);
    WithNode("<natural_release_link_converter release-link-ui=\"UI_LINK\" release-link-audio=\"Release Link Audio\" "
             "release-mode=\"Release Mode\" preset-loading=\"PresetLoading\"/>",
             [&](const rapidxml::xml_node<>& node) {
                 std::unique_ptr<IParamAction> action =
                     controller->CreateProductAction(controller.get(), context, node, shared, nameToId);
                 ASSERT_NE(action, nullptr);
                 EXPECT_EQ(action->mRegistrations.count(2), 1u); // the constant was resolved
             });
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}

TEST_F(OrvellaProduct, EditorBuilderAndToolbar)
{
    ControllerPtr controller(new Vornak::OrvellaController());
    ControllerPtr other(new Vornak::OrvellaController());
    // Every instance shares the one process-wide converter.
    EXPECT_EQ(&controller->GetPresetConverter(), &other->GetPresetConverter());
    EXPECT_EQ(&controller->GetPresetConverter(), &VornakPresetConverter::Instance());

    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
    auto* browser = controller->GetPresetManager()->GetBrowserController();
    EXPECT_NE(dynamic_cast<JuceQuilvaneLib::OrvlPresetBrowserController*>(browser), nullptr);
    EXPECT_FALSE(browser->WasPopulated() && Resources::GetInstance()->IsWrapperLibTestModule());

    controller->CreateUIBuilder(0);
    auto* builder = dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(controller->GetSlotRecord(0).mInstrumentUI.get());
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetSlot(), 0);
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        std::unique_ptr<JuceQuilvaneLib::Component> made = builder->BuildWidget(node, "top");
        auto* toolbar = dynamic_cast<JuceQuilvaneLib::Vornak::OrvlToolbar*>(made.get());
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->mBuilder, builder);
    });
    WithNode("<Browser_Toolbar_Preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_EQ(builder->BuildWidget(node, "top"), nullptr); // the hash is case-sensitive
    });
    WithNode("<vornak-bg title=\"Bg\"/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_NE(dynamic_cast<JuceQuilvaneLib::Vornak::VornakBg*>(builder->BuildWidget(node, "top").get()), nullptr);
    });
    WithNode("<anything/>", [&](const rapidxml::xml_node<>& node) {
        EXPECT_THROW(builder->BuildWidget(node, "top"), CException); // "title" is required on every node
    });

    // A second slot's view replaces the first slot's builder; its toolbar is the generic one.
    controller->CreateUIBuilder(1);
    auto* second = dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(controller->GetSlotRecord(0).mInstrumentUI.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSlot(), 1);
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        std::unique_ptr<JuceQuilvaneLib::Component> made = second->BuildWidget(node, "top");
        EXPECT_EQ(dynamic_cast<JuceQuilvaneLib::Vornak::OrvlToolbar*>(made.get()), nullptr);
        auto* generic = dynamic_cast<JuceQuilvaneLib::BrowserToolbarPreset*>(made.get());
        ASSERT_NE(generic, nullptr);
        EXPECT_EQ(generic->mSlot, 1);
    });

    // The toolbar needs the product's browser controller.
    controller->GetPresetManager()->SetBrowserController(
        std::make_unique<JuceQuilvaneLib::PresetBrowserController>("", controller->GetPresetManager(),
                                                                   std::vector<std::string>{}));
    controller->CreateUIBuilder(0);
    auto* third = dynamic_cast<JuceQuilvaneLib::Vornak::OrvellaUIBuilder*>(controller->GetSlotRecord(0).mInstrumentUI.get());
    WithNode("<browser_toolbar_preset title=\"Presets\"/>", [&](const rapidxml::xml_node<>& node) {
        try
        {
            third->BuildWidget(node, "top");
            FAIL() << "a generic browser controller is refused";
        }
        catch (const CException& error)
        {
            EXPECT_NE(std::string(error.what()).find("Invalid OrvlPresetBrowserController"), std::string::npos);
        }
    });
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
}
