// The product's own controller descriptions in the shared folder: their controllers join the
// installed ones, are found on their ports and hand the browser their capabilities. The
// parameter descriptions of a process are read once, so these tests have a process of their
// own with the product's file in place from the start.

#include "ControllerModelSupport.h"
#include "Midi/RecordingPort.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ILifecycleHost.h"
#include "Resources.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace productcontrollerfilestest
{
using namespace Quilvane::WrapperLib;
using controllertest::WaitFor;

/** The product's own controller file in the shared folder's "controllers", named after the
    product, describing "Product Pad" (port "Product Pad MIDI") with `flags`; removed with
    the folders it made. */
class ProductControllerFile
{
public:
    explicit ProductControllerFile(const std::string& flags)
    {
        Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
        mProgramShared = resources.GetProgramDataFolder() + "/Quilvane/Shared";
        mSharedExisted = std::filesystem::exists(mProgramShared);
        std::filesystem::create_directories(mProgramShared);
        mFolder = resources.GetSharedFolder() + "/controllers";
        mFolderExisted = std::filesystem::exists(mFolder);
        std::filesystem::create_directories(mFolder);
        mPath = mFolder + "/" +
                Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(controllertest::kProduct, true) + ".xml";
        std::ofstream(mPath) << "<?xml version=\"1.0\"?>\n<rootnode>\n"
                                "  <controller name=\"Product Pad\">\n"
                                "    <device outputname=\"Product Pad MIDI\" inputname=\"Product Pad MIDI\"/>\n"
                                "    <action type=\"connect\" version=\"3\" init=\"1\" subcommandid=\"0x40\" "
                                "itemid=\"1\"/>\n"
                                "    <flags "
                             << flags << "/>\n  </controller>\n</rootnode>\n";
    }
    ~ProductControllerFile()
    {
        std::error_code error;
        std::filesystem::remove(mPath, error);
        if (!mFolderExisted)
            std::filesystem::remove(mFolder, error);
        if (!mSharedExisted)
            std::filesystem::remove_all(mProgramShared, error);
    }

private:
    std::string mProgramShared;
    std::string mFolder;
    std::string mPath;
    bool mSharedExisted = false;
    bool mFolderExisted = false;
};

class ProductControllerFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        controllertest::InstallProductContents("product-controller-files", "");
        const std::string folder = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/controllers";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(
            std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers/controllers.prefmidi.xml",
            folder + "/controllers.prefmidi.xml", std::filesystem::copy_options::overwrite_existing);
    }

    /** The product's controller on a loopback factory that shows the product file's device. */
    std::unique_ptr<controllertest::ModelController> Initialised()
    {
        controllertest::ControllerHooks hooks;
        hooks.mMidiOutputPortFactory = [this] {
            auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Product Pad MIDI"});
            mFactory = factory.get();
            return std::unique_ptr<IMidiOutputPortFactory>(std::move(factory));
        };
        return std::make_unique<controllertest::ModelController>("Product Host", std::move(hooks));
    }
    static void Set(controllertest::ModelController& controller, std::int32_t source, const char* name, float value)
    {
        const std::uint32_t id = controllertest::ReservedId(controller, name);
        CallOnMessageThread([&] { controller.Face().HostParams().SetParamDataNow(source, id, ParamValue(value)); });
    }
    static Quilvane::JuceQuilvaneLib::PresetBrowserController& Browser(controllertest::ModelController& controller)
    {
        return controller.Face().GetPresetManager()->RequireBrowserController();
    }

    LoopbackPortFactory* mFactory = nullptr;
};

TEST_F(ProductControllerFiles, TheProductsOwnControllerFileInTheSharedFolderAddsItsControllers)
{
    const ProductControllerFile product("display_values=\"1\"");
    std::unique_ptr<controllertest::ModelController> controller = Initialised();
    OutputMidiManager& output = *controller->HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    // Listed among the choices after the installed ones, described, found and chosen.
    const std::vector<std::string>& names = controller->Lifecycle().Facts().mControllerNames;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "Product Pad");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Talvex mk3"), 1);
    EXPECT_GE(controllertest::MidiControllerChoice(*controller, "Product Pad"), 0.0f);
    EXPECT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Product Pad" && output.HasPort(); }))
        << output.GetCurrentController();
    // Its init action went out on its port.
    bool sent = false;
    CallOnMessageThread([&] { sent = !mFactory->mSent.empty(); });
    EXPECT_TRUE(sent);
}

TEST_F(ProductControllerFiles, ChoosingAControllerGivesTheBrowserItsCapabilitiesAndTheFilterMode)
{
    const ProductControllerFile product("can_select_filtering_mode=\"1\" lock_in_category=\"1\" "
                                        "include_all_type_subtype=\"1\" singleinstance_link=\"1\"");
    std::unique_ptr<controllertest::ModelController> controller = Initialised();
    OutputMidiManager& output = *controller->HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    ASSERT_TRUE(WaitFor([&] { return output.GetCurrentController() == "Product Pad" && output.HasPort(); }));
    Quilvane::JuceQuilvaneLib::PresetBrowserController& browser = Browser(*controller);
    Quilvane::JuceQuilvaneLib::IPresetManager& presets = *controller->Face().GetPresetManager();
    struct Case
    {
        const char* mController;
        bool mShift;
        bool mFiltering;
        bool mIncludeAll;
        float mFilterMode;
    };
    // The generic controller cannot choose the filtering mode: the mode stays as it was.
    const Case cases[] = {{"Generic MIDI Controller", false, false, false, 0.5f},
                          {"Product Pad", false, true, true, 1.0f},
                          {"Generic MIDI Controller", true, false, false, 0.5f},
                          {"Product Pad", true, true, true, 0.0f}};
    for (const Case& c : cases)
    {
        CallOnMessageThread([&] {
            browser.Browsing().SetHardwareShift(c.mShift);
            presets.mFilterModeParameter = 0.5f;
        });
        Set(*controller, 2, "MIDI Controller", controllertest::MidiControllerChoice(*controller, c.mController));
        CallOnMessageThread([&] {
            const auto& capabilities = browser.Browsing().GetHardwareCapabilities();
            EXPECT_EQ(browser.View().GetControllerName(), c.mController);
            EXPECT_EQ(capabilities.mCanSelectFilteringMode, c.mFiltering) << c.mController;
            EXPECT_EQ(capabilities.mLockInCategory, c.mFiltering) << c.mController;
            EXPECT_EQ(capabilities.mSingleInstanceLink, c.mFiltering) << c.mController;
            EXPECT_FALSE(capabilities.mAddBackButtonInCategory);
            EXPECT_FALSE(capabilities.mIncludeAllTypeSubtypeOnlyOnController);
            EXPECT_EQ(browser.Filters().GetTypesFilter().mIncludeAllTypesAndSubtypes, c.mIncludeAll) << c.mController;
            EXPECT_EQ(presets.mFilterModeParameter, c.mFilterMode) << c.mController << " shift " << c.mShift;
        });
    }
}
} // namespace productcontrollerfilestest
