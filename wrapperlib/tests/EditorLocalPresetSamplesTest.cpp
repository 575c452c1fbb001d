// The editor's local presets over the plug-in's own builder: the builder's
// shared services hold the preset manager's samples manager, so a local
// preset stores an audio-sample path relative to the user's samples folder,
// loads it back there, and keeps no path that leads out of it.

#include "ControllerModelSupport.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetManager.h"
#include "Preset/SamplesManager.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarUIBuilder.h"
#include "actions/LocalPresetManager.h"

#include "Utils/SShared.h"
#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace Quilvane::WrapperLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using Quilvane::JuceQuilvaneLib::LocalPresetManager;

namespace
{
class EditorLocalPresetSamples : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "editor-local-preset-samples",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n",
            "<param name=\"Sample\" is_audio_sample_path=\"1\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mFolder = testsupport::FreshScratchFolder("editor-local-preset-samples-kits");
        mController = std::make_unique<controllertest::ModelController>("Local Preset Samples Host");
        CallOnMessageThread([&] { mBuilder = mController->CreateUIBuilder(); });
        ASSERT_NE(mBuilder, nullptr);
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mPath.reset();
            mController->ReleaseUIBuilder();
        });
        mController.reset();
    }

    /** Builds the local preset manager over the sample path parameter. */
    LocalPresetManager* Build()
    {
        mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(
            R"(<actions><localpresetmanager title="Kits" extension="kit" path=")" + mFolder +
                R"("><controlled-block><controlled param="Sample"/></controlled-block></localpresetmanager></actions>)",
            false, "inline");
        bool built = false;
        CallOnMessageThread([&] { built = mBuilder->BuildActionsNode(mDocument->FirstNode()); });
        EXPECT_TRUE(built);
        const auto found = mBuilder->GetShared().mActions.find("Kits");
        return found == mBuilder->GetShared().mActions.end() ? nullptr
                                                             : dynamic_cast<LocalPresetManager*>(found->second);
    }
    ui::IParameterController& Path()
    {
        if (mPath == nullptr)
        {
            const auto [index, found] =
                InstrumentParamDescArray::GetInstance()->FindParamIdByName(IControllerFace::kProductIndex, "Sample");
            EXPECT_TRUE(found);
            CallOnMessageThread([&, index = index] {
                mPath = mBuilder->CreateParameterController(ParamIdInSlot(index, 0), 0, nullptr);
            });
        }
        return *mPath;
    }
    void SetPath(const std::string& path)
    {
        CallOnMessageThread([&] { Path().SetData(path, true); });
    }
    std::string StoredPath()
    {
        std::string path;
        CallOnMessageThread([&] { path = Path().GetDataAsString(); });
        return path.substr(0, path.find('\0'));
    }
    std::string File(const std::string& name) const
    {
        std::ifstream in(mFolder + "/User/" + name + ".kit");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string mFolder;
    std::unique_ptr<controllertest::ModelController> mController;
    DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    std::unique_ptr<ui::IParameterController> mPath;
};
} // namespace

TEST_F(EditorLocalPresetSamples, TheBuildersSharedServicesHoldThePresetManagersSamplesManager)
{
    auto* samples = static_cast<Quilvane::JuceQuilvaneLib::ISamplesManager*>(mBuilder->GetShared().mSamplesManager);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples, mController->Face().GetPresetManager()->mSamplesManager);
    EXPECT_EQ(samples->GetSamplesFolder(), SamplesManager::UserSamplesFolder());
    // The sample memories read relative paths where this manager finds them.
    ASSERT_TRUE(mBuilder->GetShared().mSampleFileToRead);
    EXPECT_EQ(mBuilder->GetShared().mSampleFileToRead("Keys/Piano.wav"), samples->FileToRead("Keys/Piano.wav"));
    EXPECT_NE(samples->FileToRead("Keys/Piano.wav"), "Keys/Piano.wav");
}

TEST_F(EditorLocalPresetSamples, ALocalPresetKeepsSamplePathsInsideTheSamplesFolderOnly)
{
    LocalPresetManager* kits = Build();
    ASSERT_NE(kits, nullptr);
    const std::string folder = SamplesManager::UserSamplesFolder();
    ASSERT_FALSE(folder.empty());
    const struct
    {
        const char* name;
        std::string path;
        const char* stored;
    } cases[] = {
        {"Inside", folder + "kits/snare.wav", "kits/snare.wav"},
        {"Outside", "/elsewhere/snare.wav", ""},
        {"Climbing", folder + "../outside.wav", ""},
    };
    for (const auto& c : cases)
    {
        SetPath(c.path);
        bool saved = false;
        CallOnMessageThread([&] { saved = kits->SavePreset(c.name, 0, true); });
        ASSERT_TRUE(saved) << c.name;
        EXPECT_NE(File(c.name).find(std::string("value=\"") + c.stored + "\""), std::string::npos)
            << c.name << ": " << File(c.name);
    }
    // Loaded back, the stored relative path lies in the samples folder again.
    SetPath("unchanged");
    bool loaded = false;
    CallOnMessageThread([&] {
        kits->RefreshPresetList();
        const auto& user = kits->GetUserPresets();
        const auto at = std::find(user.begin(), user.end(), "Inside");
        ASSERT_NE(at, user.end());
        loaded = kits->LoadPreset(kits->GetFactoryPresets().size() + static_cast<std::size_t>(at - user.begin()), 0);
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(StoredPath(), folder + "kits/snare.wav");
}
