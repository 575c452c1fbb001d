// The wrapper's preset manager with its asynchronous loader, on a controller:
// statuses of missing, too-new and unreadable presets, bursts of requests for
// one slot, a stop in the middle of a load, the signature check of factory
// presets, the preset of an identity read through the preset database,
// what the host hears of a load, and a loader nobody stopped at the process's exit.

#include "PresetManagerTestSupport.h"

#include "Preset/AsyncPresetLoader.h"
#include "Preset/PresetManager.h"
#include "Preset/PresetManagerHelpers.h"
#include "Preset/PresetExport.h"
#include "Preset/PresetTextArchive.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/HostParameterContainer.h"

#include "CryptoHelpers.h"
#include "Resources.h"
#include "ZipFile.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "stlutils.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/common/memorystream.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;
namespace stdfs = std::filesystem;

namespace
{
constexpr Vst::ParamID kPresetCutoff = 2;
constexpr Vst::ParamID kPresetLevel = 3;

using controllertest::WaitFor;

class PresetManagerCase : public presetmanagertest::ManagerOnAController
{
public:
    PresetManagerCase() : ManagerOnAController("presets") {}

    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "preset-manager",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    /** True once no request waits and none runs: what the last request wrote is
        all written. The queue is read first: a request popped between the
        two reads would be seen running. */
    bool LoaderSettled() const
    {
        return mManager->GetAsyncLoader().GetWaitingCount() == 0 && !mManager->GetAsyncLoader().IsBusy();
    }

    static PresetData Preset(const std::string& name, float cutoff, const std::string& version = "2.0")
    {
        PresetData preset;
        preset.id = PresetDataId("Factory", name, "Keys", "Mira Solberg", 0);
        preset.id.instrumentIndex = 101;
        preset.id.instrumentVersion = version;
        preset.id.comment = "Warm pad";
        preset.values = {{"Cutoff", cutoff}, {"Level", 0.75f}};
        return preset;
    }

    std::string Write(PresetData preset)
    {
        const std::string path = mFolder + "/" + preset.id.packName + "/" + preset.id.name;
        stdfs::create_directories(stdfs::path(path).parent_path());
        EXPECT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path, preset));
        return path;
    }

    static PresetToLoadInfo Async(const std::string& path, std::int32_t slot = 0)
    {
        PresetToLoadInfo request;
        request.mPath = path;
        request.mSlot = slot;
        request.mInstrumentIndex = 101;
        request.mAsync = 1;
        return request;
    }

    /** Waits until `count` statuses were reported; their list. */
    std::vector<std::int32_t> Statuses(std::size_t count)
    {
        std::vector<std::int32_t> statuses;
        EXPECT_TRUE(WaitFor([&] {
            statuses = mManager->mLoadStatuses;
            return statuses.size() >= count;
        }));
        return statuses;
    }
};
} // namespace

TEST_F(PresetManagerCase, StatusesOfAsynchronousRequests)
{
    testsupport::LogLinesCapture log({"preset"});
    const float before = Value(kPresetCutoff);
    const struct
    {
        std::string path;
        std::int32_t status;
        const char* logged;
    } cases[] = {
        {mFolder + "/Factory/Missing", 1, "Error preset file does not exist at path: "},
        {Write(Preset("TooNew", 0.9f, "3.0.1")), 2, "Error instrument preset version mismatch: 3 > 2"},
        {Write(Preset("NoNumber", 0.9f, "x.1")), 2, "compatible with the preset's version"},
    };
    std::size_t reported = 0;
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.path);
        mManager->RequestPresetLoad(Async(each.path));
        const std::vector<std::int32_t> statuses = Statuses(++reported);
        ASSERT_EQ(statuses.size(), reported);
        EXPECT_EQ(statuses.back(), each.status);
        EXPECT_EQ(Value(kPresetCutoff), before);
        if (log.Active())
        {
            EXPECT_FALSE(log.LinesWith(each.logged).empty());
        }
    }
    mManager->RequestPresetLoad(Async(Write(Preset("Fine", 0.125f, "2.9"))));
    EXPECT_EQ(Statuses(++reported).back(), 0);
    EXPECT_TRUE(WaitFor([&] { return Value(kPresetCutoff) == 0.125f; }));
    EXPECT_EQ(mManager->mCurrentPreset.name, "Fine");
    EXPECT_FALSE(mManager->mModified);
}

TEST_F(PresetManagerCase, BothStepsOfALoadKeepTheirDurationsUnderThePresetsName)
{
    // Reading and checking the file is the first step ("Async" on the
    // loader's own thread, "Sync" on the caller's), applying it the second.
    const ControllerPerformanceManager& performance = mController->Owner()->Lifecycle().Performance();
    mManager->RequestPresetLoad(Async(Write(Preset("Timed", 0.125f))));
    EXPECT_TRUE(WaitFor([&] { return LoaderSettled() && Value(kPresetCutoff) == 0.125f; }));
    PresetToLoadInfo direct = Async(Write(Preset("Direct", 0.25f)));
    direct.mAsync = 0;
    mManager->RequestPresetLoad(direct);
    EXPECT_EQ(Value(kPresetCutoff), 0.25f);
    for (const char* name :
         {"Load 'Timed' Step 1 Async", "Load 'Timed' Step 2", "Load 'Direct' Step 1 Sync", "Load 'Direct' Step 2"})
    {
        const auto point = performance.FindValue(name);
        ASSERT_TRUE(point.has_value()) << name;
        EXPECT_EQ(point->first, "ms") << name;
        EXPECT_GE(point->second, 0.0f) << name;
    }
    EXPECT_FALSE(performance.FindValue("Load 'Timed' Step 1 Sync").has_value());
    EXPECT_FALSE(performance.FindValue("Load 'Direct' Step 1 Async").has_value());

    // A file that is not there ends the load in its first step, named after the file.
    mManager->RequestPresetLoad(Async(mFolder + "/Factory/Missing"));
    EXPECT_TRUE(
        WaitFor([&] { return LoaderSettled() && performance.FindValue("Load 'Missing' Step 1 Async").has_value(); }));
    EXPECT_FALSE(performance.FindValue("Load 'Missing' Step 2").has_value());
}

TEST_F(PresetManagerCase, APresetWithoutNameOrBankChangesNothing)
{
    const float before = Value(kPresetCutoff);
    const std::int32_t loads = mManager->mLoadCount;
    PresetData unnamed = Preset("", 0.9f);
    EXPECT_FALSE(mManager->Load(unnamed, PresetToLoadInfo{}));
    PresetData noBank = Preset("Named", 0.9f);
    noBank.id.packName.clear();
    EXPECT_FALSE(mManager->Load(noBank, PresetToLoadInfo{}));
    EXPECT_EQ(Value(kPresetCutoff), before);
    EXPECT_GE(mManager->mLoadCount, loads);
    EXPECT_FALSE(mManager->mLoading.load());
}

TEST_F(PresetManagerCase, ABurstForOneSlotEndsWithTheNewest)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 20; ++i)
        paths.push_back(Write(Preset("Burst" + std::to_string(i), static_cast<float>(i) / 32.0f)));
    const std::int32_t loads = mManager->mLoadCount;
    {
        // With the message thread busy, the first request waits to be applied while the others
        // come in.
        controllertest::BusyMessageThread busy;
        for (const std::string& path : paths)
            mManager->RequestPresetLoad(Async(path));
        EXPECT_LE(mManager->GetAsyncLoader().GetWaitingCount(), AsyncPresetLoader::kMaxWaiting);
    }
    EXPECT_TRUE(WaitFor([&] { return Value(kPresetCutoff) == 20.0f / 32.0f; }));
    EXPECT_TRUE(WaitFor([&] { return LoaderSettled(); }));
    EXPECT_EQ(mManager->mCurrentPreset.name, "Burst20");
    EXPECT_LE(mManager->mLoadCount - loads, 2);
    EXPECT_FALSE(mManager->GetPresetLoader().IsLoadInProgress());

    // Without a busy message thread every request still ends in the newest.
    for (int round = 0; round < 3; ++round)
    {
        for (const std::string& path : paths)
            mManager->RequestPresetLoad(Async(path));
        mManager->RequestPresetLoad(Async(paths[4]));
        // Between two requests the loader is briefly idle with the cutoff of an
        // earlier "Burst5": the wait ends once nothing waits or runs.
        EXPECT_TRUE(WaitFor([&] { return LoaderSettled() && Value(kPresetCutoff) == 5.0f / 32.0f; }));
        EXPECT_EQ(mManager->mCurrentPreset.name, "Burst5");
    }
}

TEST_F(PresetManagerCase, ASynchronousLoadSupersedesWaitingRequests)
{
    const std::string late = Write(Preset("Late", 0.25f));
    const std::string now = Write(Preset("Now", 0.375f));
    {
        controllertest::BusyMessageThread busy;
        mManager->RequestPresetLoad(Async(late));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A request on another thread than the message thread, as a host's.
        std::thread host([&] {
            PresetToLoadInfo request = Async(now);
            request.mAsync = 0;
            mManager->RequestPresetLoad(request);
        });
        busy.Free();
        host.join();
    }
    EXPECT_TRUE(WaitFor([&] { return LoaderSettled(); }));
    EXPECT_EQ(Value(kPresetCutoff), 0.375f);
    EXPECT_EQ(mManager->mCurrentPreset.name, "Now");
}

// The worker runs only while requests wait: once a load is over the loader
// holds no thread, and the next request starts one again.
TEST_F(PresetManagerCase, TheWorkerEndsWhenNothingWaitsAndTheNextRequestStartsOne)
{
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE(round);
        const float cutoff = static_cast<float>(round) / 16.0f;
        mManager->RequestPresetLoad(Async(Write(Preset("Idle" + std::to_string(round), cutoff))));
        EXPECT_TRUE(WaitFor([&] { return LoaderSettled() && Value(kPresetCutoff) == cutoff; }));
        EXPECT_EQ(mManager->mCurrentPreset.name, "Idle" + std::to_string(round));
        EXPECT_EQ(threads::CountNamedWhenAt("PresetLoader", 0), 0u);
    }
}

TEST_F(PresetManagerCase, TerminateDuringALoadReturns)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i)
        paths.push_back(Write(Preset("Stop" + std::to_string(i), static_cast<float>(i) / 8.0f)));
    {
        controllertest::BusyMessageThread busy;
        for (const std::string& path : paths)
            mManager->RequestPresetLoad(Async(path, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::thread releaser([&busy] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            busy.Free();
        });
        mManager->GetPresetLoader().Stop();
        EXPECT_FALSE(mManager->GetAsyncLoader().IsBusy());
        releaser.join();
    }
    EXPECT_EQ(mController->Edit().terminate(), kResultOk);
}

namespace
{
/** The loader an instance never closed leaves, and the message thread it waits for. */
std::atomic<AsyncPresetLoader*> gLoaderLeftOpen{nullptr};
std::atomic<controllertest::BusyMessageThread*> gHeldMessageThread{nullptr};

/** A static object made before the loader: when the exit destroys it, the loader must be idle. */
struct LooksAtTheLoaderAtExit
{
    ~LooksAtTheLoaderAtExit()
    {
        const AsyncPresetLoader* loader = gLoaderLeftOpen.load();
        if (loader != nullptr && (loader->IsBusy() || loader->GetWaitingCount() != 0))
            std::_Exit(3);
        if (controllertest::BusyMessageThread* held = gHeldMessageThread.load())
            held->Free();
    }
};
} // namespace

// A loader nobody stops (its instance never closed) has a load under way, waiting for the busy
// message thread, and more waiting when the process exits: before the static objects made
// until then go, nothing of it runs or waits any more.
TEST_F(PresetManagerCase, ALoaderNobodyStoppedIsIdleBeforeTheStaticsGoAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::string> paths;
    for (int i = 1; i <= 3; ++i)
        paths.push_back(Write(Preset("Exit" + std::to_string(i), static_cast<float>(i) / 8.0f)));
    EXPECT_EXIT(
        {
            static LooksAtTheLoaderAtExit looker;
            // Another instance's loader, made after the static object, as the instances of a
            // session are: the stop at exit takes every loader of the process.
            (void)new AsyncPresetLoader(mManager);
            gHeldMessageThread = new controllertest::BusyMessageThread();
            AsyncPresetLoader* loader = &mManager->GetAsyncLoader(); // its manager never destroyed
            gLoaderLeftOpen = loader;
            for (std::size_t i = 0; i < paths.size(); ++i)
                mManager->RequestPresetLoad(Async(paths[i], static_cast<std::int32_t>(i % 2)));
            // Asked here, not on the message thread, which is held.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!loader->IsBusy())
            {
                if (std::chrono::steady_clock::now() > deadline)
                    std::_Exit(4);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PresetManagerCase, FactorySignaturesAreCheckedAndAChangedByteIsFlagged)
{
    testsupport::LogLinesCapture log({"preset"});
    const std::string keys = std::string(ORVELLA_TEST_DATA_DIR) + "/presetkeys/";
    mManager->SetPresetPublicKey(Quilvane::stlutils::ReadFile(keys + "test_public.pem"));
    PresetData preset = Preset("Signed", 0.625f);
    const std::vector<unsigned char> signature = Quilvane::CryptoHelpers::SignRsaSha1(
        Quilvane::stlutils::ReadFile(keys + "test_private.pem"), PresetSignedText(preset));
    ASSERT_FALSE(signature.empty());
    preset.id.metadata[kPresetSignatureKey] = Quilvane::CryptoHelpers::EncodeBase64(signature.data(), signature.size());
    const std::string path = Write(preset);

    mManager->RequestPresetLoad(Async(path));
    EXPECT_EQ(Statuses(1).back(), 0);
    EXPECT_FALSE(mManager->IsSignatureInvalid());

    std::string text = Quilvane::stlutils::ReadFile(path);
    const std::size_t at = text.find("Warm pad");
    ASSERT_NE(at, std::string::npos);
    text[at + 5] = 'b';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    mManager->RequestPresetLoad(Async(path));
    EXPECT_EQ(Statuses(2).back(), 0); // it still loads
    EXPECT_TRUE(mManager->IsSignatureInvalid());
    EXPECT_TRUE(WaitFor([&] { return Value(kPresetCutoff) == 0.625f; }));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Preset signature check failed : ").size(), 1u);
    }

    // An unsigned preset is not flagged.
    mManager->RequestPresetLoad(Async(Write(Preset("Unsigned", 0.5f))));
    EXPECT_EQ(Statuses(3).back(), 0);
    EXPECT_FALSE(mManager->IsSignatureInvalid());
}

TEST_F(PresetManagerCase, AConversionErrorEndsTheLoadWithStatusTwo)
{
    PresetData broken = Preset("NoAlgorithm", 0.5f);
    broken.id.instrumentIndex = 25;
    broken.id.instrumentVersion = "";
    PresetToLoadInfo request = Async(Write(broken));
    request.mInstrumentIndex = 25;
    const float before = Value(kPresetCutoff);
    mManager->RequestPresetLoad(request);
    EXPECT_EQ(Statuses(1).back(), 2);
    EXPECT_EQ(Value(kPresetCutoff), before);
    EXPECT_FALSE(mManager->GetPresetLoader().IsLoadInProgress());
}

TEST_F(PresetManagerCase, TheWidgetsReachTheControllersEditHistory)
{
    namespace jql = Quilvane::JuceQuilvaneLib;
    ASSERT_NE(mController->Face().GetUndoSystem(), nullptr);
    EXPECT_EQ(mManager->GetUndoSystem(), static_cast<jql::IUndoSystem*>(mController->Face().GetUndoSystem()));
    jql::IUndoSystemGetter* getter = mManager->GetUndoSystemGetter();
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(getter->GetUndoSystem(), mManager->GetUndoSystem());

    struct Counting : jql::IUndoSystem::Listener
    {
        void OnUndoSystemChanged() override { ++mChanges; }
        int mChanges = 0;
    } listener;
    getter->AddUndoSystemListener(&listener);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        jql::IUndoSystem* history = getter->GetUndoSystem();
        history->BeginTransaction("Two edits", false);
        history->AddChange([] { return true; }, [] { return true; }, "first");
        history->EndTransaction(false);
    });
    EXPECT_TRUE(WaitFor([&] { return listener.mChanges > 0; }));
    getter->RemoveUndoSystemListener(&listener);
    const int heard = listener.mChanges;
    Quilvane::WrapperLib::CallOnMessageThread([&] { getter->GetUndoSystem()->Clear(); });
    EXPECT_EQ(listener.mChanges, heard);
}

TEST_F(PresetManagerCase, ThePresetOfAnIdentityIsReadFromTheFileTheDatabaseRecords)
{
    namespace jql = Quilvane::JuceQuilvaneLib;
    using Quilvane::WrapperLib::PresetManagerHelpers::ReadPresetForSlot;
    const PresetDataId known("Factory", "Known", "Keys", "Mira Solberg", 0);
    // Without a browser controller there is no database to ask.
    EXPECT_FALSE(ReadPresetForSlot(jql::BasicPresetManager::Default(), known).has_value());

    auto browser = std::make_unique<presetmanagertest::RecordedPresetFiles>(mManager);
    presetmanagertest::RecordedPresetFiles& files = *browser;
    files.mFiles["Known"] = Write(Preset("Known", 0.375f));
    files.mFiles["Broken"] = mFolder + "/Factory/Broken";
    testsupport::WriteFileBytes(files.mFiles["Broken"], "22 serialization::archive 10 broken");
    files.mFiles["Gone"] = mFolder + "/Factory/Gone";
    mManager->SetBrowserController(std::move(browser));

    const std::optional<PresetData> read = ReadPresetForSlot(*mManager, known);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(files.mMatchedFactory);
    EXPECT_EQ(read->id.name, "Known");
    EXPECT_EQ(read->values.at("Cutoff"), 0.375f);
    for (const char* name : {"Unrecorded", "Broken", "Gone"})
    {
        PresetDataId other = known;
        other.name = name;
        EXPECT_FALSE(ReadPresetForSlot(*mManager, other).has_value()) << name;
    }
}

// ---------------------------------------------------------------------------
// What the host hears of a load. The loaded values are no edits (no gestures,
// no automation), so the host is told once, on the message thread, to read
// every value again; a host state is announced by setState alone, once.

namespace
{
/** Records each restart the host is asked for, with the thread that asked. */
class RestartRecorder : public controllertest::RecordingHandler
{
public:
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mRestarts.emplace_back(flags, std::this_thread::get_id());
        return kResultOk;
    }
    /** The restarts once every message posted so far has been handled. */
    std::vector<std::pair<int32, std::thread::id>> Settled()
    {
        CallOnMessageThread([] {});
        const std::lock_guard<std::mutex> lock(mMutex);
        return mRestarts;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<int32, std::thread::id>> mRestarts;
};

/** The component handler set on the controller while it lives. */
struct HandlerScope
{
    Vst::IEditController& mController;
    HandlerScope(Vst::IEditController& controller, Vst::IComponentHandler& handler) : mController(controller)
    {
        mController.setComponentHandler(&handler);
    }
    ~HandlerScope() { mController.setComponentHandler(nullptr); }
};
} // namespace

TEST_F(PresetManagerCase, EachLoadTellsTheHostOnceOnTheMessageThread)
{
    RestartRecorder host;
    const HandlerScope scope(mController->Edit(), host);
    std::thread::id messageThread;
    CallOnMessageThread([&] { messageThread = std::this_thread::get_id(); });
    const struct
    {
        const char* mWhat;
        std::function<void(PresetData&)> mLoad;
    } cases[] = {
        {"the browser's load of a file (the asynchronous loader)",
         [this](PresetData& preset) {
             const std::size_t statuses = mManager->mLoadStatuses.size();
             mManager->RequestPresetLoad(Async(Write(preset)));
             ASSERT_TRUE(WaitFor([&] { return mManager->mLoadStatuses.size() > statuses; }));
             ASSERT_EQ(mManager->mLoadStatuses.back(), 0);
         }},
        {"a load asked on another thread",
         [this](PresetData& preset) {
             std::thread([&] { EXPECT_TRUE(mManager->Load(preset, PresetToLoadInfo{preset.id.name, 0})); }).join();
         }},
        {"a load asked on the message thread",
         [this](PresetData& preset) {
             CallOnMessageThread([&] { EXPECT_TRUE(mManager->Load(preset, PresetToLoadInfo{preset.id.name, 0})); });
         }},
    };
    std::size_t heard = 0;
    for (const auto& each : cases)
    {
        const float cutoff = 0.125f + 0.25f * static_cast<float>(heard + 1);
        PresetData preset = Preset("Load " + std::to_string(heard), cutoff);
        preset.values["Level"] = 1.0f - cutoff;
        each.mLoad(preset);
        // The controller's values are the preset's...
        EXPECT_FLOAT_EQ(static_cast<float>(mController->Edit().getParamNormalized(kPresetCutoff)), cutoff)
            << each.mWhat;
        EXPECT_FLOAT_EQ(static_cast<float>(mController->Edit().getParamNormalized(kPresetLevel)), 1.0f - cutoff)
            << each.mWhat;
        // ...and the host is asked once to read them, on the message thread.
        EXPECT_TRUE(WaitFor([&] { return host.Settled().size() > heard; })) << each.mWhat;
        const auto restarts = host.Settled();
        ASSERT_EQ(restarts.size(), heard + 1) << each.mWhat;
        EXPECT_EQ(restarts.back().first, Vst::kParamValuesChanged) << each.mWhat;
        EXPECT_EQ(restarts.back().second, messageThread) << each.mWhat;
        heard = restarts.size();
    }
    EXPECT_TRUE(host.mPerformed.empty());
}

TEST_F(PresetManagerCase, AHostStateIsAnnouncedOnceBySetState)
{
    controllertest::ModelController source;
    ASSERT_EQ(source.Edit().initialize(nullptr), kResultOk);
    source.Edit().setParamNormalized(kPresetCutoff, 0.875);
    ASSERT_TRUE(WaitFor([&] { return source.Edit().getParamNormalized(kPresetCutoff) == 0.875; }));
    auto stream = owned(new MemoryStream());
    ASSERT_EQ(source.Component().getState(stream), kResultOk);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);

    RestartRecorder host;
    const HandlerScope scope(mController->Edit(), host);
    ASSERT_EQ(mController->Component().setState(stream), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(mController->Edit().getParamNormalized(kPresetCutoff)), 0.875f);
    const auto restarts = host.Settled();
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts.front().first, Vst::kParamValuesChanged);
    EXPECT_EQ(restarts.front().second, std::this_thread::get_id());
}

TEST_F(PresetManagerCase, TheProductInformationIsTheRecordOfItsResourceFile)
{
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string before = resources.GetResourcesFolder();
    const std::string folder = testsupport::FreshScratchFolder("preset-manager-product-info");
    resources.SetResourcesFolder(folder);
    std::string json = "untouched";
    // No record: nothing for this product either.
    EXPECT_FALSE(mManager->GetProductInfo(json, 101));
    EXPECT_EQ(json, "untouched");

    const std::string record =
        R"({"ResourcesUrl": "https://example.test/manual", "FAQUrl": "https://example.test/faq"})";
    std::ofstream(folder + "/" + kProductInfoFile, std::ios::binary) << record;
    EXPECT_TRUE(mManager->GetProductInfo(json, 101));
    EXPECT_EQ(json, record);
    // Another catalog index is not this product's.
    json = "untouched";
    EXPECT_FALSE(mManager->GetProductInfo(json, 100));
    EXPECT_EQ(json, "untouched");

    // A file that holds no JSON object is no record.
    for (const char* broken : {"[1, 2]", "{\"ResourcesUrl\": ", "\"https://example.test\""})
    {
        std::ofstream(folder + "/" + kProductInfoFile, std::ios::binary | std::ios::trunc) << broken;
        EXPECT_FALSE(mManager->GetProductInfo(json, 101)) << broken;
        EXPECT_EQ(json, "untouched") << broken;
    }
    resources.SetResourcesFolder(before);
}

TEST_F(PresetManagerCase, AnImportedPresetsSamplesLandInTheUsersSamplesFolder)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::string samples = std::string(data) + "/Quilvane/Samples/";
    EXPECT_EQ(mManager->GetSamplesFolder(), samples);

    // An archive entry: the preset, then its attached sample named relative to the samples folder.
    PresetData preset = Preset("Imported", 0.5f);
    preset.id.packName = "Shared Kit";
    const std::string source = mFolder + "/hit.wav";
    std::ofstream(source, std::ios::binary) << "RIFF hit";
    std::stringstream entry;
    {
        Quilvane::JuceQuilvaneLib::PresetTextOArchive ar(entry);
        PresetData::SaveToArchive(ar, preset);
    }
    Quilvane::JuceQuilvaneLib::AddFilesToStream(entry, {{source, "drums/hit.wav", {}}});
    Quilvane::ZipFile zip;
    std::istringstream in(entry.str());
    ASSERT_TRUE(zip.AddFile("Orvella/User/Shared Kit/Imported", in));
    const std::string archive = mFolder + "/kit.zip";
    {
        std::ofstream out(archive, std::ios::binary);
        zip.Write(out);
    }
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    ASSERT_TRUE(mManager->Import(archive, imported, refused));
    EXPECT_TRUE(refused.empty());
    std::ifstream sample(samples + "drums/hit.wav", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sample), {}), "RIFF hit");
    EXPECT_FALSE(stdfs::exists(stdfs::path(mManager->GetPresetFolder()) / "drums"));
}

// An editor opened while another instance fills the shared preset database
// lists that instance's presets once its fill has ended: the preset manager
// passes the database's change on to the browser, which counts its lists and
// asks for its results again (before, the list stayed as empty as the
// database was when the editor opened).
TEST_F(PresetManagerCase, ABrowserOpenedDuringAnotherInstancesFillListsItsPresetsWhenItEnds)
{
    namespace jql = Quilvane::JuceQuilvaneLib;
    const std::string presets = mFolder + "/shared";
    for (const char* name : {"Amber Pad", "Cold Bell"})
    {
        PresetData preset;
        preset.id = PresetDataId("Factory", name, "Bass", "Mira Solberg", 0);
        preset.id.subtype = "Sub Bass";
        preset.id.instrumentIndex = jql::PresetBrowserController::kProductKey;
        preset.id.instrumentVersion = "1.0";
        preset.id.isFactory = true;
        preset.values = {{"Cutoff", 0.5f}};
        const std::string path = presets + "/Orvella/Factory/Factory/" + name;
        stdfs::create_directories(stdfs::path(path).parent_path());
        ASSERT_TRUE(jql::WritePresetFile(path, preset));
    }
    const std::string database = presets + "/db.db3";
    const std::vector<std::string> instruments = {"Orvella"};
    jql::PresetBrowserController* browser = nullptr;
    bool waited = false;
    std::size_t rowsWhileFilling = 99;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        // The other instance has begun its fill.
        jql::PresetBrowserController other(database, nullptr, instruments);
        other.GetModel().SetStatus("DBUpdate", "1");
        auto created = std::make_unique<jql::PresetBrowserController>(database, mManager, instruments);
        browser = created.get();
        mManager->SetBrowserController(std::move(created));
        browser->Initialize(true, true, false);
        waited = browser->Fill().Status().IsWaitingForUpdate() && !browser->Fill().HasFillJob();
        browser->SetBrowserShown(true);
        rowsWhileFilling = browser->GetModel().mRows.size();
        // Its fill ends: the rows are in and "DBUpdate" reads "0".
        other.Fill().populateDatabase();
    });
    ASSERT_TRUE(waited) << "the browser filled instead of waiting for the other instance";
    EXPECT_EQ(rowsWhileFilling, 0u);
    EXPECT_TRUE(WaitFor([&] { return browser->GetModel().mRows.size() == 2; }))
        << "the browser still lists " << browser->GetModel().mRows.size() << " presets";
    EXPECT_TRUE(WaitFor([&] { return !browser->Fill().Status().IsWaitingForUpdate(); }));
}
