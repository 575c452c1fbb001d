// Local presets store audio-sample paths relative to the samples folder and
// never load one that leads out of it.

#include "ActionsTestSupport.h"
#include "LocalPresetFiles.h"

#include "Preset/ISamplesManager.h"
#include "ScratchFolder.h"
#include "actions/LocalPresetManager.h"

#include <gmock/gmock.h>

#include <fstream>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ISamplesManager;
using Quilvane::JuceQuilvaneLib::LocalPresetManager;

constexpr unsigned kPath = 77;

class SamplesFolder : public ISamplesManager
{
public:
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return "/samples/root/"; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return kAccepted; }
};

/** A builder whose parameter 77 is an audio-sample path. */
class SampleBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    class PathController : public FakeController
    {
    public:
        using FakeController::FakeController;
        bool IsAudioSamplePath() const override { return true; }
    };
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int flags, void* context) override
    {
        if (id == kPath && mParameters.count(kPath) != 0)
            return std::make_unique<PathController>(id, mParameters.at(kPath));
        return ParamBuilder::CreateParameterController(id, flags, context);
    }
};

class LocalPresetSamplePath : public ActionsFixture
{
protected:
    LocalPresetSamplePath() : mFolder(testsupport::FreshScratchFolder("local-preset-samples"))
    {
        mBuilder = std::make_unique<SampleBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
        mPath = &Builder().AddParameter("Path", kPath, {});
        mPath->mHoldsData = true;
        Shared().mSamplesManager = &mSamples;
        EXPECT_EQ(
            BuildActions(ParseActions(R"(<actions><localpresetmanager title="L" extension="kit" path=")" + mFolder +
                                      R"("><controlled-block><controlled param="Path"/></controlled-block>
                                               </localpresetmanager></actions>)")),
            "");
    }
    ~LocalPresetSamplePath() override { mBuilder.reset(); }
    LocalPresetManager& Manager() { return dynamic_cast<LocalPresetManager&>(*Action("L")); }
    void SetPath(const std::string& path) { mPath->mData.assign(path.begin(), path.end()); }
    std::string Path() const { return std::string(mPath->mData.begin(), mPath->mData.end()); }
    void WriteUserPreset(const std::string& name, const std::string& value)
    {
        WriteLocalUserPreset(Manager(), mFolder, name + ".kit", value);
    }
    std::size_t Index(const std::string& name) { return LocalUserPresetIndex(Manager(), name); }

    std::string mFolder;
    SamplesFolder mSamples;
    FakeParameter* mPath = nullptr;
};

TEST_F(LocalPresetSamplePath, PathsAreStoredRelativeToTheSamplesFolder)
{
    SetPath("/samples/root/kit/a.wav");
    ASSERT_TRUE(Manager().SavePreset("Kit", 0, true));
    std::ifstream in(mFolder + "/User/Kit.kit");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("value=\"kit/a.wav\""), std::string::npos) << text;
    // A path outside the samples folder is not stored.
    SetPath("/elsewhere/b.wav");
    ASSERT_TRUE(Manager().SavePreset("Outside", 0, true));
    std::ifstream outside(mFolder + "/User/Outside.kit");
    const std::string stored((std::istreambuf_iterator<char>(outside)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("value=\"\""), std::string::npos) << stored;
}

TEST_F(LocalPresetSamplePath, LoadedPathsStayInsideTheSamplesFolder)
{
    const struct
    {
        const char* stored;
        const char* loaded;
    } cases[] = {
        {"kit\\b.wav", "/samples/root/kit/b.wav"},
        {"../../etc/passwd", ""},
        {"kit/../../x.wav", ""},
        {"", ""},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string name = "Case" + std::to_string(n++);
        WriteUserPreset(name, c.stored);
        SetPath("unchanged");
        EXPECT_TRUE(Manager().LoadPreset(Index(name), 0)) << c.stored;
        EXPECT_EQ(Path(), c.loaded) << c.stored;
    }
}
} // namespace
