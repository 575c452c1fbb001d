#pragma once
// What the tests of the wrapper's preset manager share: a controller
// initialised with its preset manager and a scratch folder of the test's own,
// and a browser controller whose database records the file of each preset name.

#include "ControllerModelSupport.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include "Preset/PresetManager.h"
#include "Processing/MessageThreadCall.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/HostParameterContainer.h"

#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace presetmanagertest
{
namespace jql = Quilvane::JuceQuilvaneLib;

/** The database's answers: the file recorded for each preset name. */
class RecordedPresetFiles : public jql::PresetBrowserController
{
public:
    explicit RecordedPresetFiles(jql::IPresetManager* manager)
        : jql::PresetBrowserController("", manager, std::vector<std::string>{})
    {
    }
    std::string GetPresetPathByIdentity(const jql::PresetDataId& id, bool matchFactory) override
    {
        mMatchedFactory = matchFactory;
        const auto found = mFiles.find(id.name);
        return found != mFiles.end() ? found->second : std::string();
    }
    std::map<std::string, std::string> mFiles;
    bool mMatchedFactory = false;
};

/** An initialised controller, its preset manager and a fresh scratch folder named after
    the running test. */
class ManagerOnAController : public ::testing::Test
{
protected:
    explicit ManagerOnAController(std::string folderPrefix) : mFolderPrefix(std::move(folderPrefix)) {}

    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>();
        ASSERT_EQ(mController->Edit().initialize(nullptr), Steinberg::kResultOk);
        mManager = mController->Face().GetPresetManager();
        ASSERT_NE(mManager, nullptr);
        mFolder = testsupport::FreshScratchFolder(
            mFolderPrefix + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    /** A host parameter's value, read on the message thread, which owns the values. */
    float Value(Steinberg::Vst::ParamID id) const
    {
        float value = 0.0f;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            value = mController->Face().HostParams().GetHostParameters().getParameter(id)->GetValue().GetFloat();
        });
        return value;
    }

    /** The instrument's values as a preset, read on the message thread as the state's save does. */
    jql::PresetData CurrentPresetData() const
    {
        jql::PresetData record;
        Quilvane::WrapperLib::CallOnMessageThread([&] { record = mManager->GetCurrentPresetData(); });
        return record;
    }

    std::unique_ptr<controllertest::ModelController> mController;
    Quilvane::WrapperLib::PresetManager* mManager = nullptr;
    std::string mFolder;

private:
    std::string mFolderPrefix;
};
} // namespace presetmanagertest
