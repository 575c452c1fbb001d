// The wrapper's preset manager loading singles into the voices of the current
// part on a real controller: the parameters after a load, its undo step and
// transaction, a value the single lacks, the refusals that write nothing, the
// copy of one voice onto another, and the multi loader of the GUI XML loading
// through it.

#include "PresetManagerTestSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/PresetLoaderComponent.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/gui/PresetMultiLoaderComponent.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/HostParameterContainer.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "VST3/ControllerStateStore.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;
namespace jql = Quilvane::JuceQuilvaneLib;
namespace stdfs = std::filesystem;

namespace
{
constexpr Vst::ParamID kVoiceCutoff = 2;
constexpr Vst::ParamID kVoiceLevel = 3;

using controllertest::WaitFor;

class PresetVoiceLoads : public presetmanagertest::ManagerOnAController
{
public:
    PresetVoiceLoads() : ManagerOnAController("voice-loads") {}

    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "preset-voice-loads",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        ManagerOnAController::SetUp();
        if (HasFatalFailure())
            return;
        auto browser = std::make_unique<presetmanagertest::RecordedPresetFiles>(mManager);
        mSingles = browser.get();
        mManager->SetBrowserController(std::move(browser));
        // The edited multi preset: its first voice holds the single "Plain".
        mManager->mCurrentPreset = PresetDataId("User", "My Multi", "Keys", "Mira Solberg", 1);
        mManager->mCurrentPreset.instrumentIndex = 101;
        PresetDataId plain("Factory", "Plain", "Keys", "Mira Solberg", 0);
        plain.instrumentIndex = 101;
        mManager->mCurrentParts = {plain};
    }

    /** Writes a single and records it in the database. */
    void AddSingle(const std::string& name, const std::map<std::string, float>& values)
    {
        PresetData preset;
        preset.id = PresetDataId("Factory", name, "Keys", "Mira Solberg", 0);
        preset.id.instrumentIndex = 101;
        preset.values = values;
        const std::string path = mFolder + "/Factory/" + name;
        stdfs::create_directories(stdfs::path(path).parent_path());
        ASSERT_TRUE(jql::WritePresetFile(path, preset));
        mSingles->mFiles[name] = path;
    }

    static PresetDataId Single(const std::string& name)
    {
        PresetDataId id("Factory", name, "Keys", "Mira Solberg", 0);
        id.instrumentIndex = 101;
        return id;
    }

    bool LoadOnMessageThread(const PresetDataId& single, std::int32_t part, std::int32_t voice)
    {
        bool loaded = false;
        CallOnMessageThread([&] { loaded = mManager->LoadSingleIntoSlot(single, part, voice); });
        return loaded;
    }

    UndoSystem& History() const { return *mController->Face().GetUndoSystem(); }

    void UndoOnMessageThread()
    {
        CallOnMessageThread([&] { ASSERT_TRUE(History().Undo()); });
        EXPECT_TRUE(WaitFor([&] { return !History().IsBusy(); }));
    }

    presetmanagertest::RecordedPresetFiles* mSingles = nullptr;
};
} // namespace

TEST_F(PresetVoiceLoads, ASingleBecomesTheVoicesParametersAsOneNamedUndoStep)
{
    AddSingle("Bright", {{"Cutoff", 0.875f}, {"Level", 0.625f}});
    const float cutoffBefore = Value(kVoiceCutoff);
    const float levelBefore = Value(kVoiceLevel);

    ASSERT_TRUE(LoadOnMessageThread(Single("Bright"), 0, 0));
    EXPECT_EQ(Value(kVoiceCutoff), 0.875f);
    EXPECT_EQ(Value(kVoiceLevel), 0.625f);
    // The multi stays the current preset: the caller records the voice's single.
    EXPECT_EQ(mManager->mCurrentPreset.name, "My Multi");
    ASSERT_EQ(mManager->mCurrentParts.size(), 1u);
    EXPECT_EQ(mManager->mCurrentParts[0].name, "Plain");
    EXPECT_FALSE(mManager->mLoadingPart.load()); // the engine's loading mark is back off

    ASSERT_EQ(History().GetTransactionCount(), 1u);
    EXPECT_EQ(History().GetTransactionName(1), "Single 1 Load : Bright");
    UndoOnMessageThread();
    EXPECT_EQ(Value(kVoiceCutoff), cutoffBefore);
    EXPECT_EQ(Value(kVoiceLevel), levelBefore);
    EXPECT_EQ(mManager->mCurrentPreset.name, "My Multi");
    ASSERT_EQ(mManager->mCurrentParts.size(), 1u);
    EXPECT_EQ(mManager->mCurrentParts[0].name, "Plain");

    CallOnMessageThread([&] { ASSERT_TRUE(History().Redo()); });
    EXPECT_TRUE(WaitFor([&] { return !History().IsBusy(); }));
    EXPECT_EQ(Value(kVoiceCutoff), 0.875f);
}

TEST_F(PresetVoiceLoads, AValueTheSingleLacksGoesBackToItsDefault)
{
    PresetData edited;
    edited.values = {{"Level", 0.75f}};
    ASSERT_EQ(mController->StateStore().ApplyPresetRecord(edited), 0);
    ASSERT_EQ(Value(kVoiceLevel), 0.75f);
    AddSingle("Cutoff Only", {{"Cutoff", 0.125f}});

    ASSERT_TRUE(LoadOnMessageThread(Single("Cutoff Only"), -1, 0));
    EXPECT_EQ(Value(kVoiceCutoff), 0.125f);
    EXPECT_EQ(Value(kVoiceLevel), 0.25f);
}

TEST_F(PresetVoiceLoads, AnOpenTransactionTakesTheLoadInsteadOfItsOwn)
{
    AddSingle("Bright", {{"Cutoff", 0.875f}, {"Level", 0.625f}});
    CallOnMessageThread([&] {
        History().BeginTransaction("Group 1 Load : Bright", true);
        EXPECT_TRUE(mManager->LoadSingleIntoSlot(Single("Bright"), 0, 0));
        EXPECT_TRUE(History().IsTransactionOpen()); // left to its owner
        History().EndTransaction(false);
    });
    ASSERT_EQ(History().GetTransactionCount(), 1u);
    EXPECT_EQ(History().GetTransactionName(1), "Group 1 Load : Bright");
    UndoOnMessageThread();
    EXPECT_EQ(Value(kVoiceCutoff), 0.5f);
}

TEST_F(PresetVoiceLoads, ALoadThatCannotBeDoneWritesNothing)
{
    AddSingle("Bright", {{"Cutoff", 0.875f}, {"Level", 0.625f}});
    mSingles->mFiles["Broken"] = mFolder + "/Factory/Broken";
    testsupport::WriteFileBytes(mSingles->mFiles["Broken"], "22 serialization::archive 10 broken");
    mSingles->mFiles["Gone"] = mFolder + "/Factory/Gone";
    const struct
    {
        const char* single;
        std::int32_t voice;
        const char* logged;
    } cases[] = {
        {"Unrecorded", 0, "Cannot read the preset to load into voice 0"},
        {"Broken", 0, "Cannot read the preset to load into voice 0"},
        {"Gone", 0, "Cannot read the preset to load into voice 0"},
        // The product's parameters carry no voice prefix: they are all voice 0.
        {"Bright", 1, "No parameter of voice 1 in part 0"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.single);
        testsupport::LogLinesCapture log({"preset"});
        EXPECT_FALSE(LoadOnMessageThread(Single(each.single), 0, each.voice));
        EXPECT_FALSE(log.LinesWith(each.logged).empty());
        EXPECT_EQ(Value(kVoiceCutoff), 0.5f);
        EXPECT_EQ(Value(kVoiceLevel), 0.25f);
        EXPECT_EQ(History().GetTransactionCount(), 0u);
        EXPECT_FALSE(mManager->mLoadingPart.load());
    }
}

TEST_F(PresetVoiceLoads, AVoiceIsReadAndCopiedThroughTheWrapper)
{
    PresetData edited;
    edited.values = {{"Cutoff", 0.375f}, {"Level", 0.125f}};
    ASSERT_EQ(mController->StateStore().ApplyPresetRecord(edited), 0);
    jql::IPresetParamWrapper& wrapper = mManager->GetPresetParamWrapper();

    const PresetData voice = mManager->ReadPartPresetData(wrapper, 0, 0);
    EXPECT_TRUE(voice.id.name.empty());
    EXPECT_EQ(voice.values.at("Cutoff"), 0.375f);
    EXPECT_EQ(voice.values.at("Level"), 0.125f);
    EXPECT_TRUE(mManager->ReadPartPresetData(wrapper, 1, 0).values.empty());
    EXPECT_TRUE(mManager->ReadPartPresetData(wrapper, 0, 2).values.empty());

    testsupport::LogLinesCapture log({"preset"});
    bool copied = false;
    CallOnMessageThread([&] { copied = mManager->LoadPresetIntoSlot(wrapper, 0, 0, 0); });
    EXPECT_TRUE(copied);
    EXPECT_FALSE(log.LinesWith("Do not convert when src and dest are identical").empty());
    EXPECT_EQ(Value(kVoiceCutoff), 0.375f);
    EXPECT_EQ(Value(kVoiceLevel), 0.125f);
}

namespace
{
class NoMidi : public jql::DeclarativeUI::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};
} // namespace

TEST_F(PresetVoiceLoads, TheMultiLoaderLoadsItsVoiceThroughTheManagerAndUndoPutsBothBack)
{
    AddSingle("Bright", {{"Cutoff", 0.875f}, {"Level", 0.625f}});
    NoMidi midi;
    std::unique_ptr<jql::DeclarativeUI::SmartComponent> root;
    std::unique_ptr<jql::DeclarativeUI::UIBuilder> builder;
    jql::PresetMultiLoaderComponent* multi = nullptr;
    CallOnMessageThread([&] {
        root = std::make_unique<jql::DeclarativeUI::SmartComponent>("root");
        root->setSize(600, 400);
        builder = std::make_unique<jql::DeclarativeUI::UIBuilder>(mManager, &midi, root.get(), 0);
        ASSERT_TRUE(
            builder->BuildUI(std::string(ORVELLA_TEST_DATA_DIR) + "/multiloader/one-voice.xml", "", "", true, nullptr))
            << builder->GetBuildError();
        multi = dynamic_cast<jql::PresetMultiLoaderComponent*>(builder->FindComponent("Multi"));
    });
    ASSERT_NE(multi, nullptr);

    CallOnMessageThread([&] {
        auto* loader =
            dynamic_cast<jql::PresetLoaderComponent*>(builder->FindComponent("PresetMultiLoader_Preset_Single1"));
        ASSERT_NE(loader, nullptr);
        // The loader's choice, as its menu leaves it.
        loader->mMenu.mCurrentPreset = Single("Bright");
        loader->mMenu.mCurrentPartIndex = 0;
        multi->LoadPresetIntoGroup(loader->GetName());
    });
    EXPECT_EQ(Value(kVoiceCutoff), 0.875f);
    EXPECT_EQ(Value(kVoiceLevel), 0.625f);
    ASSERT_EQ(mManager->mCurrentParts.size(), 1u);
    EXPECT_EQ(mManager->mCurrentParts[0].name, "Bright");
    EXPECT_EQ(mManager->mCurrentPreset.name, "My Multi");
    EXPECT_TRUE(mManager->mModified.load());
    ASSERT_EQ(History().GetTransactionCount(), 1u);
    EXPECT_EQ(History().GetTransactionName(1), "Group 1 Load : Bright");

    UndoOnMessageThread();
    EXPECT_EQ(Value(kVoiceCutoff), 0.5f);
    EXPECT_EQ(Value(kVoiceLevel), 0.25f);
    ASSERT_EQ(mManager->mCurrentParts.size(), 1u);
    EXPECT_EQ(mManager->mCurrentParts[0].name, "Plain");
    EXPECT_EQ(mManager->mCurrentPreset.name, "My Multi");

    CallOnMessageThread([&] {
        builder.reset();
        root.reset();
    });
}
