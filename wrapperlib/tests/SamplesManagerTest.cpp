// The slots' samples manager over a real controller: its sample ids are the
// parameters the contents mark as sample files; setting a path refuses what
// the parameter cannot hold and writes it as one edit of the history; paths
// that arrive with a state are checked where the engine looks and reported to
// the listeners, and the editor's missing-sample popup is attached to it.

#include "ControllerModelSupport.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetCheckResults.h"
#include "Preset/PresetManager.h"
#include "Preset/SamplesManager.h"
#include "Processing/MessageThreadCall.h"
#include "Resources.h"
#include "Undo/UndoSystem.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/IControllerFace.h"
#include "VST3/SlotData.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "dialogs/SampleMissingPopup.h"

#include "sfzplayer/SampleFolders.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::ModelController;
using Quilvane::JuceQuilvaneLib::ISamplesManager;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace
{
/** Hears a manager's reports. */
class Reports : public ISamplesManager::IListener
{
public:
    using Report = std::tuple<std::int32_t, std::int32_t, std::string>;
    void OnSampleStatusChanged(std::int32_t id, std::int32_t status, const std::string& path) override
    {
        mReports.emplace_back(id, status, path);
    }
    void OnSamplesManagerRemoved(ISamplesManager* manager) override { mRemoved.push_back(manager); }
    void OnSamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) override
    {
        mReplaced.emplace_back(oldManager, newManager);
        newManager->GetListeners().insert(this);
    }

    std::vector<Report> mReports;
    std::vector<ISamplesManager*> mRemoved;
    std::vector<std::pair<ISamplesManager*, ISamplesManager*>> mReplaced;
};

class SamplesManagerCase : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "samples-manager", "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n",
            "<param name=\"Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Instrument\" datasize=\"256\" is_sample_file=\"1\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Impulse\" datasize=\"256\" is_sample_file=\"1\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mResourcesFolder = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        mController = std::make_unique<ModelController>("Samples Manager Host");
        mManager = mController->HostParamsHost().SlotEngines().GetSamplesManager(0);
        ASSERT_NE(mManager, nullptr);
        mSamples = SamplesManager::UserSamplesFolder();
        fs::create_directories(mSamples + "Factory/Keys");
        std::ofstream(mSamples + "Factory/Keys/Piano.sfz") << "<region> sample=a.wav\n";
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            if (mManager != nullptr)
                mManager->GetListeners().erase(&mReports);
        });
        mController.reset();
        // An editor built from a GUI file makes that file's folder the process's resources
        // folder, where the next test's controller would look for the product's contents.
        // Only the folder is put back: the file's folder stays first in the search list
        // (Resources has no call that puts that list back), where a file missing from
        // the restored folder is looked for next.
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mResourcesFolder);
    }

    static std::int32_t Id(const char* name)
    {
        const auto [index, found] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(IControllerFace::kProductIndex, name);
        EXPECT_TRUE(found) << name;
        return static_cast<std::int32_t>(ParamIdInSlot(index, 0));
    }
    std::int32_t Set(const std::string& path, std::int32_t id, bool apply = true)
    {
        std::int32_t status = -1;
        CallOnMessageThread([&] { status = mManager->SetSamplePath(path, id, apply); });
        return status;
    }
    std::string Held(std::int32_t id)
    {
        std::string path;
        CallOnMessageThread([&] { path = mManager->GetParameterSamplePath(id); });
        return path;
    }
    void Listen()
    {
        CallOnMessageThread([&] { mManager->GetListeners().insert(&mReports); });
    }
    std::vector<Reports::Report> TakeReports()
    {
        std::vector<Reports::Report> reports;
        CallOnMessageThread([&] { reports.swap(mReports.mReports); });
        return reports;
    }

    std::string mResourcesFolder;
    std::unique_ptr<ModelController> mController;
    SamplesManager* mManager = nullptr;
    std::string mSamples;
    Reports mReports;
};
} // namespace

TEST(SamplesManagerTexts, EveryStatusHasItsTextAndOtherNumbersNone)
{
    const std::vector<std::pair<std::int32_t, const char*>> cases = {
        {0, "Success"},
        {1, "Internal error"},
        {2, "Indexer not found"},
        {3, "Path not found in indexer"},
        {4, "Path doesn't exist on filesystem"},
        {5, "Invalid folder path format"},
        {6, "File not found on filesystem"},
        {7, "Invalid filename format"},
        {8, "Invalid node dependency"},
        {9, "Empty sample"},
        {10, "Path to sample file is too long"},
        {11, ""},
        {-1, ""},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(ISamplesManager::ErrorCodeToText(status), text) << status;
}

TEST_F(SamplesManagerCase, ItsIdsAreTheMarkedParametersAndItIsThePresetManagersAndTheEditorsManager)
{
    EXPECT_EQ(mManager->GetSampleIds(), (std::vector<std::int32_t>{Id("Instrument"), Id("Impulse")}));
    EXPECT_EQ(mController->Face().GetPresetManager()->mSamplesManager, mManager);
    EXPECT_EQ(mManager->GetSamplesFolder(), mSamples);
    const std::vector<std::string> extensions = mManager->GetFileExtensions();
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), ".sfz"), extensions.end());
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), ".wav"), extensions.end());
    CallOnMessageThread([&] { mController->CreateUIBuilder(); });
    auto* builder = mController->UIBuilder();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetShared().mSamplesManager, static_cast<ISamplesManager*>(mManager));
    CallOnMessageThread([&] { mController->ReleaseUIBuilder(); });
}

TEST_F(SamplesManagerCase, ThePackValidationChecksAPresetsSamplesWhereTheEngineReadsThem)
{
    EXPECT_EQ(mManager->GetSampleParameterNames(), (std::vector<std::string>{"Instrument", "Impulse"}));
    Quilvane::JuceQuilvaneLib::PresetData preset;
    preset.id.name = "Keys";
    preset.id.packName = "Pack";
    preset.id.instrumentIndex = 101;
    // As presets store them: the text of the 256-byte parameter, NUL-padded.
    preset.textValues["Instrument"] = "Factory/Keys/Piano.sfz" + std::string(234, '\0');
    preset.textValues["Impulse"] = std::string(256, '\0');
    Quilvane::JuceQuilvaneLib::PresetCheckResultContainer errors;
    CallOnMessageThread([&] { mController->Face().GetPresetManager()->ValidatePresetSamples(errors, preset); });
    EXPECT_TRUE(errors.IsEmpty());
    preset.textValues["Impulse"] = "Rooms/Gone Hall.wav" + std::string(237, '\0');
    CallOnMessageThread([&] { mController->Face().GetPresetManager()->ValidatePresetSamples(errors, preset); });
    ASSERT_EQ(errors.Count(28), 1u);
    EXPECT_EQ(errors.GetResults().size(), 1u);
    EXPECT_NE(errors.GetResults().at(28).front().message.find(mSamples + "Rooms/Gone Hall.wav"), std::string::npos)
        << errors.GetResults().at(28).front().message;
}

TEST_F(SamplesManagerCase, SetSamplePathRefusesWhatTheParameterCannotHoldWhole)
{
    const std::int32_t instrument = Id("Instrument");
    const std::string full = "/" + std::string(255, 'a');
    const struct
    {
        std::string path;
        std::int32_t id;
        bool apply;
        std::int32_t status;
        std::string held;
    } cases[] = {
        {"", instrument, true, ISamplesManager::kEmptyPath, ""},
        {"/" + std::string(256, 'a'), instrument, true, ISamplesManager::kPathTooLong, ""},
        {"/x.sfz", Id("Blob"), true, ISamplesManager::kUnknownId, ""},
        {"/x.sfz", 12345, true, ISamplesManager::kUnknownId, ""},
        {"/not/applied.sfz", instrument, false, ISamplesManager::kAccepted, ""},
        {mSamples + "Factory/Keys/Piano.sfz", instrument, true, ISamplesManager::kAccepted,
         mSamples + "Factory/Keys/Piano.sfz"},
        {full, instrument, true, ISamplesManager::kAccepted, full},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Set(c.path, c.id, c.apply), c.status) << c.path.size() << " " << c.path.substr(0, 20);
        // A refused path leaves the parameter as it was.
        if (!c.held.empty())
            EXPECT_EQ(Held(instrument), c.held);
        else
            EXPECT_EQ(Held(instrument), "") << "nothing held yet";
    }
    EXPECT_EQ(Held(instrument), full) << "held whole, 256 bytes";
    EXPECT_EQ(Held(Id("Blob")), "") << "not one of the manager's";
}

TEST_F(SamplesManagerCase, CheckSampleLooksWhereTheEngineReads)
{
    fs::create_directories(mSamples + "User/Mine");
    const std::string outside = testsupport::FreshScratchFolder("samples-manager-outside") + "/out.sfz";
    std::ofstream(outside) << "<region>\n";
    const struct
    {
        std::string path;
        std::int32_t status;
        std::string resolved;
    } cases[] = {
        {"", ISamplesManager::kEmptyPath, ""},
        {"/" + std::string(256, 'b'), ISamplesManager::kPathTooLong, ""},
        {mSamples + "Factory/Keys/Piano.sfz", ISamplesManager::kAccepted, mSamples + "Factory/Keys/Piano.sfz"},
        {"Factory/Keys/Piano.sfz", ISamplesManager::kAccepted, mSamples + "Factory/Keys/Piano.sfz"},
        {mSamples + "Factory/Keys/../Keys/Piano.sfz", ISamplesManager::kAccepted, mSamples + "Factory/Keys/Piano.sfz"},
        {mSamples + "User/Mine/Gone.sfz", ISamplesManager::kFileNotFound, ""},
        {mSamples + "User/Gone/Gone.sfz", ISamplesManager::kFolderNotFound, ""},
        {mSamples + "Factory/Keys", ISamplesManager::kFileNotFound, ""},
        // Outside the sample folders the engine reads nothing.
        {outside, ISamplesManager::kFileNotFound, ""},
    };
    for (const auto& c : cases)
    {
        std::string resolved = "stale";
        EXPECT_EQ(mManager->CheckSample(c.path, resolved), c.status) << c.path.substr(0, 60);
        EXPECT_EQ(resolved, c.resolved) << c.path.substr(0, 60);
    }
}

// The editor reads a sample path where the engine does: a relative one in the
// samples folder, found or not (a file not there is then missing, not read
// against the process's folder).
TEST_F(SamplesManagerCase, TheFileToReadOfARelativePathIsInTheSamplesFolder)
{
    const auto same = [](const std::string& a, const std::string& b) {
        return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    };
    EXPECT_TRUE(same(mManager->FileToRead("Factory/Keys/Piano.sfz"), mSamples + "Factory/Keys/Piano.sfz"));
    EXPECT_TRUE(same(mManager->FileToRead("User/Gone.wav"), mManager->GetSamplesFolder() + "/User/Gone.wav"));
    EXPECT_EQ(mManager->FileToRead("/tmp/elsewhere.wav"), "/tmp/elsewhere.wav");
    EXPECT_EQ(mManager->FileToRead(""), "");
}

TEST_F(SamplesManagerCase, PathsArrivingAnyWayAreCheckedAndReportedAndTheReplayTellsEach)
{
    const std::int32_t instrument = Id("Instrument");
    const std::int32_t impulse = Id("Impulse");
    Listen();
    const std::string piano = mSamples + "Factory/Keys/Piano.sfz";
    const std::string gone = mSamples + "Factory/Keys/Gone.sfz";
    EXPECT_EQ(Set(piano, instrument), ISamplesManager::kAccepted);
    EXPECT_EQ(TakeReports(), (std::vector<Reports::Report>{{instrument, 0, piano}}));
    // The same path again is told again (the popup counts on a report for each set).
    EXPECT_EQ(Set(piano, instrument), ISamplesManager::kAccepted);
    EXPECT_EQ(TakeReports(), (std::vector<Reports::Report>{{instrument, 0, piano}}));

    // From the host's side of the model (the editor's write, a preset's value).
    CallOnMessageThread([&] {
        mController->Face().SetParamData(2, static_cast<std::uint32_t>(impulse), ParamValue(gone.data(), gone.size()));
    });
    EXPECT_EQ(TakeReports(), (std::vector<Reports::Report>{{impulse, ISamplesManager::kFileNotFound, gone}}));
    EXPECT_EQ(mManager->GetSampleStatus(impulse), ISamplesManager::kFileNotFound);

    CallOnMessageThread([&] { mManager->ReplaySampleStatuses(); });
    EXPECT_EQ(TakeReports(),
              (std::vector<Reports::Report>{{instrument, 0, piano}, {impulse, ISamplesManager::kFileNotFound, gone}}));
}

TEST_F(SamplesManagerCase, SettingAPathIsOneStepOfTheHistory)
{
    const std::int32_t instrument = Id("Instrument");
    UndoSystem* undo = mController->Face().GetUndoSystem();
    ASSERT_NE(undo, nullptr);
    const std::string piano = mSamples + "Factory/Keys/Piano.sfz";
    std::size_t before = 0;
    CallOnMessageThread([&] { before = undo->GetTransactionCount(); });
    ASSERT_EQ(Set(piano, instrument), ISamplesManager::kAccepted);
    std::size_t after = 0;
    std::string name;
    CallOnMessageThread([&] {
        after = undo->GetTransactionCount();
        name = undo->GetTransactionName(undo->GetCurrentTransactionNumber());
    });
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(name, "Load Sample : Piano.sfz");
    CallOnMessageThread([&] { EXPECT_TRUE(undo->Undo()); });
    EXPECT_TRUE(controllertest::WaitFor([&] { return Held(instrument).empty(); }));
}

TEST_F(SamplesManagerCase, AStateNamingAMissingInstrumentIsReportedWhenRestored)
{
    const std::int32_t instrument = Id("Instrument");
    const std::string gone = mSamples + "User/Gone/Strings.sfz";
    ASSERT_EQ(Set(gone, instrument), ISamplesManager::kAccepted);
    auto saved = Steinberg::owned(new Steinberg::MemoryStream());
    ASSERT_EQ(mController->Component().getState(saved), Steinberg::kResultOk);

    auto other = std::make_unique<ModelController>("Samples Manager Host");
    SamplesManager* manager = other->HostParamsHost().SlotEngines().GetSamplesManager(0);
    ASSERT_NE(manager, nullptr);
    Reports reports;
    CallOnMessageThread([&] { manager->GetListeners().insert(&reports); });
    saved->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(other->Component().setState(saved), Steinberg::kResultOk);
    const auto told = [&] {
        bool found = false;
        CallOnMessageThread([&] {
            for (const auto& report : reports.mReports)
                found = found || report == Reports::Report{instrument, ISamplesManager::kFolderNotFound, gone};
        });
        return found;
    };
    EXPECT_TRUE(controllertest::WaitFor(told));
    CallOnMessageThread([&] { manager->GetListeners().erase(&reports); });
    other.reset();
}

// A part loaded into its alternate record (the preset prepared while the part
// plays on) gets a manager there, over that record's parameters; the swap
// makes it the part's manager, and the outgoing one hands it its listeners.
TEST_F(SamplesManagerCase, APartLoadedIntoItsAlternateRecordBringsItsOwnManagerToTheSwap)
{
    // The part's instrument file: the product's descriptors are the process's, so it is not read.
    const std::string parameterFile = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/Orvella.xml";
    const bool hadFile = fs::exists(parameterFile);
    if (!hadFile)
        std::ofstream(parameterFile) << "<rootnode/>\n";
    struct Remove
    {
        std::string mFile;
        ~Remove()
        {
            if (!mFile.empty())
                fs::remove(mFile);
        }
    } remove{hadFile ? std::string() : parameterFile};
    PresetManager& presets = *mController->Face().GetPresetManager();
    const auto loadAndSwap = [&] {
        SamplesManager* prepared = nullptr;
        CallOnMessageThread([&] {
            presets.mLoadMode = 1;
            mController->ReloadSlotParameters(1, IControllerFace::kProductIndex);
            presets.mLoadMode = 0;
            prepared = dynamic_cast<SamplesManager*>(mController->AlternateSlotRecord(1).mOwnedActions[0].get());
            EXPECT_TRUE(prepared == nullptr ||
                        mController->HostParamsHost().SlotEngines().GetSamplesManager(1) != prepared)
                << "not the part's before the swap";
            mController->SwapAlternateSlot(1, true);
        });
        return prepared;
    };
    SamplesManager* first = loadAndSwap();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(mController->HostParamsHost().SlotEngines().GetSamplesManager(1), first);
    const std::vector<std::int32_t> ids = first->GetSampleIds();
    ASSERT_EQ(ids.size(), 2u);
    for (const std::int32_t id : ids)
        EXPECT_EQ(SlotOfParamId(static_cast<std::uint32_t>(id)), 1u) << id;
    // It writes and reads the part's current parameters.
    const std::string piano = mSamples + "Factory/Keys/Piano.sfz";
    std::int32_t status = -1;
    std::string held;
    CallOnMessageThread([&] {
        first->GetListeners().insert(&mReports);
        status = first->SetSamplePath(piano, ids[0], true);
        held = first->GetParameterSamplePath(ids[0]);
    });
    EXPECT_EQ(status, ISamplesManager::kAccepted);
    EXPECT_EQ(held, piano);
    EXPECT_EQ(first->GetSampleStatus(ids[0]), ISamplesManager::kAccepted);

    // Loaded again: the new manager takes the part's place and the listeners,
    // and tells them the statuses of the part's new (empty) paths.
    TakeReports();
    SamplesManager* second = loadAndSwap();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(mController->HostParamsHost().SlotEngines().GetSamplesManager(1), second);
    CallOnMessageThread([&] {
        EXPECT_EQ(mReports.mReplaced, (std::vector<std::pair<ISamplesManager*, ISamplesManager*>>{{first, second}}));
        EXPECT_TRUE(first->GetSampleIds().empty()) << "the outgoing manager hears nothing more";
        EXPECT_EQ(first->GetListeners().count(&mReports), 0u);
        EXPECT_EQ(second->GetParameterSamplePath(ids[0]), "");
    });
    const std::vector<Reports::Report> told = TakeReports();
    EXPECT_NE(std::find(told.begin(), told.end(), Reports::Report{ids[0], ISamplesManager::kEmptyPath, ""}),
              told.end());
    CallOnMessageThread([&] { second->GetListeners().erase(&mReports); });
}

// A file the user chose where the engine does not read: its folder joins the
// bank file, so the engine's own rule then finds it; a file already inside, a
// folder, a relative path or a missing file write nothing.
TEST_F(SamplesManagerCase, AFileOutsideTheSampleFoldersHasItsFolderAddedToTheBankFile)
{
    const std::string bank = mSamples + "folder_explorer_path.xml";
    fs::remove(bank);
    const std::string kit = testsupport::FreshScratchFolder("samples-manager-kit");
    const std::string outside = kit + "/out.wav";
    std::ofstream(outside) << "RIFF";
    const std::string inside = mSamples + "Factory/Keys/Piano.sfz";
    bool allowed = false;
    CallOnMessageThread([&] { allowed = mManager->AllowWhereItLies(inside); });
    EXPECT_TRUE(allowed);
    EXPECT_FALSE(fs::exists(bank)) << "a file inside needs no entry";
    for (const std::string& refused : {kit + "/none.wav", kit, std::string("Kit/out.wav"), std::string()})
    {
        CallOnMessageThread([&] { allowed = mManager->AllowWhereItLies(refused); });
        EXPECT_FALSE(allowed) << refused;
    }
    EXPECT_FALSE(fs::exists(bank)) << "nothing refused is written";

    ASSERT_FALSE(Quilvane::SfzPlayer::ResolveInsideSampleFolders(outside));
    for (int time = 0; time < 2; ++time)
    {
        CallOnMessageThread([&] { allowed = mManager->AllowWhereItLies(outside); });
        EXPECT_TRUE(allowed) << time;
    }
    EXPECT_EQ(Quilvane::SfzPlayer::ReadSampleBankFile(bank), (std::vector<std::string>{kit})) << "listed once";
    EXPECT_EQ(Quilvane::SfzPlayer::ResolveInsideSampleFolders(outside).value_or(""), fs::canonical(outside).string());
    fs::remove(bank);
}

TEST_F(SamplesManagerCase, TheEditorsPopupHearsEveryManagerOnceBuiltAndLearnsWhenOneGoes)
{
    const std::int32_t instrument = Id("Instrument");
    const std::string gone = mSamples + "User/Gone/Strings.sfz";
    ASSERT_EQ(Set(gone, instrument), ISamplesManager::kAccepted);
    const std::string xml = testsupport::FreshScratchFolder("samples-manager-gui") + "/gui.xml";
    std::ofstream(xml) << R"(<rootnode><components w="800" h="600"><smartcomponent title="panel" w="800" h="600">
  <sample-missing-popup title="SampleMissingPopup" w="600" h="120">
    <smartcomponent title="SampleMissingPopup Top" w="600" h="60"/>
    <smartcomponent title="SampleMissingPopup Bottom" y="60" w="600" h="60">
      <button title="SampleMissingPopup Ok Button" x="250" y="15" w="100" h="30"/>
    </smartcomponent>
  </sample-missing-popup></smartcomponent></components></rootnode>)";
    std::unique_ptr<ui::SmartComponent> root;
    Quilvane::JuceQuilvaneLib::SampleMissingPopup* popup = nullptr;
    CallOnMessageThread([&] {
        root = std::make_unique<ui::SmartComponent>("root");
        root->setSize(800, 600);
        mController->CreateUIBuilder(root.get());
        auto* builder = mController->UIBuilder();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(builder->BuildUI(xml, "", "", true, nullptr)) << builder->GetBuildError();
        mController->AttachSampleMissingPopup(*builder);
        popup = dynamic_cast<Quilvane::JuceQuilvaneLib::SampleMissingPopup*>(builder->GetSampleMissingPopup());
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->GetRowCount(), 1u);
        EXPECT_EQ(popup->GetRowId(0), instrument);
        EXPECT_EQ(popup->GetRowPath(0), gone);
        EXPECT_TRUE(popup->isVisible());
    });
    // "Locate" with a chooser that answers with the factory instrument: the row goes.
    const std::string piano = mSamples + "Factory/Keys/Piano.sfz";
    CallOnMessageThread([&] {
        popup->SetFileChooser([&](const std::string&, const juce::File&, const std::string& filter) {
            EXPECT_NE(filter.find("*.sfz"), std::string::npos) << filter;
            return std::optional<juce::File>(juce::File(piano));
        });
        popup->LocateSample(instrument, gone);
        EXPECT_EQ(popup->GetRowCount(), 0u);
    });
    EXPECT_EQ(Held(instrument), piano);

    // An instrument located outside the sample folders loads where it lies: its
    // folder joins the bank file, where the engine then reads it. With a bank
    // file that cannot take it, the row stays and the file is left as it was.
    const std::string elsewhere = testsupport::FreshScratchFolder("samples-manager-elsewhere") + "/Strings.sfz";
    std::ofstream(elsewhere) << "<region> sample=a.wav\n";
    const std::string bank = mSamples + "folder_explorer_path.xml";
    const std::string broken = "<rootnode><folderpath path=\"/x\">";
    for (const bool writable : {false, true})
    {
        std::ofstream(bank, std::ios::trunc) << (writable ? "<rootnode/>" : broken);
        ASSERT_EQ(Set(gone, instrument), ISamplesManager::kAccepted);
        CallOnMessageThread([&] {
            ASSERT_EQ(popup->GetRowCount(), 1u);
            popup->SetFileChooser([&](const std::string&, const juce::File&, const std::string&) {
                return std::optional<juce::File>(juce::File(elsewhere));
            });
            popup->LocateSample(instrument, gone);
            EXPECT_EQ(popup->GetRowCount(), writable ? 0u : 1u) << writable;
        });
        EXPECT_EQ(Held(instrument), writable ? elsewhere : gone) << writable;
    }
    std::stringstream written;
    written << std::ifstream(bank).rdbuf();
    EXPECT_NE(written.str().find("\"" + fs::path(elsewhere).parent_path().string() + "\""), std::string::npos)
        << written.str();
    EXPECT_EQ(mManager->GetSampleStatus(instrument), ISamplesManager::kAccepted);
    CallOnMessageThread([&] {
        mController->ReleaseUIBuilder();
        root.reset();
    });
}
