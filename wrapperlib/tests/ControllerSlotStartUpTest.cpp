// The start-up of a controller's slots: the slot engines set up at initialize
// and for a part (binding of every occupied slot, all-notes-off and the hook
// for every slot visited, a failed slot that does not stop the others), the
// polyphony limiters' instruments from processing start to terminate, the
// actions of a part, and the default preset applied at initialize. The
// product runs the sine test processor through two processor descriptors, so
// that the processors offer three slots.

#include "ControllerModelSupport.h"
#include "SlotRecordsTestAccess.h"
#include "ParamTestSupport.h"

#include "VST3/StateStream.h"
#include "Preset/PresetManager.h"
#include "Processing/MessageThreadCall.h"
#include "Midi/OutputMidiManager.h"
#include "Processing/PlugInsManager.h"
#include "Params/ParameterDescriptors.h"
#include "Params/Preferences.h"
#include "Processing/PolyLimiter.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IParamAction.h"
#include "VST3/SlotData.h"
#include "VST3/ResourceFiles.h"

#include "Resources.h"
#include "stlutils.h"
#include "VST3/ControllerLifecycle.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/ControllerHardwareOutputs.h"
#include "VST3/ControllerSlotActions.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
namespace fs = std::filesystem;

constexpr Vst::ParamID kStartUpGainId = 0;
constexpr std::int32_t kStartUpProduct = 101;
/** The processor descriptor of the product's parameters (the main one). */
constexpr std::int32_t kMainProcessor = 0;
constexpr const char* kBindingOk = "[XML] Binding between vst3 and engine parameters OK";
constexpr const char* kBindingFailed = "[XML] Binding between vst3 and engine parameters FAILED for slot ";

using controllertest::SineLibrary;

void WriteStartUpFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class StartUpNoAction : public IParamAction
{
public:
    void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override {}
};

/** Writes its name into a log when destroyed. */
class StartUpTracked : public IParamListener
{
public:
    StartUpTracked(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~StartUpTracked() override { mLog.push_back(mName); }
    void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override {}

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

/** Records the slots the start-up visits and the names its actions resolve. */
class StartUpController
{
public:
    explicit StartUpController(const char* hostName) : mModel(hostName, Hooks()) {}

    ControllerLifecycle& Lifecycle() const { return mModel.Lifecycle(); }
    tresult terminate() const { return mModel.Edit().terminate(); }
    tresult setupProcessing(Vst::ProcessSetup& setup) const { return mModel.Processor().setupProcessing(setup); }
    tresult setActive(bool state) const { return mModel.Component().setActive(state); }
    tresult process(Vst::ProcessData& data) const { return mModel.Processor().process(data); }
    Vst::ParamValue getParamNormalized(Vst::ParamID id) const { return mModel.Edit().getParamNormalized(id); }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel.SlotEngines().Context(slot); }
    ReservedParamTables& GetReservedTablesForUpdate(bool alternate) const
    {
        return mModel.SlotEngines().ReservedTablesForUpdate(alternate);
    }
    bool CreateParameters(const SlotData& context, ReservedParamTables& reserved, std::uint32_t instrumentId) const
    {
        return mModel.CreateSlotParameters(context, reserved, instrumentId);
    }
    bool SetUpSlotEngines(const SlotData& context, const SlotSetUpOptions& options) const
    {
        return mModel.SlotEngines().SetUpSlotEngines(context, options);
    }
    void CreateAndAddAllParamActions(const SlotData& context, const std::string& instrumentName) const
    {
        mModel.SlotActionBuilder().CreateAndAddAllParamActions(context, instrumentName);
    }
    PlugInsManager* GetPlugInsManager() const { return mModel.HostParamsHost().ProcessorHosting().GetPlugInsManager(); }
    OutputMidiManager* GetOutputMidiManager() const
    {
        return mModel.HostParamsHost().HardwareOutputs().GetOutputMidiManager();
    }
    PolyLimiter* GetPolyLimiter(std::int32_t slot) const { return mModel.SlotPolyLimiter(slot); }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return Quilvane::WrapperLib::SlotRecordsTestAccess::Record(mModel.HostParamsHost().SlotEngines(), slot);
    }
    const std::vector<std::unique_ptr<IParamAction>>& GetSlotActions() const { return mModel.SlotActions(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ParameterDescriptors& GetProductParamDescriptors() const { return mModel.ProductParamDescriptors(); }

    std::vector<std::int32_t> mVisited;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mResolved;

private:
    controllertest::ControllerHooks Hooks()
    {
        controllertest::ControllerHooks hooks;
        hooks.mOnSlotEngineSetUp = [this](std::int32_t slot) { mVisited.push_back(slot); };
        hooks.mCreateProductAction = [this](const rapidxml::xml_node<char>& node,
                                            const Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared&,
                                            const ParamNameToId& nameToId) -> std::unique_ptr<IParamAction> {
            mResolved.push_back({nameToId("Gain"), nameToId("Nothing")});
            return std::string(node.name(), node.name_size()) == "known" ? std::make_unique<StartUpNoAction>()
                                                                         : nullptr;
        };
        return hooks;
    }

    controllertest::ModelController mModel;
};
using StartUpControllerPtr = std::unique_ptr<StartUpController>;

class SlotStartUp : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        sLibrary = SineLibrary();
        const std::string root = testsupport::FreshScratchFolder("slot-start-up");
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        sResources = root + "/bundle/Contents/Resources";
        const std::string binaries = root + "/bundle/Contents/x86_64-linux";
        fs::create_directories(sResources);
        fs::create_directories(binaries);
        if (!sLibrary.empty())
            fs::copy_file(sLibrary, binaries + "/libsineTestProcessor.so");
        const std::string base = Quilvane::stlutils::RemoveExtension(CurrentModuleName());
        WriteStartUpFile(
            sResources + "/" + base + ".xml",
            "<?xml version=\"1.0\"?>\n<rootnode version=\"1.4.9\">\n"
            "<processor instance=\"Sine\" libname=\"sineTestProcessor\" libpath=\".\" is_main=\"1\"/>\n"
            "<processor instance=\"PartSine\" libname=\"sineTestProcessor\" libpath=\".\"/>\n<vst>\n"
            "<param name=\"Gain\" defaultvalnorm=\"1\"/>\n<param name=\"Detune\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"VST3_CtrlAllSoundsOff\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"VST3_CtrlAllNotesOff\" transmittedtoprocessor=\"0\"/>\n</vst>\n"
            "<internal>\n<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"MidiEvent\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n</internal>\n"
            "</rootnode>\n");
        WriteStartUpFile(sResources + "/" + base + "_gui.xml", "<rootnode/>");
        Quilvane::Resources::GetInstance()->SetResourcesFolder(sResources);
    }

protected:
    void SetUp() override
    {
        if (sLibrary.empty())
            GTEST_SKIP() << "the sine test processor library is not built";
        // Keeps the logger configured while the controllers of a test come and go.
        mKeeper = std::make_unique<controllertest::ControllerKeeper>();
    }

    static StartUpControllerPtr Initialised() { return std::make_unique<StartUpController>("Start-up Host"); }

    /** Gives a part the product's parameters and, when asked, an engine of the main processor. */
    static void OccupyPart(StartUpController& controller, std::int32_t slot, bool withEngine)
    {
        ASSERT_TRUE(controller.CreateParameters(controller.GetSlotContext(slot),
                                                controller.GetReservedTablesForUpdate(false), kStartUpProduct));
        if (!withEngine)
            return;
        PlugInsManager& manager = *controller.GetPlugInsManager();
        ASSERT_EQ(manager.GetSlotCount(), 3u);
        ASSERT_TRUE(manager.PutProcessorInstanceInSlot(manager.GetMainSlots()[static_cast<std::size_t>(slot)],
                                                       kMainProcessor, kStartUpProduct));
    }

    /** Empties the MIDI output's note queue; the number of words it held. */
    static std::size_t DrainNoteQueue(StartUpController& controller)
    {
        OutputMidiManager::NoteWord word{};
        std::size_t count = 0;
        while (controller.GetOutputMidiManager()->mNoteQueue.Pop(word))
        {
            EXPECT_EQ(word.mBytes[1], 123); // all notes off
            EXPECT_EQ(word.mBytes[2], 0);
            ++count;
        }
        return count;
    }

    std::unique_ptr<controllertest::ControllerKeeper> mKeeper;
    static std::string sLibrary;
    static std::string sResources;
};
std::string SlotStartUp::sLibrary;
std::string SlotStartUp::sResources;

/** Peak of the sine's left channel over the second half of `blocks` blocks, a note playing. */
float RenderedPeak(StartUpController& controller, int blocks)
{
    constexpr int32 kFrames = 512;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kFrames, 48000.0};
    EXPECT_EQ(controller.setupProcessing(setup), kResultOk);
    EXPECT_EQ(controller.setActive(true), kResultOk);
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        std::vector<float> left(kFrames, 0.0f), right(kFrames, 0.0f);
        float* pointers[2] = {left.data(), right.data()};
        Vst::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = pointers;
        controllertest::Events events;
        if (block == 0)
            events.Note(true, 69, 1.0f);
        Vst::ProcessData data{};
        data.numSamples = kFrames;
        data.symbolicSampleSize = Vst::kSample32;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        EXPECT_EQ(controller.process(data), kResultOk);
        if (block >= blocks / 2)
            for (const float sample : left)
                peak = std::max(peak, std::fabs(sample));
    }
    controller.setActive(false);
    return peak;
}
} // namespace

TEST_F(SlotStartUp, InitializeSetsUpSlotZeroAndTheLimitersFollowTheSlotsToTerminate)
{
    testsupport::LogLinesCapture capture({"parameters"});
    StartUpControllerPtr controller = Initialised();
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith(kBindingOk).size(), 1u); // slot 0 only: the parts are empty
        EXPECT_TRUE(capture.LinesWith(kBindingFailed).empty());
    }
    EXPECT_EQ(controller->mVisited, (std::vector<std::int32_t>{0, 1, 2}));
    // The engine of slot 0 was bound: the sine plays at full gain (a quarter of full scale).
    EXPECT_NEAR(RenderedPeak(*controller, 40), 0.25f, 0.01f);

    ASSERT_NE(controller->GetPolyLimiter(0), nullptr);
    EXPECT_EQ(controller->GetPolyLimiter(0)->GetInstrument(), kStartUpProduct);
    EXPECT_EQ(controller->GetPolyLimiter(0)->GetMode(), 0);
    for (const std::int32_t part : {1, 2})
    {
        ASSERT_NE(controller->GetPolyLimiter(part), nullptr);
        EXPECT_EQ(controller->GetPolyLimiter(part)->GetInstrument(), 0);
    }
    EXPECT_EQ(controller->GetPolyLimiter(3), nullptr);
    EXPECT_EQ(controller->GetPolyLimiter(-1), nullptr);

    // Both parts playing: every limiter takes its slot's instrument in mode 1.
    OccupyPart(*controller, 1, false);
    OccupyPart(*controller, 2, false);
    CallOnMessageThread([&] { EXPECT_TRUE(controller->SetUpSlotEngines(controller->GetSlotContext(1), {})); });
    for (const std::int32_t slot : {0, 1, 2})
    {
        EXPECT_EQ(controller->GetPolyLimiter(slot)->GetInstrument(), kStartUpProduct) << slot;
        EXPECT_EQ(controller->GetPolyLimiter(slot)->GetMode(), 1) << slot;
    }

    EXPECT_EQ(controller->terminate(), kResultOk);
    for (const std::int32_t slot : {0, 1, 2})
    {
        EXPECT_EQ(controller->GetPolyLimiter(slot)->GetInstrument(), 0) << slot;
        EXPECT_EQ(controller->GetPolyLimiter(slot)->GetMode(), 0) << slot;
    }
}

TEST_F(SlotStartUp, SetUpSlotEnginesVisitsTheSlotsOfItsContextAndReportsAFailedSlot)
{
    testsupport::LogLinesCapture capture({"parameters"});
    struct Case
    {
        const char* mName;
        std::int32_t mPart1; // 0 empty, 1 with an engine, 2 with an engine but an instrument without description
        std::int32_t mPart2;
        std::int32_t mContextSlot;
        bool mResult;
        std::size_t mBound;
        std::vector<std::string> mFailed;
        std::vector<std::int32_t> mVisited;
    };
    const Case cases[] = {
        {"slot 0, parts empty", 0, 0, 0, true, 1, {}, {0, 1, 2}},
        {"slot 0, both parts playing", 1, 1, 0, true, 3, {}, {0, 1, 2}},
        {"part 1 alone", 1, 1, 1, true, 1, {}, {1}},
        {"an empty part", 1, 0, 2, true, 0, {}, {2}},
        {"part 1 fails, slots 0 and 2 still set up", 2, 1, 0, false, 2, {"1"}, {0, 1, 2}},
        {"part 1 fails alone", 2, 0, 1, false, 0, {"1"}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        StartUpControllerPtr controller = Initialised();
        for (const auto& [slot, kind] : {std::pair{1, c.mPart1}, std::pair{2, c.mPart2}})
        {
            if (kind == 0)
                continue;
            OccupyPart(*controller, slot, true);
            if (kind == 2)
                controller->GetSlotRecord(slot).mInstrumentIndex = 77; // no parameter description
        }
        OutputMidiManager& midiOut = *controller->GetOutputMidiManager();
        midiOut.StopSendThread(); // the test reads the forwarded words itself
        midiOut.SetActive(true);
        midiOut.SetMode(2);
        DrainNoteQueue(*controller);
        controller->mVisited.clear();
        capture.Clear();

        bool result = !c.mResult;
        CallOnMessageThread(
            [&] { result = controller->SetUpSlotEngines(controller->GetSlotContext(c.mContextSlot), {}); });
        EXPECT_EQ(result, c.mResult);
        EXPECT_EQ(controller->mVisited, c.mVisited);
        // Two all-notes-off words (channels 1 and 2) for each slot visited.
        EXPECT_EQ(DrainNoteQueue(*controller), 2 * c.mVisited.size());
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith(kBindingOk).size(), c.mBound);
            std::vector<std::string> failed;
            for (const std::string& line : capture.LinesWith(kBindingFailed))
                failed.push_back(line.substr(line.find(kBindingFailed) + std::string(kBindingFailed).size(), 1));
            EXPECT_EQ(failed, c.mFailed);
        }
    }
}

TEST_F(SlotStartUp, WithoutProcessorsNothingIsSetUp)
{
    StartUpControllerPtr controller = Initialised();
    OccupyPart(*controller, 1, false);
    EXPECT_EQ(controller->terminate(), kResultOk); // the plug-ins manager is gone
    controller->mVisited.clear();
    EXPECT_TRUE(controller->SetUpSlotEngines(controller->GetSlotContext(0), {}));
    EXPECT_TRUE(controller->mVisited.empty());
}

TEST_F(SlotStartUp, APartsActionsReplaceItsOldOnesAndResolveItsOwnNames)
{
    std::vector<std::string> log; // outlives the controller, which owns the tracked actions
    StartUpControllerPtr controller = Initialised();
    const std::size_t slotZeroActions = controller->GetSlotActions().size();
    OccupyPart(*controller, 1, false);
    SlotRecord& part = controller->GetSlotRecord(1);
    const auto giveOldActions = [&] {
        for (std::size_t list = 0; list < part.mActionLists.size(); ++list)
            part.mActionLists[list].push_back(std::make_unique<StartUpTracked>(log, "list " + std::to_string(list)));
        part.mOwnedActions[0] = std::make_unique<StartUpTracked>(log, "owned");
    };
    WriteStartUpFile(sResources + "/Part_actions.xml", "<rootnode><known/><known/></rootnode>");
    testsupport::LogLinesCapture capture({"description"});

    giveOldActions();
    CallOnMessageThread([&] { controller->CreateAndAddAllParamActions(controller->GetSlotContext(1), "Part"); });
    // Each list from its last element to its first, then the owned action.
    EXPECT_EQ(log, (std::vector<std::string>{"list 0", "list 1", "list 2", "owned"}));
    EXPECT_EQ(part.mActionLists[0].size(), 2u);
    EXPECT_EQ(controller->GetSlotActions().size(), slotZeroActions);
    const std::uint32_t gain = 1000000 + kStartUpGainId;
    EXPECT_EQ(controller->mResolved, (std::vector<std::pair<std::uint32_t, std::uint32_t>>(2, {gain, 0xFFFFFFFFu})));

    // An instrument without an actions file: the old actions go, none come, nothing is logged.
    log.clear();
    giveOldActions();
    CallOnMessageThread([&] { controller->CreateAndAddAllParamActions(controller->GetSlotContext(1), "Absent"); });
    EXPECT_EQ(log, (std::vector<std::string>{"list 0", "list 1", "list 2", "owned"}));
    for (const auto& actions : part.mActionLists)
        EXPECT_TRUE(actions.empty());
    if (capture.Active())
    {
        EXPECT_TRUE(capture.LinesWith("[XML] Error on parse file ").empty());
    }
    fs::remove(sResources + "/Part_actions.xml");
}

TEST_F(SlotStartUp, TheUsersDefaultPresetIsAppliedAtInitialize)
{
    testsupport::LogLinesCapture capture({"init"});
    // The user's default preset lies in the "tmp" folder the resources have in the user's data.
    const std::string userDefault = Quilvane::Resources::GetUserTemporaryFolder(sResources) + "/defaultpreset.pref";
    const auto preset = [](const std::string& bank, float gain) {
        Quilvane::JuceQuilvaneLib::PresetData record;
        record.id.name = "Quiet";
        record.id.packName = bank;
        record.values["Gain"] = gain;
        return StateStream::ToArchiveText(record);
    };
    struct Case
    {
        const char* mName;
        std::string mFile; // empty: no file
        float mGain;
        const char* mLogged;
        bool mBrowser = true;
    };
    const Case cases[] = {
        {"a user default with its bank", preset("User", 0.5f), 0.5f, nullptr},
        {"a record without bank", preset("", 0.5f), 1.0f, nullptr},
        {"a broken file", "22 serialization::archive 19 broken", 1.0f, "Read preset failed : "},
        {"no file", "", 1.0f, "Load default preset failed - init preset path empty"},
        {"no preset browser to load through", preset("User", 0.5f), 1.0f,
         "Load default preset failed : The preset Browser Controller hasn't been created yet", false},
    };
    const std::string gui = sResources + "/" + Quilvane::stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        fs::remove(userDefault);
        if (!c.mFile.empty())
            WriteStartUpFile(userDefault, c.mFile);
        WriteStartUpFile(gui, c.mBrowser ? "<rootnode/>" : "<other/>");
        capture.Clear();
        StartUpControllerPtr controller = Initialised();
        ASSERT_TRUE(controller->Lifecycle().IsInitialized());
        EXPECT_NEAR(controller->getParamNormalized(kStartUpGainId), c.mGain, 1e-6);
        // The engine plays at the preset's gain.
        EXPECT_NEAR(RenderedPeak(*controller, 40), 0.25f * c.mGain, 0.01f);
        if (c.mLogged != nullptr && capture.Active())
        {
            EXPECT_FALSE(capture.LinesWith(c.mLogged).empty());
        }
    }
    fs::remove(userDefault);
    WriteStartUpFile(gui, "<rootnode/>");
}

TEST_F(SlotStartUp, TheDefaultPresetsNoticeIsHeardWithinInitializeAndLaterOnesOnTheMessageThread)
{
    // The preset manager's listeners touch the hardware lights and the parameters that
    // initialize is still building: a notice of the default preset is heard on the
    // initialising thread, none is left for the message thread to deliver meanwhile.
    const std::string userDefault = Quilvane::Resources::GetUserTemporaryFolder(sResources) + "/defaultpreset.pref";
    Quilvane::JuceQuilvaneLib::PresetData record;
    record.id.name = "Quiet";
    record.id.packName = "User";
    record.values["Gain"] = 0.5f;
    WriteStartUpFile(userDefault, StateStream::ToArchiveText(record));
    const std::pair<std::int32_t, std::int32_t> presetChanged{1, 0};
    StartUpControllerPtr controller;
    std::vector<std::pair<std::int32_t, std::int32_t>> heard;
    {
        controllertest::BusyMessageThread busy;
        controller = Initialised();
        ASSERT_TRUE(controller->Lifecycle().IsInitialized());
        ASSERT_NE(controller->GetPresetManager(), nullptr);
        heard = controller->GetPresetManager()->mPostedMessages;
        EXPECT_NE(std::find(heard.begin(), heard.end(), presetChanged), heard.end());

        // Once initialize is done, a load on another thread is heard on the message thread.
        Quilvane::JuceQuilvaneLib::PresetData later;
        later.id.name = "Later";
        later.id.packName = "User";
        controller->GetPresetManager()->Load(later, PresetToLoadInfo{});
        EXPECT_EQ(controller->GetPresetManager()->mPostedMessages, heard);
    }
    heard.push_back(presetChanged);
    EXPECT_TRUE(controllertest::WaitFor(
        [&] { return controller->GetPresetManager()->mPostedMessages.size() >= heard.size(); }));
    CallOnMessageThread([] {});
    EXPECT_EQ(controller->GetPresetManager()->mPostedMessages, heard);
    fs::remove(userDefault);
}

TEST_F(SlotStartUp, SlotZerosPreferencesReachItsParametersAndItsEngineAtInitialize)
{
    StartUpControllerPtr first = Initialised();
    // Gain is kept in the preferences file (the descriptors are the process's: restored below).
    ParameterDescriptor& gain = first->GetProductParamDescriptors().mVstParamDescriptors.at(kStartUpGainId);
    const std::uint64_t flags = gain.mFlags;
    gain.mFlags |= ParameterDescriptor::kSavedInPrefFile;
    EXPECT_EQ(first->terminate(), kResultOk); // saves Gain at 1
    Preferences& stored = first->GetSlotRecord(0).mPreferences;
    stored.SetFloat("Gain", 0.5f);
    ASSERT_TRUE(stored.Save());

    StartUpControllerPtr second = Initialised();
    EXPECT_NEAR(second->getParamNormalized(kStartUpGainId), 0.5, 1e-6);
    EXPECT_NEAR(RenderedPeak(*second, 40), 0.125f, 0.01f);
    EXPECT_EQ(second->terminate(), kResultOk);
    gain.mFlags = flags;
    std::filesystem::remove(stored.GetFilePath());
}

TEST_F(SlotStartUp, TheDefaultPresetsValuesReachTheEngineWhetherItHeldThemOrNot)
{
    // The binding hands the engine the parameters' values; the default preset applied just
    // after gives each its own, and the engine plays them from its first block, whichever it
    // already held. The preferences hand the engine a value of their own in between.
    const std::string userDefault = Quilvane::Resources::GetUserTemporaryFolder(sResources) + "/defaultpreset.pref";
    StartUpControllerPtr probe = Initialised();
    ParameterDescriptors& descriptors = probe->GetProductParamDescriptors();
    EXPECT_EQ(probe->terminate(), kResultOk);
    ParameterDescriptor& gain = descriptors.mVstParamDescriptors.at(kStartUpGainId);
    const std::uint64_t flags = gain.mFlags;
    struct Case
    {
        const char* mName;
        float mGain;
        float mDetune;
        std::optional<float> mPreferredGain; // kept in the preferences file
    };
    const Case cases[] = {
        {"both as the defaults", 1.0f, 0.5f, std::nullopt},
        {"the gain other than its default", 0.5f, 0.5f, std::nullopt},
        {"both other than their defaults", 0.25f, 0.75f, std::nullopt},
        {"the default gain over a preferred one", 1.0f, 0.5f, 0.5f},
        {"a gain other than the preferred one", 0.75f, 0.5f, 0.5f},
        {"the preferred gain itself", 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Quilvane::JuceQuilvaneLib::PresetData record;
        record.id.name = "Start";
        record.id.packName = "User";
        record.values["Gain"] = c.mGain;
        record.values["Detune"] = c.mDetune;
        WriteStartUpFile(userDefault, StateStream::ToArchiveText(record));
        std::string preferences;
        if (c.mPreferredGain)
        {
            gain.mFlags |= ParameterDescriptor::kSavedInPrefFile;
            StartUpControllerPtr first = Initialised();
            EXPECT_EQ(first->terminate(), kResultOk);
            Preferences& stored = first->GetSlotRecord(0).mPreferences;
            stored.SetFloat("Gain", *c.mPreferredGain);
            ASSERT_TRUE(stored.Save());
            preferences = stored.GetFilePath();
        }
        StartUpControllerPtr controller = Initialised();
        ASSERT_TRUE(controller->Lifecycle().IsInitialized());
        EXPECT_NEAR(controller->getParamNormalized(kStartUpGainId), c.mGain, 1e-6);
        EXPECT_NEAR(controller->getParamNormalized(kStartUpGainId + 1), c.mDetune, 1e-6);
        // The engine plays the preset's gain from its first blocks on.
        EXPECT_NEAR(RenderedPeak(*controller, 40), 0.25f * c.mGain, 0.01f);
        PlugInHandler& engine = *controller->GetPlugInsManager()->GetMainSlots()[0].mHandler;
        const auto engineValue = [&](Vst::ParamID id) {
            float value = -1.0f;
            EXPECT_TRUE(engine.GetValue(
                static_cast<std::int32_t>(descriptors.mVstParamDescriptors.at(id).mEngineParamId), &value));
            return value;
        };
        EXPECT_EQ(engineValue(kStartUpGainId), c.mGain);
        EXPECT_EQ(engineValue(kStartUpGainId + 1), c.mDetune);
        EXPECT_EQ(controller->terminate(), kResultOk);
        gain.mFlags = flags;
        if (!preferences.empty())
            fs::remove(preferences);
    }
    fs::remove(userDefault);
}
