// The editor's parameter handles tell from the parameter descriptions whether
// presets store a parameter and whether it holds an audio sample's path. A
// local preset of the controller's own parameters then leaves out what is not
// stored, keeps sample paths relative to the samples folder, and never loads a
// stored path that leads out of it.

#include "LocalPresetModelFixture.h"

#include "Preset/ISamplesManager.h"
#include "Processing/MessageThreadCall.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "actions/LocalPresetManager.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using lib::LocalPresetManager;

namespace
{
/** The samples folder the editor's samples manager reports. */
class SamplesFolder : public lib::ISamplesManager
{
public:
    explicit SamplesFolder(std::string folder) : mFolder(std::move(folder)) {}
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return kAccepted; }

private:
    std::string mFolder;
};

class StoredParamsOnTheModel : public localpresetmodel::Fixture
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "stored-params-model",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Meter\" ismetervalue=\"1\"/>\n"
            "<param name=\"MeterInPreset\" ismetervalue=\"1\" savedinpreset=\"1\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Quiet\" notsetmodified=\"1\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"QuietInState\" notsetmodified=\"1\" savedinstate=\"1\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Pref\" savedinpreffile=\"1\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"PrefModifying\" savedinpreffile=\"1\" notsetmodified=\"0\" "
            "transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"NotSaved\" savedinstate=\"0\" savedinpreset=\"0\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Shape\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Sample\" is_audio_sample_path=\"1\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"QuietSample\" is_audio_sample_path=\"1\" notsetmodified=\"1\" "
            "transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override { StartController("Stored Params Host"); }

    /** A local preset manager over Gain, Meter, Quiet, Sample and QuietSample, with
        the samples folder of a samples manager, and empty preset folders. */
    void BuildManager()
    {
        mSamplesFolder = testsupport::FreshScratchFolder("stored-params-samples") + "/samples/";
        std::filesystem::create_directories(mSamplesFolder + "kit");
        mSamples = std::make_unique<SamplesFolder>(mSamplesFolder);
        CallOnMessageThread([&] { mBuilder->GetShared().mSamplesManager = mSamples.get(); });
        Fixture::BuildManager(R"(<actions><localpresetmanager title="Kits" extension="kit" path="StoredParamsTest">
                                   <controlled-block><controlled param="Gain"/><controlled param="Meter"/>
                                     <controlled param="Quiet"/><controlled param="Sample"/>
                                     <controlled param="QuietSample"/></controlled-block>
                                 </localpresetmanager></actions>)",
                              "Kits");
    }

    void SetPath(const std::string& name, const std::string& path)
    {
        CallOnMessageThread([&] { Controller(name)->SetData(path, true); });
    }
    /** A data parameter's bytes up to the first zero byte. */
    std::string Path(const std::string& name)
    {
        std::string data;
        CallOnMessageThread([&] { data = Controller(name)->GetDataAsString(); });
        return data.substr(0, data.find('\0'));
    }
    /** The id/value entries of a saved preset file. */
    static std::vector<std::pair<std::string, std::string>> Entries(const std::string& path)
    {
        Quilvane::ParsedXmlDocument document{testsupport::ReadFileBytes(path), false, path};
        std::vector<std::pair<std::string, std::string>> entries;
        const rapidxml::xml_node<>* root = document.FirstNode();
        if (root == nullptr)
            return entries;
        for (const auto* param = root->first_node("param"); param != nullptr; param = param->next_sibling("param"))
            entries.emplace_back(param->first_attribute("id")->value(), param->first_attribute("value")->value());
        return entries;
    }

    std::unique_ptr<SamplesFolder> mSamples;
    std::string mSamplesFolder;
};
} // namespace

TEST_F(StoredParamsOnTheModel, HandlesAnswerFromTheParameterDescriptions)
{
    const struct
    {
        const char* mName;
        bool mStored;
        bool mSamplePath;
    } cases[] = {
        {"Gain", true, false},
        {"Meter", false, false},
        {"MeterInPreset", true, false},
        {"Quiet", false, false},
        {"QuietInState", true, false},
        {"Pref", false, false},
        // A preference-file value leaves the preset unmodified whatever "notsetmodified" says.
        {"PrefModifying", false, false},
        // Saved nowhere, yet its changes mark the preset modified: still stored.
        {"NotSaved", true, false},
        {"Shape", true, false},
        {"Sample", true, true},
        {"QuietSample", false, true},
    };
    for (const auto& c : cases)
        CallOnMessageThread([&] {
            std::unique_ptr<ui::IParameterController> controller = Controller(c.mName);
            ASSERT_NE(controller, nullptr) << c.mName;
            EXPECT_EQ(controller->IsStored(), c.mStored) << c.mName;
            EXPECT_EQ(controller->IsAudioSamplePath(), c.mSamplePath) << c.mName;
        });
    // A sample path is a data parameter of the path's size.
    CallOnMessageThread([&] {
        EXPECT_TRUE(Controller("Sample")->IsData());
        EXPECT_EQ(Controller("Sample")->GetDataSize(), 260);
    });
}

TEST_F(StoredParamsOnTheModel, ALocalPresetSavesStoredParametersAndSamplePathsRelativeToTheSamplesFolder)
{
    BuildManager();
    CallOnMessageThread([&] { Controller("Gain")->SetNormalizedValue(0.5f); });
    SetPath("Sample", mSamplesFolder + "kit/a.wav");
    SetPath("QuietSample", mSamplesFolder + "kit/b.wav");
    bool saved = false;
    CallOnMessageThread([&] { saved = mManager->SavePreset("Kit", 0, true); });
    ASSERT_TRUE(saved) << LocalPresetManager::ErrorMessages[mManager->GetLastError()];
    // The meter and the quiet value are left out; both sample paths are kept, as
    // plain texts relative to the samples folder.
    EXPECT_EQ(Entries(mRoot + "/User/Kit.kit"), (std::vector<std::pair<std::string, std::string>>{
                                                    {"0", "0.500000"}, {"1", "kit/a.wav"}, {"2", "kit/b.wav"}}));

    // A path outside the samples folder is not stored.
    SetPath("Sample", "/elsewhere/c.wav");
    CallOnMessageThread([&] { ASSERT_TRUE(mManager->SavePreset("Outside", 0, true)); });
    const auto entries = Entries(mRoot + "/User/Outside.kit");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"1", ""}));
}

TEST_F(StoredParamsOnTheModel, ALoadedSamplePathIsJoinedToTheSamplesFolderOrRefusedWhenItLeavesIt)
{
    BuildManager();
    const struct
    {
        const char* mStored;
        std::string mLoaded;
    } cases[] = {
        {"kit/b.wav", mSamplesFolder + "kit/b.wav"},
        {"kit\\c.wav", mSamplesFolder + "kit/c.wav"},
        {"../../etc/passwd", ""},
        {"kit/../../x.wav", ""},
        {"/etc/passwd", mSamplesFolder + "/etc/passwd"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string name = "Case" + std::to_string(n++);
        testsupport::WriteFileBytes(mRoot + "/User/" + name + ".kit",
                                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><protection "
                                    "flag=\"User\"/><size nb-params=\"3\"/><param id=\"0\" value=\"0.300000\"/>"
                                    "<param id=\"1\" value=\"" +
                                        std::string(c.mStored) +
                                        "\"/><param id=\"2\" value=\"kit/q.wav\"/></rootnode>\n");
        SetPath("Sample", "unchanged");
        bool loaded = false;
        CallOnMessageThread([&] {
            mManager->RefreshPresetList();
            loaded = mManager->LoadPreset(IndexOf(name), 0);
        });
        EXPECT_TRUE(loaded) << c.mStored;
        EXPECT_EQ(Path("Sample"), c.mLoaded) << c.mStored;
        EXPECT_EQ(Path("QuietSample"), mSamplesFolder + "kit/q.wav") << c.mStored;
    }
}
