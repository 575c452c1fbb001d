// The host's state chunk and the preset records behind it: the stream helpers
// (foreign bytes before the archive, VST2 banks), the controller's
// getState/setState between two instances, and the undo glue (recorded
// parameter changes, a preset load as one undo step). The archive form itself
// is StateArchiveTest's.

#include "ControllerTestSupport.h"
#include "SlotRecordsTestAccess.h"
#include "StateSampleRecord.h"
#include "../../jucequilvanelib/tests/PresetBrowser/DatabaseLockHolder.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/HostDetection.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/ParameterUndoableChange.h"
#include "Undo/UndoSystem.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ResourceFiles.h"
#include "VST3/StateStream.h"

#include "Preset/MissingFilePopup.h"
#include "Preset/PrefixTrim.h"
#include "Preset/PresetTextArchive.h"
#include "Resources.h"
#include "stlutils.h"

#include "public.sdk/source/common/memorystream.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <boost/archive/text_iarchive.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;

namespace
{
/** A stream holding `bytes`, positioned at 0. */
IPtr<MemoryStream> StreamOf(const std::string& bytes)
{
    auto stream = owned(new MemoryStream());
    int32 written = 0;
    if (!bytes.empty())
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

std::string BytesOf(MemoryStream& stream)
{
    return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
}

std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

/** The chunk as a restore brings it up to date (the legacy conversions of the reader), written
    again: what an instance that restored `chunk` saves. */
std::string RestoredForm(const std::string& chunk)
{
    PresetData record;
    StateStream::ReadFromArchiveText(record, chunk);
    PresetData::ApplyLegacyConversions(record);
    return StateStream::ToArchiveText(record);
}

/** A VST2 bank ("CcnK" block of `kind`), optionally with the chunk and the "VstW" header. */
std::string Vst2Bank(const std::string& kind, const std::string& chunk, bool wrapped)
{
    std::string bank = "CcnK" + BigEndian(static_cast<std::uint32_t>(152 + chunk.size())) + kind + BigEndian(2) +
                       "Qlvn" + BigEndian(1) + BigEndian(1) + std::string(128, '\0');
    if (kind == "FBCh")
        bank += BigEndian(static_cast<std::uint32_t>(chunk.size())) + chunk;
    if (wrapped)
        bank = "VstW" + BigEndian(8) + BigEndian(1) + BigEndian(0) + bank;
    return bank;
}
} // namespace

// ---------------------------------------------------------------------------
// Stream helpers

TEST(StateStream, FindsTheArchiveBehindForeignBytes)
{
    const std::string archive = StateStream::ToArchiveText(statetest::SampleRecord());
    const struct
    {
        const char* mWhat;
        std::string mBytes;
        std::size_t mExpected;
    } cases[] = {
        {"archive at the start", archive, 0},
        {"garbage prefix", "GARBAGE\x01\x02" + archive, 9},
        {"two signatures: the second", "22 serialization::archive x" + archive, 27},
        {"no signature: the position", "nothing here", 0},
    };
    for (const auto& entry : cases)
    {
        auto stream = StreamOf("##" + entry.mBytes);
        stream->seek(2, IBStream::kIBSeekSet, nullptr);
        StateStream::SeekToArchiveSignature(*stream);
        int64 position = 0;
        stream->tell(&position);
        EXPECT_EQ(position, static_cast<int64>(2 + entry.mExpected)) << entry.mWhat;
    }
    auto stream = StreamOf("x" + archive);
    EXPECT_FALSE(StateStream::StartsWithArchiveSignature(*stream));
    stream->seek(1, IBStream::kIBSeekSet, nullptr);
    EXPECT_TRUE(StateStream::StartsWithArchiveSignature(*stream));
    int64 position = 0;
    stream->tell(&position);
    EXPECT_EQ(position, 1);
    // Not longer than the signature: no.
    EXPECT_FALSE(StateStream::StartsWithArchiveSignature(
        *StreamOf(std::string(Quilvane::JuceQuilvaneLib::kPresetArchiveSignature))));
}

TEST(StateStream, ReadsVst2BanksAndRefusesBrokenOnes)
{
    const std::string archive = StateStream::ToArchiveText(statetest::SampleRecord());
    for (const bool wrapped : {false, true})
    {
        auto stream = StreamOf(Vst2Bank("FBCh", archive, wrapped));
        const auto bank = StateStream::ReadVst2Bank(*stream);
        ASSERT_TRUE(bank.has_value()) << wrapped;
        ASSERT_TRUE(bank->mChunk.has_value());
        EXPECT_EQ(*bank->mChunk, archive);
    }
    const auto programs = StateStream::ReadVst2Bank(*StreamOf(Vst2Bank("FxBk", "", false)));
    ASSERT_TRUE(programs.has_value());
    EXPECT_FALSE(programs->mChunk.has_value());

    // Not a bank: nothing, and the position is kept.
    for (const std::string& bytes : {archive, std::string("CcnK"), std::string("Ccn"), std::string()})
    {
        auto stream = StreamOf(bytes);
        EXPECT_FALSE(StateStream::ReadVst2Bank(*stream).has_value());
        int64 position = -1;
        stream->tell(&position);
        EXPECT_EQ(position, 0);
    }
    // A chunk size beyond the data, or a wrapper header size that lies, is refused.
    std::string lying = Vst2Bank("FBCh", archive, false);
    lying.replace(156, 4, BigEndian(0x7FFFFFF0u));
    EXPECT_THROW(StateStream::ReadVst2Bank(*StreamOf(lying)), std::runtime_error);
    std::string truncated = Vst2Bank("FBCh", archive, false);
    truncated.resize(truncated.size() - 10);
    EXPECT_THROW(StateStream::ReadVst2Bank(*StreamOf(truncated)), std::runtime_error);
    std::string badWrapper = Vst2Bank("FBCh", archive, true);
    badWrapper.replace(4, 4, BigEndian(0xFFFFFF00u));
    EXPECT_THROW(StateStream::ReadVst2Bank(*StreamOf(badWrapper)), std::runtime_error);
}

// ---------------------------------------------------------------------------
// The controller

namespace
{
constexpr Vst::ParamID kStateCutoff = 2;
constexpr Vst::ParamID kStateLevel = 3;
constexpr Vst::ParamID kStateMode = 4;

using controllertest::ControllerPtr;
using controllertest::WaitFor;

/** The product instrument's descriptor set (the catalog's, which the controllers share). */
ParameterDescriptors& ProductDescriptors()
{
    return InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(
        static_cast<std::uint32_t>(IControllerFace::kProductIndex));
}

class ControllerState : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controller-state",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Mode\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Data Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
            // Editor feedback as the product describes it: a level and a data block.
            "<param name=\"Meter\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" savedinstate=\"0\" "
            "savedinpreset=\"0\" notsetmodified=\"1\" ignoreonload=\"1\" historyignorefromprocessor=\"1\"/>\n"
            "<param name=\"Feedback Block\" datasize=\"8\" transmittedtoprocessor=\"0\" savedinstate=\"0\" "
            "savedinpreset=\"0\" notsetmodified=\"1\" ignoreonload=\"1\" historyignorefromprocessor=\"1\"/>\n");
    }

    static ControllerPtr Initialised()
    {
        ControllerPtr controller(new BaseController());
        EXPECT_EQ(controller->initialize(nullptr), kResultOk);
        return controller;
    }

    /** Waits until the controller's preset database, opened on a thread of its own, has
        arrived on the message thread, where its rows (the playlists) can be read. */
    static void WaitForPresetDatabase(BaseController& controller)
    {
        Quilvane::JuceQuilvaneLib::PresetBrowserController& browser =
            controller.GetPresetManager()->RequireBrowserController();
        EXPECT_TRUE(WaitFor([&] { return browser.Fill().HasDatabaseArrived(); }, std::chrono::seconds(60)));
    }

    static std::string SaveState(BaseController& controller)
    {
        auto stream = owned(new MemoryStream());
        EXPECT_EQ(controller.getState(stream), kResultOk);
        return BytesOf(*stream);
    }

    /** setState, then waits until the message thread applied it. */
    static tresult Restore(BaseController& controller, const std::string& bytes, bool expectApplied = true)
    {
        const std::int32_t loads = controller.GetPresetManager()->mLoadCount;
        const tresult result = controller.setState(StreamOf(bytes));
        if (expectApplied)
            EXPECT_TRUE(WaitFor([&] { return controller.GetPresetManager()->mLoadCount > loads; }));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return result;
    }

    /** A host change, which reaches the parameter through the message thread: waits for it. */
    static void SetFromHost(BaseController& controller, Vst::ParamID id, double value)
    {
        controller.setParamNormalized(id, value);
        EXPECT_TRUE(WaitFor([&] { return Value(controller, id) == static_cast<float>(value); })) << id;
    }

    static float Value(BaseController& controller, std::uint32_t id)
    {
        return controller.HostParams().GetHostParameters().getParameter(id)->GetValue().GetFloat();
    }

    static std::vector<double> AllNormalized(BaseController& controller)
    {
        std::vector<double> values;
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
            values.push_back(controller.getParamNormalized(static_cast<Vst::ParamID>(i)));
        return values;
    }
};
} // namespace

TEST_F(ControllerState, StateRoundTripsBetweenTwoInstances)
{
    ControllerPtr source = Initialised();
    SetFromHost(*source, kStateCutoff, 0.8125);
    SetFromHost(*source, kStateLevel, static_cast<double>(0.3333333f)); // the model keeps floats
    SetFromHost(*source, kStateMode, 1.0);
    const std::string chunk = SaveState(*source);
    // Archive header, then tracking flag and class version of the record and of its identity.
    ASSERT_EQ(chunk.rfind("22 serialization::archive 10 0 7 0 7 ", 0), 0u) << chunk.substr(0, 60);

    ControllerPtr target = Initialised();
    EXPECT_NE(AllNormalized(*target), AllNormalized(*source));
    EXPECT_EQ(Restore(*target, chunk), kResultOk);
    EXPECT_EQ(AllNormalized(*target), AllNormalized(*source));
    EXPECT_EQ(Value(*target, kStateLevel), Value(*source, kStateLevel));
    EXPECT_TRUE(target->StateStore().IsStateRestored());
    EXPECT_FALSE(target->IsApplyingPresetData());
    // Saved again, the chunk is the one read, as the restore brought it up to date, byte for
    // byte; from then on saving and restoring changes nothing.
    const std::string again = SaveState(*target);
    EXPECT_EQ(again, RestoredForm(chunk));
    EXPECT_EQ(RestoredForm(again), again);
    ControllerPtr third = Initialised();
    EXPECT_EQ(Restore(*third, again), kResultOk);
    EXPECT_EQ(SaveState(*third), again);

    // The record carries the reserved entries and the placeholder identity.
    PresetData saved;
    StateStream::ReadFromArchiveText(saved, chunk);
    EXPECT_EQ(saved.id.name, "STATE");
    EXPECT_EQ(saved.id.packName, "STATE");
    // The host's automation modified the preset.
    EXPECT_EQ(saved.textValues.at("__STATE__RESERVED__MODIFIED"), "1");
    EXPECT_EQ(saved.textValues.count("__STATE__RESERVED__MIDICONFIG"), 1u);
    EXPECT_EQ(saved.textValues.count("__STATE__RESERVED__LIKED"), 0u);
    EXPECT_EQ(saved.values.at("Cutoff"), Value(*source, kStateCutoff));
    // MIDI helpers and program changes are not part of the state.
    EXPECT_EQ(saved.values.count("VST_ProgramChange_0"), 0u);
}

TEST_F(ControllerState, TheStateHoldsTheParametersRecordsValuesInItsOwnWriting)
{
    // Values at the extremes and the smallest step, before and after host changes: the saved
    // state holds exactly the values of the parameters' record and is that record's own
    // writing.
    ControllerPtr source = Initialised();
    const struct
    {
        Vst::ParamID mId;
        double mValue;
    } changes[] = {{kStateCutoff, 1.0}, {kStateLevel, static_cast<double>(1.0e-7f)}, {kStateMode, 0.0}};
    for (std::size_t step = 0; step <= std::size(changes); ++step)
    {
        if (step > 0)
            SetFromHost(*source, changes[step - 1].mId, changes[step - 1].mValue);
        const std::string chunk = SaveState(*source);
        PresetData saved;
        StateStream::ReadFromArchiveText(saved, chunk);
        EXPECT_EQ(saved.values, source->StateStore().BuildPresetDataFromParameters().values) << step;
        EXPECT_EQ(StateStream::ToArchiveText(saved), chunk) << step;
    }
}

TEST_F(ControllerState, IdentityTextsAndTheModifiedMarkFollowThePresetManager)
{
    ControllerPtr source = Initialised();
    PresetManager& manager = *source->GetPresetManager();
    const struct
    {
        const char* mName;
        const char* mBank;
        const char* mSavedName;
        const char* mSavedBank;
    } cases[] = {{"Pad", "", "STATE", "STATE"}, {"", "Bank", "STATE", "STATE"}, {"Pad", "Bank", "Pad", "Bank"}};
    for (const auto& entry : cases)
    {
        manager.mCurrentPreset.name = entry.mName;
        manager.mCurrentPreset.packName = entry.mBank;
        PresetData saved;
        StateStream::ReadFromArchiveText(saved, SaveState(*source));
        EXPECT_EQ(saved.id.name, entry.mSavedName);
        EXPECT_EQ(saved.id.packName, entry.mSavedBank);
    }
    // Liked view with a preset that is not liked writes no entry; with a liked one it does.
    manager.RequireBrowserController().View().SetViewMode(1);
    PresetData saved;
    StateStream::ReadFromArchiveText(saved, SaveState(*source));
    EXPECT_EQ(saved.textValues.count("__STATE__RESERVED__LIKED"), 0u);
    manager.mCurrentPreset.isFavorite = true;
    manager.mModified = true;
    const std::string chunk = SaveState(*source);
    StateStream::ReadFromArchiveText(saved, chunk);
    EXPECT_EQ(saved.textValues.at("__STATE__RESERVED__LIKED"), "1");
    EXPECT_EQ(saved.textValues.at("__STATE__RESERVED__MODIFIED"), "1");

    ControllerPtr target = Initialised();
    Restore(*target, chunk);
    EXPECT_TRUE(target->GetPresetManager()->mModified);
    EXPECT_EQ(target->GetPresetManager()->mCurrentPreset.name, "Pad");
    EXPECT_EQ(target->GetPresetManager()->RequireBrowserController().View().GetViewMode(), 1);
    EXPECT_TRUE(target->GetPresetManager()->RequireBrowserController().View().IsRestoredFromState());
}

TEST_F(ControllerState, AcceptedForeignFormsRestoreLikeANativeChunk)
{
    ControllerPtr source = Initialised();
    SetFromHost(*source, kStateCutoff, 0.0625);
    const std::string chunk = SaveState(*source);
    const struct
    {
        const char* mWhat;
        std::string mBytes;
    } cases[] = {
        {"garbage prefix", std::string("\x00\x13garbage-before-the-archive", 28) + chunk},
        {"VST2 bank", Vst2Bank("FBCh", chunk, false)},
        {"wrapped VST2 bank", Vst2Bank("FBCh", chunk, true)},
    };
    for (const auto& entry : cases)
    {
        ControllerPtr target = Initialised();
        EXPECT_EQ(Restore(*target, entry.mBytes), kResultOk) << entry.mWhat;
        EXPECT_EQ(target->getParamNormalized(kStateCutoff), source->getParamNormalized(kStateCutoff)) << entry.mWhat;
        EXPECT_TRUE(target->StateStore().GetStatePresetData().id.fromState);
    }
}

TEST_F(ControllerState, RefusedChunksLeaveTheInstrumentAsItWas)
{
    ControllerPtr source = Initialised();
    SetFromHost(*source, kStateCutoff, 0.75);
    const std::string chunk = SaveState(*source);

    ControllerPtr target = Initialised();
    SetFromHost(*target, kStateCutoff, 0.125);
    // A good state first: the state record keeps it through the refused ones.
    Restore(*target, chunk);
    const PresetData goodState = target->StateStore().GetStatePresetData();
    SetFromHost(*target, kStateCutoff, 0.125);
    const std::vector<double> before = AllNormalized(*target);

    std::mt19937 random(99);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string hugeLength = chunk;
    hugeLength.replace(hugeLength.find("5 STATE"), 1, "99999999999");
    const struct
    {
        const char* mWhat;
        std::string mBytes;
        tresult mResult;
    } cases[] = {
        {"truncated chunk", chunk.substr(0, chunk.size() / 2), kResultFalse},
        {"random bytes", noise, kResultFalse},
        {"no archive at all", "just some text without any archive", kResultFalse},
        {"hostile text length", hugeLength, kResultFalse},
        {"VST2 bank of programs", Vst2Bank("FxBk", "", false), kResultFalse},
        {"VST2 bank with a truncated chunk", Vst2Bank("FBCh", chunk, false).substr(0, 400), kResultFalse},
        {"empty stream", "", kResultOk},
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ(Restore(*target, entry.mBytes, false), entry.mResult) << entry.mWhat;
        EXPECT_EQ(AllNormalized(*target), before) << entry.mWhat;
        EXPECT_EQ(target->StateStore().GetStatePresetData(), goodState) << entry.mWhat;
        EXPECT_FALSE(target->IsApplyingPresetData());
    }
    EXPECT_EQ(target->setState(nullptr), kResultOk);
    // An oversized stream is refused before it is read.
    auto oversized = owned(new MemoryStream());
    oversized->setSize(static_cast<TSize>(StateStream::kMaxArchiveBytes + 1));
    EXPECT_EQ(target->setState(oversized), kResultFalse);
    EXPECT_EQ(AllNormalized(*target), before);
    // A readable chunk with data larger than its parameter holds: that entry is not applied.
    PresetData oversizedData;
    StateStream::ReadFromArchiveText(oversizedData, chunk);
    oversizedData.textValues["Data Blob"] = std::string(1000, 'x');
    EXPECT_EQ(Restore(*target, StateStream::ToArchiveText(oversizedData)), kResultOk);
    const std::optional<std::uint32_t> blob = ProductDescriptors().FindParamId("Data Blob");
    ASSERT_TRUE(blob.has_value());
    EXPECT_LE(Quilvane::WrapperLib::FindParamInterface(ParamIdInSlot(*blob, 0), target->SlotEngines().Context(0))
                  ->GetValue()
                  .GetSize(),
              8u);
}

namespace
{
/** One playlist, "Live", whose items are "u-1" and "u-2"; records what the restore selects. */
class RecordingPlaylists : public Quilvane::JuceQuilvaneLib::IPlaylistController
{
public:
    bool PlaylistExists(const std::string& name) const override { return name == "Live"; }
    void SetPlaylist(const std::string& name) override { mCalls.push_back("playlist " + name); }
    bool SelectItemByUuid(const std::string& uuid) override
    {
        mCalls.push_back("item " + uuid);
        return uuid == "u-1" || uuid == "u-2";
    }
    bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) override
    {
        mCalls.push_back("song " + std::to_string(song) + " preset " + std::to_string(preset) +
                         (positionOnly ? " position" : " load"));
        return true;
    }
    std::string GetCurrentPlaylistName() const override { return "Live"; }
    std::string GetCurrentItemUuid() const override { return {}; }
    std::vector<std::string> mCalls;
};

/** A controller whose initialised flag a test may clear (as before `initialize` ended). */
class InitFlagController : public BaseController
{
public:
    void SetInitialisedFlag(bool on) { mLifecycle->SetInitialized(on); }
};
} // namespace

TEST_F(ControllerState, RestoredBrowserEntriesSelectOnlyPlaylistsThatExist)
{
    auto* raw = new InitFlagController();
    ControllerPtr controller(raw);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    WaitForPresetDatabase(*controller);
    PresetManager& manager = *controller->GetPresetManager();
    Quilvane::JuceQuilvaneLib::PresetBrowserController& browser = manager.RequireBrowserController();
    RecordingPlaylists playlists;
    browser.mPlaylistController = &playlists;
    PresetData base;
    StateStream::ReadFromArchiveText(base, SaveState(*controller));
    const std::string liked = "__STATE__RESERVED__LIKED";
    const std::string playlist = "__STATE__RESERVED__PL";
    const std::string item = "__STATE__RESERVED__PL__UUID";
    const struct
    {
        const char* mWhat;
        std::map<std::string, std::string> mTexts;
        std::vector<std::string> mCalls;
        bool mRestored;
    } cases[] = {
        {"liked, playlist gone", {{liked, "1"}, {playlist, "Gone"}, {item, "u-2"}}, {}, true},
        {"playlist gone", {{playlist, "Gone"}, {item, "u-2"}}, {}, false},
        {"known item", {{playlist, "Live"}, {item, "u-2"}}, {"playlist Live", "item u-2"}, true},
        {"unknown item",
         {{playlist, "Live"}, {item, "u-9"}},
         {"playlist Live", "item u-9", "song 0 preset 0 position"},
         true},
        {"no item", {{playlist, "Live"}}, {"playlist Live"}, true},
        {"item alone", {{item, "u-2"}}, {}, false},
    };
    for (const auto& entry : cases)
    {
        PresetData data = base;
        for (const std::string& key : {liked, playlist, item})
            data.textValues.erase(key);
        for (const auto& [key, value] : entry.mTexts)
            data.textValues[key] = value;
        playlists.mCalls.clear();
        browser.View().SetRestoredFromState(!entry.mRestored);
        Quilvane::WrapperLib::CallOnMessageThread([&] { controller->StateStore().SetStateFromPresetData(data, true); });
        EXPECT_EQ(playlists.mCalls, entry.mCalls) << entry.mWhat;
        EXPECT_EQ(browser.View().IsRestoredFromState(), entry.mRestored) << entry.mWhat;
        for (const std::string& key : {liked, playlist, item})
            EXPECT_EQ(data.textValues.count(key), 0u) << entry.mWhat << " " << key;
        EXPECT_FALSE(controller->IsApplyingPresetData());
    }

    // The modified mark comes back only when asked for and once the controller is initialised;
    // otherwise its entry stays in the record.
    const struct
    {
        bool mRestoreModified;
        bool mInitialised;
        bool mMarked;
    } modifiedCases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& entry : modifiedCases)
    {
        PresetData data = base;
        data.textValues["__STATE__RESERVED__MODIFIED"] = "1";
        manager.mModified = false;
        raw->SetInitialisedFlag(entry.mInitialised);
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { controller->StateStore().SetStateFromPresetData(data, entry.mRestoreModified); });
        raw->SetInitialisedFlag(true);
        EXPECT_EQ(manager.mModified, entry.mMarked) << entry.mRestoreModified << entry.mInitialised;
        EXPECT_EQ(data.textValues.count("__STATE__RESERVED__MODIFIED"), entry.mMarked ? 0u : 1u)
            << entry.mRestoreModified << entry.mInitialised;
    }
    browser.mPlaylistController = nullptr;
}

// While the preset database still waits for another process's write lock, a restored
// playlist is not selected yet: a state saved meanwhile holds the restored one, a second
// restore replaces the first, and on arrival only the last is selected, once.
TEST_F(ControllerState, APlaylistRestoredBeforeTheDatabaseArrivesIsSelectedOnArrivalAndSavedMeanwhile)
{
    std::string database;
    {
        ControllerPtr first = Initialised();
        WaitForPresetDatabase(*first);
        database = first->GetPresetManager()->RequireBrowserController().GetModel().GetDatabasePath();
        EXPECT_TRUE(WaitFor([&] { return !first->GetPresetManager()->RequireBrowserController().Fill().HasFillJob(); },
                            std::chrono::seconds(60)));
    }
    ASSERT_FALSE(database.empty());
    LockHolder holder(database, 60000, "UPDATE Status SET value = value WHERE name = 'UpdateCounter'");
    ASSERT_TRUE(holder.WaitUntilHeld());

    ControllerPtr controller(new BaseController());
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    Quilvane::JuceQuilvaneLib::PresetBrowserController& browser =
        controller->GetPresetManager()->RequireBrowserController();
    RecordingPlaylists playlists;
    PresetData base;
    StateStream::ReadFromArchiveText(base, SaveState(*controller));
    const auto restoring = [&](const char* item) {
        PresetData data = base;
        data.textValues["__STATE__RESERVED__PL"] = "Live";
        data.textValues["__STATE__RESERVED__PL__UUID"] = item;
        Quilvane::WrapperLib::CallOnMessageThread([&] { controller->StateStore().SetStateFromPresetData(data, true); });
    };
    Quilvane::WrapperLib::CallOnMessageThread([&] { browser.mPlaylistController = &playlists; });
    restoring("u-1");
    restoring("u-2");
    EXPECT_FALSE(browser.Fill().HasDatabaseArrived());
    EXPECT_TRUE(playlists.mCalls.empty());
    PresetData saved;
    StateStream::ReadFromArchiveText(saved, SaveState(*controller));
    EXPECT_EQ(saved.textValues["__STATE__RESERVED__PL"], "Live");
    EXPECT_EQ(saved.textValues["__STATE__RESERVED__PL__UUID"], "u-2");

    holder.ReleaseAndWait();
    WaitForPresetDatabase(*controller);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        EXPECT_EQ(playlists.mCalls, (std::vector<std::string>{"playlist Live", "item u-2"}));
        EXPECT_TRUE(browser.View().IsRestoredFromState());
    });
    EXPECT_TRUE(WaitFor([&] { return !browser.Fill().HasFillJob(); }, std::chrono::seconds(60)));
    Quilvane::WrapperLib::CallOnMessageThread([&] { browser.mPlaylistController = nullptr; });
}

namespace
{
/** Records on which thread the host hears each restart request. */
class ThreadRecordingHandler : public controllertest::RecordingHandler
{
public:
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        mRestartThreads.push_back(std::this_thread::get_id());
        return RecordingHandler::restartComponent(flags);
    }
    std::vector<std::thread::id> mRestartThreads;
};

/** The time `call` takes. */
template <class Call>
std::chrono::steady_clock::duration Timed(Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
}

/** The longest a host call may take while the message thread is busy: its one
    bounded wait, and a margin for a loaded machine. */
constexpr auto kBoundedCall = Quilvane::WrapperLib::kMessageThreadWaitLimit + std::chrono::seconds(2);
} // namespace

TEST_F(ControllerState, TheHostHearsOfARestoredStateOnTheThreadThatGaveIt)
{
    ControllerPtr source = Initialised();
    SetFromHost(*source, kStateCutoff, 0.8125);
    const std::string chunk = SaveState(*source);

    ControllerPtr target = Initialised();
    ThreadRecordingHandler handler;
    target->setComponentHandler(&handler);
    // The test's thread and a thread of its own each act as the host's UI thread.
    EXPECT_EQ(target->setState(StreamOf(chunk)), kResultOk);
    std::thread::id other;
    std::thread([&] {
        other = std::this_thread::get_id();
        EXPECT_EQ(target->setState(StreamOf(chunk)), kResultOk);
    }).join();
    // A refused chunk changes nothing and asks for no restart.
    EXPECT_EQ(target->setState(StreamOf("no archive here")), kResultFalse);
    target->setComponentHandler(nullptr);
    EXPECT_EQ(handler.mRestarts, (std::vector<int32>{Vst::kParamValuesChanged, Vst::kParamValuesChanged}));
    EXPECT_EQ(handler.mRestartThreads, (std::vector<std::thread::id>{std::this_thread::get_id(), other}));
    EXPECT_EQ(target->getParamNormalized(kStateCutoff), source->getParamNormalized(kStateCutoff));
}

TEST_F(ControllerState, HostCallsReturnInBoundedTimeWhileTheMessageThreadIsBusy)
{
    ControllerPtr source = Initialised();
    SetFromHost(*source, kStateCutoff, 0.8125);
    const std::string chunk = SaveState(*source);

    ControllerPtr target = Initialised();
    SetFromHost(*target, kStateCutoff, 0.125);
    const std::vector<double> before = AllNormalized(*target);
    const std::string beforeChunk = SaveState(*target);
    const PresetData beforeState = target->StateStore().GetStatePresetData();
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
    {
        controllertest::BusyMessageThread busy;
        // The state is not taken up in time: refused, and nothing of it is kept.
        tresult result = kResultOk;
        EXPECT_LT(Timed([&] { result = target->setState(StreamOf(chunk)); }), kBoundedCall);
        EXPECT_EQ(result, kResultFalse);
        EXPECT_EQ(AllNormalized(*target), before);
        EXPECT_EQ(target->StateStore().GetStatePresetData(), beforeState);
        EXPECT_FALSE(target->StateStore().IsStateRestored());
        EXPECT_EQ(SaveState(*target), beforeChunk);
        // Set-up, activation and processing release do not hang either.
        EXPECT_LT(Timed([&] { result = target->setupProcessing(setup); }), kBoundedCall);
        EXPECT_EQ(result, kResultOk);
        EXPECT_LT(Timed([&] {
                      EXPECT_EQ(target->setActive(true), kResultOk);
                      EXPECT_EQ(target->setProcessing(true), kResultOk);
                      EXPECT_EQ(target->setProcessing(false), kResultOk);
                      EXPECT_EQ(target->setActive(false), kResultOk);
                  }),
                  kBoundedCall);
    }
    // The withdrawn state never arrives; the instance works as before.
    EXPECT_TRUE(WaitFor([] { return true; }));
    EXPECT_EQ(AllNormalized(*target), before);
    EXPECT_EQ(target->setupProcessing(setup), kResultOk);
    EXPECT_EQ(Restore(*target, chunk), kResultOk);
    EXPECT_EQ(AllNormalized(*target), AllNormalized(*source));
    EXPECT_TRUE(target->StateStore().IsStateRestored());
    EXPECT_EQ(SaveState(*target), RestoredForm(chunk));
}

TEST_F(ControllerState, ATerminateTheBusyMessageThreadCannotTakeRunsAfterIt)
{
    // Another instance keeps the message loop of the process running throughout.
    ControllerPtr other = Initialised();
    const std::int32_t living = BaseControllerInitFirst::GetControllerCount();
    auto* controller = new BaseController();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    {
        controllertest::BusyMessageThread busy;
        tresult result = kResultFalse;
        EXPECT_LT(Timed([&] { result = controller->terminate(); }), kBoundedCall);
        EXPECT_EQ(result, kResultOk);
        // Initialising again before the teardown ran would build under it: refused.
        EXPECT_EQ(controller->initialize(nullptr), kResultFalse);
        // The host lets go; the queued teardown keeps the controller.
        controller->release();
        EXPECT_EQ(BaseControllerInitFirst::GetControllerCount(), living + 1);
    }
    // Once the message thread is free the teardown runs and the controller goes.
    EXPECT_TRUE(WaitFor([&] { return BaseControllerInitFirst::GetControllerCount() == living; }));
    // The other instance still restores and saves.
    EXPECT_EQ(Restore(*other, SaveState(*other)), kResultOk);
}

TEST_F(ControllerState, RefusedChunksAreLoggedWithTheirReason)
{
    ControllerPtr source = Initialised();
    const std::string chunk = SaveState(*source);
    ControllerPtr target = Initialised();
    testsupport::LogLinesCapture capture({"state", "preset"});
    REQUIRE_LOG_LINES(capture);
    const struct
    {
        const char* mWhat;
        std::string mBytes;
        std::vector<std::string> mLogged;
        std::vector<std::string> mNotLogged;
    } cases[] = {
        {"empty stream", "", {"Error when writing file to stream", "Size null", "setState error2"}, {}},
        {"no archive at all",
         "just some text without any archive",
         {"No VST3 State found in IBstream", "setState error1"},
         {"Size null"}},
        {"VST2 bank of programs", Vst2Bank("FxBk", "", false), {"setState error1"}, {"No VST3 State found"}},
        {"foreign bytes in front", "\x01\x02junk" + chunk, {"[setState] Bank:STATE Preset:STATE"}, {"setState error"}},
    };
    for (const auto& entry : cases)
    {
        capture.Clear();
        Restore(*target, entry.mBytes, false);
        for (const std::string& text : entry.mLogged)
            EXPECT_FALSE(capture.LinesWith(text).empty()) << entry.mWhat << ": " << text;
        for (const std::string& text : entry.mNotLogged)
            EXPECT_TRUE(capture.LinesWith(text).empty()) << entry.mWhat << ": " << text;
    }
    capture.Clear();
    EXPECT_EQ(target->setState(nullptr), kResultOk);
    EXPECT_FALSE(capture.LinesWith("Empty state").empty());
    SaveState(*target);
    EXPECT_FALSE(capture.LinesWith("[getState] Bank:STATE Preset:STATE").empty());
}

// ---------------------------------------------------------------------------
// Undo glue

TEST_F(ControllerState, APresetLoadIsOneUndoStep)
{
    ControllerPtr controller = Initialised();
    UndoSystem& undo = *controller->GetUndoSystem();
    PresetManager& manager = *controller->GetPresetManager();
    const float cutoffBefore = Value(*controller, kStateCutoff);
    const float levelBefore = Value(*controller, kStateLevel);

    PresetData preset;
    preset.id = PresetDataId("Factory", "Bright", "", "", 0);
    preset.values = {{"Cutoff", 0.9f}, {"Level", 0.7f}};
    manager.Load(preset, PresetToLoadInfo{"Bright", 0});
    EXPECT_EQ(Value(*controller, kStateCutoff), 0.9f);
    ASSERT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_EQ(undo.GetTransaction(1).mChanges.size(), 1u);
    EXPECT_TRUE(undo.IsEnabled()); // recording is back on after the load

    ASSERT_TRUE(undo.Undo());
    EXPECT_TRUE(WaitFor([&] { return !undo.IsBusy(); }));
    EXPECT_EQ(Value(*controller, kStateCutoff), cutoffBefore);
    EXPECT_EQ(Value(*controller, kStateLevel), levelBefore);
    EXPECT_EQ(undo.GetTransactionCount(), 1u); // undoing records nothing new

    // With undo disabled a load records nothing.
    controller->StateStore().SetUndoEnabled(false, true);
    EXPECT_EQ(undo.GetTransactionCount(), 0u);
    manager.Load(preset, PresetToLoadInfo{});
    EXPECT_EQ(undo.GetTransactionCount(), 0u);
}

TEST_F(ControllerState, EngineFeedbackIsNeitherSavedNorRestoredNorUndoneAndLeavesThePresetUnmodified)
{
    const auto id = [](const char* name) {
        const auto [index, found] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    };
    const std::uint32_t meter = id("Meter");
    const std::uint32_t block = id("Feedback Block");
    constexpr std::int32_t kEngineSource = 3;
    ControllerPtr source = Initialised();
    UndoSystem& undo = *source->GetUndoSystem();
    source->GetPresetManager()->mModified = false;
    const std::size_t steps = undo.GetTransactionCount();
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    source->SetParamData(kEngineSource, meter, ParamValue(0.75f));
    source->SetParamData(kEngineSource, block, ParamValue(bytes, sizeof bytes));
    Quilvane::WrapperLib::CallOnMessageThread([] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    EXPECT_EQ(source->GetParamFloat(meter), 0.75f);
    EXPECT_EQ(undo.GetTransactionCount(), steps);
    EXPECT_FALSE(source->GetPresetManager()->mModified);

    const std::string chunk = SaveState(*source);
    PresetData saved;
    StateStream::ReadFromArchiveText(saved, chunk);
    for (const char* name : {"Meter", "Feedback Block"})
    {
        EXPECT_EQ(saved.values.count(name), 0u) << name;
        EXPECT_EQ(saved.textValues.count(name), 0u) << name;
    }
    // A restored state leaves the live readings alone.
    ControllerPtr target = Initialised();
    target->SetParamData(kEngineSource, meter, ParamValue(0.25f));
    Quilvane::WrapperLib::CallOnMessageThread([] {});
    EXPECT_EQ(Restore(*target, chunk), kResultOk);
    EXPECT_EQ(target->GetParamFloat(meter), 0.25f);
}

TEST_F(ControllerState, APartLoadStepNamesItsPart)
{
    ControllerPtr controller = Initialised();
    UndoSystem& undo = *controller->GetUndoSystem();
    PresetData preset;
    preset.id = PresetDataId("Factory", "Duo", "", "", 0);
    preset.parts = {PresetDataId("Factory", "Lead", "", "", 0), PresetDataId("Factory", "Bass", "", "", 0)};
    preset.values = {{"Cutoff", 0.8f}};
    controller->GetPresetManager()->Load(preset, PresetToLoadInfo{"Duo", 2});
    ASSERT_EQ(undo.GetTransactionCount(), 1u);
    ASSERT_EQ(undo.GetTransaction(1).mChanges.size(), 1u);
    EXPECT_EQ(undo.GetTransaction(1).mChanges.front()->GetDescription(), "Preset Load (Part 2) : Bass");
}

TEST_F(ControllerState, RecordedParameterChangesFollowSourceAndValue)
{
    ControllerPtr controller = Initialised();
    UndoSystem& undo = *controller->GetUndoSystem();
    const struct
    {
        std::int32_t mSource;
        bool mRecorded;
    } sources[] = {{0, false}, {2, false}, {7, false}, {6, false}, {3, true}, {5, true}, {9, true}, {12, true}};
    float value = 0.1f;
    for (const auto& entry : sources)
    {
        const std::size_t before = undo.GetTransactionCount();
        value += 0.05f;
        // The road offers the change to the undo history on the message thread.
        controller->SetParamData(entry.mSource, kStateCutoff, ParamValue(value));
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(130)); // each its own step
        EXPECT_EQ(undo.GetTransactionCount(), before + (entry.mRecorded ? 1 : 0)) << entry.mSource;
    }
    // The step's value before is the last recorded value, whatever silent changes came between.
    controller->SetParamData(1, kStateCutoff, ParamValue(0.9f));
    Quilvane::WrapperLib::CallOnMessageThread([] {});
    controller->StateStore().RecordUndoableChange(3, kStateCutoff, ParamValue(0.2f), false);
    const auto& change = static_cast<const ParameterUndoableChange&>(
        *undo.GetTransaction(static_cast<std::int32_t>(undo.GetTransactionCount())).mChanges.back());
    EXPECT_EQ(change.GetOldValue().GetFloat(), value);
    EXPECT_EQ(change.GetNewValue().GetFloat(), 0.2f);
    // An equal value adds nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    const std::size_t count = undo.GetTransactionCount();
    controller->StateStore().RecordUndoableChange(3, kStateCutoff, ParamValue(0.2f), false);
    EXPECT_EQ(undo.GetTransactionCount(), count);
}

TEST_F(ControllerState, SequencerGeneratorsNameTheUndoStepTheyCause)
{
    ControllerPtr controller = Initialised();
    // A part playing the sequencer instrument, with two generators, a step and a plain parameter.
    constexpr std::uint32_t kSequencer = 22;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kSequencer);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kSequencer);
    const char* names[] = {"ArpSeq_GeneratePitch", "ArpSeq_Randomize", "ArpSeq_Pitch3", "Swing"};
    if (!set.FindParamId(names[0]))
        for (std::uint32_t i = 0; i < std::size(names); ++i)
        {
            ParameterDescriptor descriptor;
            descriptor.mName = names[i];
            set.AddDescriptor(ParameterDescriptors::TargetList::kVst, descriptor, i);
        }
    controller->HostParams().CreateParameters(controller->SlotEngines().RecordContext(1, false),
                                              controller->SlotEngines().ReservedTablesForUpdate(false), kSequencer);
    Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 1).mInstrumentIndex =
        static_cast<std::int32_t>(kSequencer);
    const auto idOf = [](std::uint32_t index) { return ParamIdInSlot(index, 1); };

    UndoSystem& undo = *controller->GetUndoSystem();
    const auto record = [&](std::int32_t source, std::uint32_t index, float value) {
        std::this_thread::sleep_for(std::chrono::milliseconds(130)); // each its own step
        controller->StateStore().RecordUndoableChange(source, idOf(index), ParamValue(value), false);
    };
    const auto lastName = [&] {
        return undo.GetTransaction(static_cast<std::int32_t>(undo.GetTransactionCount())).mName;
    };

    // "Regen" names its step only when it is set above 0.5.
    std::size_t count = undo.GetTransactionCount();
    for (const float value : {0.25f, 0.5f, 0.75f})
    {
        record(3, 1, value);
        ASSERT_EQ(undo.GetTransactionCount(), ++count) << value;
        EXPECT_EQ(lastName() == "Sequencer Regen", value > 0.5f) << value;
    }

    // A generator set by the engine (source 0) is no step itself, but the step it causes
    // right after carries its name.
    count = undo.GetTransactionCount();
    record(0, 0, 1.0f);
    EXPECT_EQ(undo.GetTransactionCount(), count);
    controller->StateStore().RecordUndoableChange(3, idOf(3), ParamValue(0.9f), false);
    ASSERT_EQ(undo.GetTransactionCount(), count + 1);
    EXPECT_EQ(lastName(), "Pitch Random Generation");
    // Once the name is no longer fresh, a step parameter edited on its own is a step again.
    record(3, 2, 0.3f);
    EXPECT_EQ(undo.GetTransactionCount(), count + 2);
}

// ---------------------------------------------------------------------------
// Small services

TEST_F(ControllerState, SmallServicesAnswerFromTheParameters)
{
    ControllerPtr controller = Initialised();
    EXPECT_FALSE(controller->IsEffect());
    EXPECT_GE(ProductDescriptors().GetVstParamCount(), 5u);

    bool isList = true;
    std::size_t names = 99;
    std::string name = "untouched";
    EXPECT_FALSE(controller->SlotEngines().GetParamInfo(0x7FFFFFF0u, isList, names, name));
    EXPECT_EQ(name, "untouched");
    ASSERT_TRUE(controller->SlotEngines().GetParamInfo(kStateCutoff, isList, names, name));
    EXPECT_EQ(name, "Cutoff");
    EXPECT_FALSE(isList);

    const std::string dump = testsupport::FreshScratchFolder("param-names") + "/names.xml";
    EXPECT_FALSE(controller->SlotEngines().DumpParamNames(dump, 3));
    ASSERT_TRUE(controller->SlotEngines().DumpParamNames(dump, 0));
    std::ifstream in(dump);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<rootnode>\n<vst>\n<param name=\"VST3_CtrlAllSoundsOff\"", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("<param name=\"Cutoff\" display_name=\"Cutoff\"/>"), std::string::npos);
    EXPECT_EQ(text.find("MIDI CC helper"), std::string::npos); // helpers are left out
    const std::string xmllint = "xmllint --noout " + testsupport::ShellQuote(dump) + " 2>&1";
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0)
    {
        EXPECT_EQ(std::system(xmllint.c_str()), 0);
    }

    controller->GetPresetManager()->mCurrentPreset.name = "Pad";
    controller->setParamNormalized(kStateCutoff, 0.75);
    // A host change from another thread reaches the parameter through the message thread.
    EXPECT_TRUE(WaitFor([&] { return controller->StateStore().GetCurrentPresetData().values.at("Cutoff") == 0.75f; }));
    const PresetData current = controller->StateStore().GetCurrentPresetData();
    EXPECT_EQ(current.id.name, "Pad");
    EXPECT_EQ(current.values.at("Cutoff"), 0.75f);
    const auto release = [](BaseController* c) { c->release(); };
    std::unique_ptr<BaseController, decltype(release)> fresh(new BaseController(), release);
    const PresetData blank = fresh->StateStore().GetCurrentPresetData();
    EXPECT_EQ(blank.id.name, "Unknown");
    EXPECT_EQ(blank.id.packName, "Custom");
    EXPECT_EQ(blank.id.instrumentIndex, -1);

    const struct
    {
        const char* mText;
        const char* mPrefix;
        const char* mResult;
    } trims[] = {{"Bank: \t Pads \n", "Bank:", "Pads"}, {"Other: x", "Bank:", "Other: x"}, {"Bank:   ", "Bank:", ""}};
    for (const auto& entry : trims)
    {
        std::string trimmed = entry.mText;
        RemovePrefixAndTrim(trimmed, entry.mPrefix);
        EXPECT_EQ(trimmed, entry.mResult);
    }
}

TEST_F(ControllerState, TheMissingFileJobNeedsTheBrowserPanel)
{
    struct Panel : Quilvane::JuceQuilvaneLib::IPresetBrowserPanel
    {
        void DisplayMissingFilePopup(const std::string& text) override { mTexts.push_back(text); }
        std::vector<std::string> mTexts;
    } panel;
    ControllerPtr controller = Initialised();
    const auto job = MakeMissingFilePopupJob();
    job(controller->GetPresetManager()); // no panel yet: nothing
    auto& browser = controller->GetPresetManager()->RequireBrowserController();
    browser.View().SetPresetBrowser(&panel);
    job(controller->GetPresetManager());
    browser.View().SetPresetBrowser(nullptr);
    ASSERT_EQ(panel.mTexts.size(), 1u);
    EXPECT_EQ(panel.mTexts[0], "Some files are missing\nSoftware can be used but you might miss some content.");
    controller->GetPresetManager()->SetBrowserController(nullptr);
    EXPECT_THROW(job(controller->GetPresetManager()), std::runtime_error);
    const auto release = [](BaseController* c) { c->release(); };
    std::unique_ptr<BaseController, decltype(release)> bare(new BaseController(), release);
    job(bare->GetPresetManager()); // no preset manager: silent
}

TEST_F(ControllerState, TheMissingFileJobBuildsAPanelThatWaitsForItsPage)
{
    struct Panel : Quilvane::JuceQuilvaneLib::IPresetBrowserPanel
    {
        void DisplayMissingFilePopup(const std::string& text) override { mTexts.push_back(text); }
        std::vector<std::string> mTexts;
    } panel;
    controllertest::QuietBrowserView view;
    ControllerPtr controller = Initialised();
    auto& browser = controller->GetPresetManager()->RequireBrowserController();
    int built = 0;
    browser.View().SetBrowserViewMaker(
        [&] {
            ++built;
            browser.View().SetPresetBrowser(&panel);
            browser.View().SetBrowserView(&view);
        },
        &panel);
    const auto job = MakeMissingFilePopupJob();
    job(controller->GetPresetManager());
    EXPECT_EQ(built, 1);
    ASSERT_EQ(panel.mTexts.size(), 1u) << "the panel built for the popup shows it";
    job(controller->GetPresetManager());
    EXPECT_EQ(built, 1) << "a built panel is not built again";
    EXPECT_EQ(panel.mTexts.size(), 2u);
    browser.View().SetBrowserViewMaker(nullptr, nullptr);
    browser.View().SetPresetBrowser(nullptr);
    browser.View().SetBrowserView(nullptr);
}

// ---------------------------------------------------------------------------
// Alternate records and slot reloads

namespace
{
/** The alternate context of a slot, as the preset loader's thread sees it. */
/** The undo system's listener set, which only getters may reach. */
struct UndoListenersAccess : Quilvane::JuceQuilvaneLib::IUndoSystemGetter
{
    static std::size_t Count(Quilvane::JuceQuilvaneLib::IUndoSystem& system) { return ListenersOf(system).size(); }
};

SlotData AlternateContext(BaseController& controller, std::int32_t slot)
{
    SlotData context;
    context.mSlot = &Quilvane::WrapperLib::SlotRecordsTestAccess::AlternateRecord(controller.SlotEngines(), slot);
    context.mVstParameters = &controller.HostParams().GetAlternateHostParameters();
    context.mSlotId = slot;
    context.mAlternate = true;
    return context;
}

/** Fills a slot's alternate record with the product instrument's parameters, as a preset load would. */
bool LoadProductIntoAlternate(BaseController& controller, std::int32_t slot)
{
    return controller.HostParams().CreateParameters(AlternateContext(controller, slot),
                                                    controller.SlotEngines().ReservedTablesForUpdate(true), 101);
}

/** Counts its own destruction (and runs, for jobs). */
struct StateTracked : IParamListener, ISlotJob
{
    StateTracked(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~StateTracked() override { mLog.push_back("destroyed " + mName); }
    void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override {}
    void Run() override { mLog.push_back("ran " + mName); }
    std::vector<std::string>& mLog;
    std::string mName;
};

struct SlotView : ISlotUIBuilder
{
    std::int32_t GetSlot() const override { return 1; }
};
} // namespace

TEST_F(ControllerState, SlotZeroSwapExchangesHostParametersTablesAndTransfer)
{
    ControllerPtr controller = Initialised();
    SlotRecord& main = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);
    SlotRecord& alternate = Quilvane::WrapperLib::SlotRecordsTestAccess::AlternateRecord(controller->SlotEngines(), 0);
    ASSERT_EQ(main.mInstrumentIndex, 101);
    ASSERT_TRUE(LoadProductIntoAlternate(*controller, 0));
    VstParam* mainCutoff = controller->HostParams().GetHostParameters().getParameter(kStateCutoff);
    VstParam* alternateCutoff = controller->HostParams().GetAlternateHostParameters().getParameter(kStateCutoff);
    ASSERT_NE(alternateCutoff, nullptr);
    ASSERT_NE(alternateCutoff, mainCutoff);
    alternateCutoff->UpdateValue(ParamValue(0.875f), 2, BaseParameter::kNotifyNever);
    const std::int32_t mainReserved = controller->SlotEngines().ReservedTables(false).mTableC[0][20];
    controller->SlotEngines().ReservedTablesForUpdate(true).mTableC[0][20] = 4242;
    alternate.mTransferValues = {{7u, 0.5f}};
    alternate.mTransferSwapPending = true;
    alternate.mProcessorSwapPending = true;

    controller->SwapAlternateSlot(0, true);
    EXPECT_EQ(controller->HostParams().GetHostParameters().getParameter(kStateCutoff), alternateCutoff);
    EXPECT_EQ(controller->HostParams().GetAlternateHostParameters().getParameter(kStateCutoff), mainCutoff);
    EXPECT_NEAR(controller->getParamNormalized(kStateCutoff), 0.875, 1e-6);
    EXPECT_EQ(controller->SlotEngines().ReservedTables(false).mTableC[0][20], 4242);
    EXPECT_EQ(controller->SlotEngines().ReservedTables(true).mTableC[0][20], mainReserved);
    // The main record carried the alternate's requests: both were served and cleared.
    EXPECT_EQ(main.mTransferValues, (std::map<std::uint32_t, float>{{7u, 0.5f}}));
    EXPECT_TRUE(alternate.mTransferValues.empty());
    EXPECT_FALSE(main.mTransferSwapPending);
    EXPECT_FALSE(main.mProcessorSwapPending);
    EXPECT_EQ(main.mInstrumentIndex, 101);

    // Without exchanging the records only a pending request is served.
    main.mTransferSwapPending = true;
    controller->SwapAlternateSlot(0, false);
    EXPECT_TRUE(main.mTransferValues.empty());
    EXPECT_EQ(alternate.mTransferValues.size(), 1u);
    EXPECT_EQ(controller->HostParams().GetHostParameters().getParameter(kStateCutoff), alternateCutoff);

    controller->SwapAlternateSlot(0, true);
    EXPECT_EQ(controller->HostParams().GetHostParameters().getParameter(kStateCutoff), mainCutoff);
    EXPECT_EQ(controller->SlotEngines().ReservedTables(false).mTableC[0][20], mainReserved);
    controller->SwapAlternateSlot(7, true); // no such slot: logged, nothing happens
}

TEST_F(ControllerState, PartSwapPreparesANewInstrumentOrRunsTheSampleWorkOfTheSameOne)
{
    std::vector<std::string> log; // outlives the controller, which owns the tracked objects
    ControllerPtr controller = Initialised();
    SlotRecord& main = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 1);
    SlotRecord& alternate = Quilvane::WrapperLib::SlotRecordsTestAccess::AlternateRecord(controller->SlotEngines(), 1);
    ASSERT_EQ(main.mInstrumentIndex, 0);
    ASSERT_TRUE(LoadProductIntoAlternate(*controller, 1));
    const std::size_t partParams = alternate.mParameters.size();
    ASSERT_GT(partParams, 0u);
    main.mInstrumentUI = std::make_unique<SlotView>();
    main.mActionLists[1].push_back(std::make_unique<StateTracked>(log, "main action 1"));
    alternate.mActionLists[1].push_back(std::make_unique<StateTracked>(log, "alternate action 1"));
    alternate.mActionLists[0].push_back(std::make_unique<StateTracked>(log, "alternate action 0"));
    alternate.mOwnedActions[0] = std::make_unique<StateTracked>(log, "samples manager");
    main.mPendingJobs.push_back(std::make_unique<StateTracked>(log, "pending job"));
    main.mOwnedJobs[1] = std::make_unique<StateTracked>(log, "owned job");
    alternate.mPreferences.SetFloat("Part Volume", 0.3f);

    controller->SwapAlternateSlot(1, true);
    EXPECT_EQ(main.mInstrumentIndex, 101);
    EXPECT_EQ(alternate.mInstrumentIndex, 0);
    EXPECT_EQ(main.mParameters.size(), partParams);
    EXPECT_TRUE(alternate.mParameters.empty());
    EXPECT_EQ(main.mInstrumentUI, nullptr); // the leaving instrument's views are unloaded
    EXPECT_EQ(log,
              (std::vector<std::string>{"destroyed main action 1", "destroyed pending job", "destroyed owned job"}));
    ASSERT_EQ(main.mActionLists[1].size(), 1u);
    EXPECT_EQ(static_cast<StateTracked*>(main.mActionLists[1][0].get())->mName, "alternate action 1");
    EXPECT_TRUE(alternate.mActionLists[1].empty());
    ASSERT_EQ(main.mActionLists[0].size(), 1u);
    EXPECT_NE(main.mOwnedActions[0], nullptr);
    ASSERT_EQ(main.mPreferences.GetParamValues().size(), 1u);
    EXPECT_EQ(main.mPreferences.GetParamValues()[0].mName, "Part Volume");
    EXPECT_EQ(controller->FindParamMappingMgr()->Records().GetSlotInstrument(1), -1);

    // Same instrument: the views stay and the samples manager's pending work runs once.
    log.clear();
    ASSERT_TRUE(LoadProductIntoAlternate(*controller, 1));
    main.mInstrumentUI = std::make_unique<SlotView>();
    main.mPendingSampleJobs.push_back(std::make_unique<StateTracked>(log, "sample job"));
    controller->SwapAlternateSlot(1, true);
    EXPECT_NE(main.mInstrumentUI, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"ran sample job", "destroyed sample job"}));
    EXPECT_EQ(main.mInstrumentIndex, 101);
}

TEST_F(ControllerState, PartReloadFollowsTheInstrumentAndTheLoadMode)
{
    std::vector<std::string> log; // outlives the controller, which owns the tracked objects
    ControllerPtr controller = Initialised();
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string parameterFile = resources.GetResourcesFolder() + "/Orvella.xml";
    std::filesystem::remove(parameterFile);
    for (const std::int32_t instrument : {0, 5, 101}) // empty, unknown and (file missing) product rows
        EXPECT_FALSE(controller->ReadParameterFile(instrument).mParsed) << instrument;
    std::ofstream(parameterFile) << "<rootnode/>\n";
    // Parsed once per process: the product's descriptors are there, the file is not read again.
    const BaseController::ParameterFileResult file = controller->ReadParameterFile(101);
    EXPECT_TRUE(file.mParsed);
    EXPECT_TRUE(std::filesystem::equivalent(file.mPath, parameterFile)) << file.mPath;

    // Slot 0 is reloaded only with an engine cache: here only its swap mark changes.
    const std::size_t hostParams = static_cast<std::size_t>(controller->getParameterCount());
    controller->ReloadSlotParameters(0, 5);
    EXPECT_EQ(controller->SlotEngines().Record(0).mInstrumentIndex, 101);
    EXPECT_TRUE(controller->SlotEngines().Record(0).mSwapNeeded);
    EXPECT_EQ(static_cast<std::size_t>(controller->getParameterCount()), hostParams);

    PresetManager& presets = *controller->GetPresetManager();
    SlotRecord& main = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 1);
    const std::size_t productParams = ProductDescriptors().GetVstParamCount();
    main.mActionLists[0].push_back(std::make_unique<StateTracked>(log, "old action"));

    controller->ReloadSlotParameters(1, 101);
    EXPECT_EQ(main.mInstrumentIndex, 101);
    EXPECT_EQ(main.mParameters.size(), productParams);
    // How long the reload took is kept for the performance report, under the instrument's name.
    const auto reloadTime = controller->Lifecycle().Performance().FindValue(
        "Reload params " + Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(101, true));
    ASSERT_TRUE(reloadTime.has_value());
    EXPECT_EQ(reloadTime->first, "ms");
    EXPECT_GE(reloadTime->second, 0.0f);
    EXPECT_TRUE(main.mSwapNeeded);
    EXPECT_TRUE(main.mTransferSwapPending);
    EXPECT_TRUE(presets.mPartInstrumentChanged);
    EXPECT_EQ(controller->FindParamMappingMgr()->Records().GetSlotInstrument(1), 101);
    // No data folder of the instrument: the preferences stay with the parameter file.
    EXPECT_NE(main.mPreferences.GetFilePath().find("tmp/plugin.pref.xml"), std::string::npos);

    // The same instrument again only sets the two flags.
    VstParam* first = main.mParameters.at(0).get();
    controller->ReloadSlotParameters(1, 101);
    EXPECT_EQ(main.mParameters.at(0).get(), first);
    EXPECT_FALSE(main.mSwapNeeded);
    EXPECT_FALSE(main.mTransferSwapPending);

    // Instrument 0 empties the part and drops its actions.
    controller->ReloadSlotParameters(1, 0);
    EXPECT_EQ(main.mInstrumentIndex, 0);
    EXPECT_TRUE(main.mParameters.empty());
    EXPECT_TRUE(main.mActionLists[0].empty());
    EXPECT_EQ(log, std::vector<std::string>{"destroyed old action"});

    // With the instrument's own data folder, its "tmp" holds the preferences.
    std::string dataRoot;
    Quilvane::stlutils::GetKnownFolder(0, dataRoot);
    const std::string dataFolder = dataRoot + "Quilvane/Orvella";
    std::filesystem::create_directories(dataFolder);
    controller->ReloadSlotParameters(1, 101);
    EXPECT_EQ(main.mPreferences.GetFilePath(), dataFolder + "/tmp/plugin.pref.xml");
    std::filesystem::remove_all(dataFolder);

    // Alternate mode: only the alternate record changes until the swap.
    presets.mLoadMode = 1;
    controller->ReloadSlotParameters(2, 101);
    presets.mLoadMode = 0;
    SlotRecord& part2 = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 2);
    EXPECT_EQ(part2.mInstrumentIndex, 0);
    EXPECT_TRUE(part2.mParameters.empty());
    EXPECT_EQ(controller->SlotEngines().AlternateRecord(2).mParameters.size(), productParams);
    EXPECT_TRUE(controller->SlotEngines().AlternateRecord(2).mTransferSwapPending);
    controller->SlotEngines().SyncAlternateChangedFlags(2);
    controller->SwapAlternateSlot(2, true);
    EXPECT_EQ(part2.mInstrumentIndex, 101);
    EXPECT_EQ(part2.mParameters.size(), productParams);
    EXPECT_EQ(controller->SlotEngines().AlternateRecord(2).mInstrumentIndex, 0);
    std::filesystem::remove(parameterFile);
}

TEST_F(ControllerState, AlternateSyncClearsTheMarksOfValuesTheMainRecordHoldsUnchanged)
{
    ControllerPtr controller = Initialised();
    // Level is loaded only when changed (it is on the instrument's compare list), Cutoff is not.
    std::vector<std::uint32_t>& compareList = ProductDescriptors().mOptimizeLoadParams;
    compareList.push_back(kStateLevel);
    struct Restore
    {
        std::vector<std::uint32_t>& mList;
        ~Restore() { mList.pop_back(); } // the descriptors are the process's
    } restore{compareList};
    ASSERT_TRUE(LoadProductIntoAlternate(*controller, 0));
    BaseParameter* mainLevel = controller->HostParams().GetHostParameters().getParameter(kStateLevel);
    BaseParameter* alternateLevel = controller->HostParams().GetAlternateHostParameters().getParameter(kStateLevel);
    BaseParameter* mainCutoff = controller->HostParams().GetHostParameters().getParameter(kStateCutoff);
    BaseParameter* alternateCutoff = controller->HostParams().GetAlternateHostParameters().getParameter(kStateCutoff);
    ASSERT_TRUE(mainLevel && alternateLevel && mainCutoff && alternateCutoff);
    const auto set = [](BaseParameter& parameter, float value, bool touched) {
        parameter.UpdateValue(ParamValue(value), 2, BaseParameter::kNotifyNever);
        parameter.SetTouched(touched);
    };
    const struct
    {
        const char* mName;
        bool mMainTouched;
        float mMainValue;
        float mAlternateValue;
        bool mAlternateStaysTouched;
    } cases[] = {
        {"the main value, unchanged since its load", false, 0.3f, 0.3f, false},
        {"another value", false, 0.3f, 0.6f, true},
        {"the main value, changed since its load", true, 0.3f, 0.3f, true},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.mName);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            set(*mainLevel, entry.mMainValue, entry.mMainTouched);
            set(*alternateLevel, entry.mAlternateValue, true);
            set(*mainCutoff, 0.4f, false);
            set(*alternateCutoff, 0.4f, true);
            controller->SlotEngines().SyncAlternateChangedFlags(0);
        });
        EXPECT_EQ(alternateLevel->IsTouched(), entry.mAlternateStaysTouched);
        EXPECT_EQ(mainLevel->IsTouched(), entry.mMainTouched);
        EXPECT_TRUE(alternateCutoff->IsTouched()); // not on the compare list
    }
}

TEST_F(ControllerState, OnlyThePresetLoaderThreadFollowsTheAlternateRecords)
{
    ControllerPtr controller = Initialised();
    ASSERT_TRUE(LoadProductIntoAlternate(*controller, 0));
    const std::int32_t mainPresetLoading = controller->SlotEngines().ReservedTables(false).mTableA[0][4];
    ASSERT_NE(mainPresetLoading, -1);
    controller->SlotEngines().ReservedTablesForUpdate(true).mTableA[0][4] = 4242;
    BaseParameter* mainCutoff = controller->HostParams().GetHostParameters().getParameter(kStateCutoff);
    BaseParameter* alternateCutoff = controller->HostParams().GetAlternateHostParameters().getParameter(kStateCutoff);
    ASSERT_NE(alternateCutoff, mainCutoff);
    // Made on this thread, used on the loader's: the part's instrument is read at each call.
    const ParamNameToId partName = controller->SlotEngines().ParamNameToIdOf(1);
    EXPECT_EQ(partName("Cutoff"), kInvalidParamId);
    ASSERT_TRUE(controller->HostParams().CreateParameters(controller->SlotEngines().RecordContext(1, false),
                                                          controller->SlotEngines().ReservedTablesForUpdate(false),
                                                          101));
    EXPECT_EQ(partName("Cutoff"), 1000000u + kStateCutoff);

    struct Seen
    {
        std::int32_t mSelector = -1;
        std::optional<std::uint32_t> mPresetLoading;
        BaseParameter* mCutoff = nullptr;
        std::uint32_t mPartCutoff = 0;
    };
    const auto look = [&] {
        return Seen{controller->SlotEngines().ParameterSetInUse(), controller->SlotEngines().GetGeneralParamId(4, 0),
                    controller->FindParameter(kStateCutoff), partName("Cutoff")};
    };
    const auto onLoaderThread = [&] {
        Seen seen;
        std::thread loader([&] {
            PresetManager::MarkLoadingThread(true);
            seen = look();
        });
        loader.join();
        return seen;
    };
    PresetManager& presets = *controller->GetPresetManager();
    presets.mLoadMode = 1;
    const Seen loader = onLoaderThread();
    EXPECT_EQ(loader.mSelector, 1);
    EXPECT_EQ(loader.mPresetLoading, 4242u);
    EXPECT_EQ(loader.mCutoff, alternateCutoff);
    EXPECT_EQ(loader.mPartCutoff, kInvalidParamId); // the alternate part is still empty
    // Every other thread keeps the current records during the load.
    const Seen other = look();
    EXPECT_EQ(other.mSelector, 0);
    EXPECT_EQ(other.mPresetLoading, static_cast<std::uint32_t>(mainPresetLoading));
    EXPECT_EQ(other.mCutoff, mainCutoff);
    EXPECT_EQ(other.mPartCutoff, 1000000u + kStateCutoff);
    // A load into the current records leaves the loader there too.
    presets.mLoadMode = 0;
    EXPECT_EQ(onLoaderThread().mCutoff, mainCutoff);
}

namespace
{
/** A controller whose state-restore mark a test sets. */
struct StateRestoringController : BaseController
{
    void SetRestoringState(bool restoring) { mApplyingPresetData = restoring; }
};
} // namespace

// After an alternate load only the parameters a preset does not carry get their
// host side refreshed from their own value: those saved nowhere, and those saved
// only in the state unless a state is being restored (it sets them itself).
TEST_F(ControllerState, AlternateSyncReappliesExactlyTheListedParameters)
{
    ControllerPtr controller(new StateRestoringController());
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    ParameterDescriptors& descriptors = ProductDescriptors();
    descriptors.mUnsavedParams.push_back(kStateCutoff);
    descriptors.mStateOnlyParams.push_back(kStateLevel);
    struct Restore
    {
        ParameterDescriptors& mSet;
        ~Restore() // the descriptors are the process's
        {
            mSet.mUnsavedParams.pop_back();
            mSet.mStateOnlyParams.pop_back();
        }
    } restore{descriptors};
    // A part slot holds the product instrument in its main record too: both records must agree.
    ASSERT_TRUE(controller->HostParams().CreateParameters(controller->SlotEngines().RecordContext(1, false),
                                                          controller->SlotEngines().ReservedTablesForUpdate(false),
                                                          101));
    const struct
    {
        std::int32_t mSlot;
        bool mRestoring;
        bool mLevelReapplied;
    } cases[] = {{0, false, true}, {0, true, false}, {1, false, true}, {1, true, false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE("slot " + std::to_string(entry.mSlot) + (entry.mRestoring ? ", restoring" : ""));
        ASSERT_TRUE(LoadProductIntoAlternate(*controller, entry.mSlot));
        const auto alternate = [&](Vst::ParamID index) -> VstParam* {
            return entry.mSlot == 0 ? controller->HostParams().GetAlternateHostParameters().getParameter(index)
                                    : Quilvane::WrapperLib::SlotRecordsTestAccess::AlternateRecord(
                                          controller->SlotEngines(), entry.mSlot)
                                          .mParameters.at(index)
                                          .get();
        };
        // Each alternate parameter holds 0.3 while its host side shows 0.9.
        for (const Vst::ParamID index : {kStateCutoff, kStateLevel, kStateMode})
        {
            ASSERT_NE(alternate(index), nullptr);
            CallOnMessageThread([&] {
                alternate(index)->UpdateValue(ParamValue(0.3f), 2, BaseParameter::kNotifyNever);
                alternate(index)->setNormalized(0.9);
            });
        }
        static_cast<StateRestoringController&>(*controller).SetRestoringState(entry.mRestoring);
        CallOnMessageThread([&] { controller->SlotEngines().SyncAlternateChangedFlags(entry.mSlot); });
        static_cast<StateRestoringController&>(*controller).SetRestoringState(false);
        EXPECT_NEAR(alternate(kStateCutoff)->getNormalized(), 0.3, 1e-6);
        EXPECT_NEAR(alternate(kStateLevel)->getNormalized(), entry.mLevelReapplied ? 0.3 : 0.9, 1e-6);
        EXPECT_NEAR(alternate(kStateMode)->getNormalized(), 0.9, 1e-6); // on neither list
    }
}

TEST_F(ControllerState, AnAlternateReloadAppliesThePartsPreferencesToTheAlternateRecordSilently)
{
    struct Recorder : IParamListener
    {
        void ParamChanged(std::uint32_t id, const ParamValue&, std::int32_t source) override
        {
            mHeard.emplace_back(id, source);
        }
        std::vector<std::pair<std::uint32_t, std::int32_t>> mHeard;
    } recorder; // outlives the controller's registry
    ControllerPtr controller = Initialised();
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string parameterFile = resources.GetResourcesFolder() + "/Orvella.xml";
    std::ofstream(parameterFile) << "<rootnode/>\n";
    // Level is kept in the preferences file; the part's file holds 0.8 for it.
    ParameterDescriptor& level = ProductDescriptors().mVstParamDescriptors[kStateLevel];
    const std::uint64_t flags = level.mFlags;
    level.mFlags |= ParameterDescriptor::kSavedInPrefFile;
    // The instrument's data folder chooses where the part's preferences are kept.
    std::string dataRoot;
    Quilvane::stlutils::GetKnownFolder(0, dataRoot);
    const std::string dataFolder = dataRoot + "Quilvane/Orvella";
    const bool madeDataFolder = std::filesystem::create_directories(dataFolder);
    Preferences stored;
    stored.SetFolder(dataFolder + "/resources");
    stored.SetFloat("Level", 0.8f);
    ASSERT_TRUE(stored.Save());

    const std::uint32_t partLevel = ParamIdInSlot(kStateLevel, 2);
    controller->HostParams().GetListenerRegistry().AddListener(partLevel, &recorder);
    PresetManager& presets = *controller->GetPresetManager();
    presets.mLoadMode = 1;
    controller->ReloadSlotParameters(2, 101); // on the preset loader's thread in the product
    presets.mLoadMode = 0;
    level.mFlags = flags;
    std::filesystem::remove(stored.GetFilePath());
    std::filesystem::remove(parameterFile);
    if (madeDataFolder)
        std::filesystem::remove_all(dataFolder);

    SlotRecord& alternate = Quilvane::WrapperLib::SlotRecordsTestAccess::AlternateRecord(controller->SlotEngines(), 2);
    ASSERT_EQ(alternate.mPreferences.GetFilePath(), stored.GetFilePath());
    ASSERT_GT(alternate.mParameters.size(), static_cast<std::size_t>(kStateLevel));
    EXPECT_EQ(alternate.mParameters[kStateLevel]->GetValue().GetFloat(), 0.8f);
    EXPECT_TRUE(alternate.mParameters[kStateLevel]->IsTouched());
    // The main record keeps playing untouched, and its listeners hear nothing of the alternate.
    EXPECT_TRUE(controller->SlotEngines().Record(2).mParameters.empty());
    EXPECT_TRUE(recorder.mHeard.empty());

    controller->SwapAlternateSlot(2, true);
    EXPECT_EQ(controller->SlotEngines().Record(2).mParameters[kStateLevel]->GetValue().GetFloat(), 0.8f);
}

TEST_F(ControllerState, HardwareManagerListensToTheHistoryOnceAndMacroCallsAreForwarded)
{
    ControllerPtr controller = Initialised();
    UndoSystem& undo = *controller->GetUndoSystem();
    const std::size_t listeners = UndoListenersAccess::Count(undo);
    controller->HardwareOutputs().CreateOutputHWManager();
    controller->HardwareOutputs().CreateOutputHWManager();
    EXPECT_EQ(UndoListenersAccess::Count(undo), listeners);
    EXPECT_GE(listeners, 1u);

    ParamMappingMgr& mappings = *controller->FindParamMappingMgr();
    mappings.Assignment().mHasDestinationValue = true;
    EXPECT_TRUE(mappings.Assignment().HasDestinationValue());
    EXPECT_FALSE(mappings.Assignment().HasDestinationBelow());
    // A single macro beyond the instrument's macros is refused; all of them is done.
    EXPECT_FALSE(mappings.GenerateMacro(1, mappings.Records().GetMacros().size(), true));
    EXPECT_TRUE(mappings.GenerateMacro(1, 0, false));
}

// ---------------------------------------------------------------------------
// The default-preset record the instances share

namespace
{
/** The user's default preset file of the installed product, removed again when the test ends
    (the suite's other instances start without one). */
class UserDefaultPreset
{
public:
    UserDefaultPreset() : mFile(PresetData::GetDefaultPresetPath("")) {}
    ~UserDefaultPreset() { std::filesystem::remove(mFile); }
    UserDefaultPreset(const UserDefaultPreset&) = delete;
    UserDefaultPreset& operator=(const UserDefaultPreset&) = delete;

    /** Writes the file; returns the record as an instance reads it. */
    PresetData Write(const PresetData& preset) const
    {
        const std::string text = StateStream::ToArchiveText(preset);
        std::filesystem::create_directories(std::filesystem::path(mFile).parent_path());
        std::ofstream(mFile, std::ios::binary) << text;
        PresetData read;
        StateStream::ReadFromArchiveText(read, text);
        PresetData::ApplyLegacyConversions(read);
        return read;
    }

private:
    std::string mFile;
};

/** A default preset of the product's values as a fresh instance saves them (without the
    browser's state entries), named and with the cutoff given. */
PresetData FreshInstancePreset(const char* name, float cutoff)
{
    PresetData preset;
    {
        ControllerPtr source = ControllerState::Initialised();
        StateStream::ReadFromArchiveText(preset, ControllerState::SaveState(*source));
    }
    PresetData::RemoveReservedStateValues(preset);
    preset.id.name = name;
    preset.id.packName = "Factory";
    preset.values["Cutoff"] = cutoff;
    return preset;
}
} // namespace

TEST_F(ControllerState, InstancesShareTheDefaultPresetRecordUntilOneWritesIt)
{
    const UserDefaultPreset file;
    PresetData preset = FreshInstancePreset("Shared Init", 0.75f);
    preset.values["Level"] = 0.5f;
    const PresetData expected = file.Write(preset);

    ControllerPtr first = Initialised();
    ControllerPtr second = Initialised();
    for (BaseController* controller : {first.get(), second.get()})
    {
        EXPECT_EQ(Value(*controller, kStateCutoff), 0.75f);
        EXPECT_EQ(Value(*controller, kStateLevel), 0.5f);
        EXPECT_EQ(controller->StateStore().GetDefaultPresetData(), expected);
    }
    EXPECT_EQ(&first->StateStore().GetDefaultPresetData(), &second->StateStore().GetDefaultPresetData());

    // Applied again (a host's mono or stereo default), the record stays shared and as read.
    SetFromHost(*second, kStateCutoff, 0.25);
    CallOnMessageThread([&] { second->StateStore().ApplyDefaultPresetData(false); });
    EXPECT_EQ(Value(*second, kStateCutoff), 0.75f);
    EXPECT_EQ(&first->StateStore().GetDefaultPresetData(), &second->StateStore().GetDefaultPresetData());
    EXPECT_EQ(first->StateStore().GetDefaultPresetData(), expected);

    // An instance that writes its record writes its own copy.
    second->StateStore().EditDefaultPresetData().values["Cutoff"] = 0.125f;
    EXPECT_NE(&first->StateStore().GetDefaultPresetData(), &second->StateStore().GetDefaultPresetData());
    EXPECT_EQ(first->StateStore().GetDefaultPresetData(), expected);
    EXPECT_EQ(second->StateStore().GetDefaultPresetData().values.at("Cutoff"), 0.125f);
    CallOnMessageThread([&] { second->StateStore().ApplyDefaultPresetData(false); });
    EXPECT_EQ(Value(*second, kStateCutoff), 0.125f);
    EXPECT_EQ(Value(*first, kStateCutoff), 0.75f);

    // A changed file is read anew; the instances that read the old text keep theirs, also
    // once the others are gone.
    preset.values["Cutoff"] = 0.625f;
    const PresetData changed = file.Write(preset);
    ControllerPtr third = Initialised();
    EXPECT_EQ(Value(*third, kStateCutoff), 0.625f);
    EXPECT_EQ(third->StateStore().GetDefaultPresetData(), changed);
    second.reset();
    third.reset();
    EXPECT_EQ(first->StateStore().GetDefaultPresetData(), expected);
    ControllerPtr fourth = Initialised();
    EXPECT_EQ(fourth->StateStore().GetDefaultPresetData(), changed);
    EXPECT_NE(&first->StateStore().GetDefaultPresetData(), &fourth->StateStore().GetDefaultPresetData());
}

TEST_F(ControllerState, TheSharedDefaultPresetsNamesAreFoundAnewInANameTableThatChanged)
{
    const UserDefaultPreset file;
    PresetData preset = FreshInstancePreset("Shared Names", 0.75f);
    preset.values["Level"] = 0.5f;
    file.Write(preset);

    ControllerPtr first = Initialised();
    ControllerPtr second = Initialised();
    ASSERT_EQ(&first->StateStore().GetDefaultPresetData(), &second->StateStore().GetDefaultPresetData());
    const auto expectValues = [](BaseController& controller, float cutoff, float level) {
        EXPECT_EQ(Value(controller, kStateCutoff), cutoff);
        EXPECT_EQ(Value(controller, kStateLevel), level);
    };
    expectValues(*first, 0.75f, 0.5f);
    expectValues(*second, 0.75f, 0.5f);

    // The set's name table filled again, with or without the cutoff's and the level's ids
    // exchanged; left as it was found however the test ends.
    ParameterDescriptors& set = ProductDescriptors();
    struct NameTable
    {
        explicit NameTable(ParameterDescriptors& descriptors) : mSet(descriptors) {}
        NameTable(const NameTable&) = delete;
        NameTable& operator=(const NameTable&) = delete;
        ParameterDescriptors& mSet;
        void Fill(bool exchanged)
        {
            mSet.mParamNames.clear();
            for (std::uint32_t i = 0; i < mSet.mVstParamDescriptors.size(); ++i)
            {
                std::uint32_t id = i;
                if (exchanged && (i == kStateCutoff || i == kStateLevel))
                    id = i == kStateCutoff ? kStateLevel : kStateCutoff;
                mSet.mParamNames.InsertKept(mSet.mVstParamDescriptors[i].mName, id);
            }
            for (std::uint32_t k = 0; k < mSet.mInternalParamDescriptors.size(); ++k)
                mSet.mParamNames.InsertKept(mSet.mInternalParamDescriptors[k].mName, k | kInternalParamFlag);
        }
        ~NameTable() { Fill(false); }
    } table(set);
    // Filled as the contents filled it: put back as it was.
    for (std::uint32_t i = 0; i < set.mVstParamDescriptors.size(); ++i)
        ASSERT_EQ(set.FindParamId(set.mVstParamDescriptors[i].mName.str()), std::optional<std::uint32_t>(i));
    for (std::uint32_t k = 0; k < set.mInternalParamDescriptors.size(); ++k)
        ASSERT_EQ(set.FindParamId(set.mInternalParamDescriptors[k].mName.str()),
                  std::optional<std::uint32_t>(k | kInternalParamFlag));

    // Both instances applied the record under the table as it was; now each name stands for
    // the other parameter, and the record's values go where the table says.
    table.Fill(true);
    ASSERT_EQ(set.FindParamId("Cutoff"), std::optional<std::uint32_t>(kStateLevel));
    CallOnMessageThread([&] { second->StateStore().ApplyDefaultPresetData(false); });
    expectValues(*second, 0.5f, 0.75f);
    CallOnMessageThread([&] { first->StateStore().ApplyDefaultPresetData(false); });
    expectValues(*first, 0.5f, 0.75f);
    // And back: the same names as at first, a table of another revision.
    table.Fill(false);
    CallOnMessageThread([&] { first->StateStore().ApplyDefaultPresetData(false); });
    expectValues(*first, 0.75f, 0.5f);
    CallOnMessageThread([&] { second->StateStore().ApplyDefaultPresetData(false); });
    expectValues(*second, 0.75f, 0.5f);
    EXPECT_EQ(&first->StateStore().GetDefaultPresetData(), &second->StateStore().GetDefaultPresetData());
}

TEST_F(ControllerState, TheBusLayoutsDefaultPresetLoadsForAKnownLayoutOnlyAndNotOverARestoredState)
{
    ControllerPtr controller = Initialised();
    controller->StateStore().EditDefaultPresetData() = FreshInstancePreset("Layout Init", 0.125f);
    const std::uint8_t bytes[2] = {1, 2};
    ParamValue data;
    data.SetData(bytes, sizeof bytes);
    const struct
    {
        const char* mName;
        ParamValue mValue;
        bool mReaper;
        bool mLoads;
    } cases[] = {
        {"mono", ParamValue(1.0f), false, true},
        {"mono to stereo", ParamValue(0.5f), false, true},
        {"stereo outside Reaper", ParamValue(0.0f), false, false},
        {"stereo in Reaper", ParamValue(0.0f), true, true},
        {"no layout", ParamValue(0.25f), false, false},
        {"data", data, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        controller->Lifecycle().Facts().mHostKind = c.mReaper ? Quilvane::WrapperLib::HostDetection::kKindReaper
                                                              : Quilvane::WrapperLib::HostDetection::kKindOther;
        SetFromHost(*controller, kStateCutoff, 0.75);
        CallOnMessageThread([&] { controller->StateStore().LoadMonoStereoDefaultPreset(c.mValue); });
        EXPECT_EQ(Value(*controller, kStateCutoff), c.mLoads ? 0.125f : 0.75f);
    }

    // Once a host restored its state, the layout's default preset no longer replaces it.
    ControllerPtr source = Initialised();
    SetFromHost(*source, kStateCutoff, 0.8125);
    EXPECT_EQ(Restore(*controller, SaveState(*source)), kResultOk);
    ASSERT_TRUE(controller->StateStore().IsStateRestored());
    controller->Lifecycle().Facts().mHostKind = Quilvane::WrapperLib::HostDetection::kKindOther;
    CallOnMessageThread([&] { controller->StateStore().LoadMonoStereoDefaultPreset(ParamValue(1.0f)); });
    EXPECT_EQ(Value(*controller, kStateCutoff), 0.8125f);
}

TEST_F(ControllerState, AnInstanceStartingAfterTheLastOneEndedTakesTheRecordReadBefore)
{
    const UserDefaultPreset file;
    PresetData preset = FreshInstancePreset("Kept Init", 0.75f);
    const PresetData expected = file.Write(preset);

    // One instance at a time, as a host scans a bundle and then makes its instance: the
    // record the first read is the one the next holds (freed memory is not handed out again
    // at once under the address checker, so the same address is the same record).
    ControllerPtr first = Initialised();
    const PresetData* kept = &first->StateStore().GetDefaultPresetData();
    first.reset();
    ControllerPtr second = Initialised();
    EXPECT_EQ(kept, &second->StateStore().GetDefaultPresetData());
    EXPECT_EQ(second->StateStore().GetDefaultPresetData(), expected);
    EXPECT_EQ(Value(*second, kStateCutoff), 0.75f);

    // An instance's own copy never reaches the kept record.
    second->StateStore().EditDefaultPresetData().values["Cutoff"] = 0.125f;
    second.reset();
    ControllerPtr third = Initialised();
    EXPECT_EQ(kept, &third->StateStore().GetDefaultPresetData());
    EXPECT_EQ(third->StateStore().GetDefaultPresetData(), expected);
    EXPECT_EQ(Value(*third, kStateCutoff), 0.75f);
    third.reset();

    // A changed file is read anew, and that record is then the one kept.
    preset.values["Cutoff"] = 0.625f;
    const PresetData changed = file.Write(preset);
    ControllerPtr fourth = Initialised();
    const PresetData* read = &fourth->StateStore().GetDefaultPresetData();
    EXPECT_NE(kept, read);
    EXPECT_EQ(*read, changed);
    EXPECT_EQ(Value(*fourth, kStateCutoff), 0.625f);
    fourth.reset();
    ControllerPtr fifth = Initialised();
    EXPECT_EQ(read, &fifth->StateStore().GetDefaultPresetData());
    EXPECT_EQ(Value(*fifth, kStateCutoff), 0.625f);
}

TEST_F(ControllerState, BrowserEntriesOfTheDefaultPresetAreTakenOutOfTheInstancesOwnCopy)
{
    const UserDefaultPreset file;
    PresetData preset = FreshInstancePreset("Liked Init", 0.375f);
    const std::string liked = "__STATE__RESERVED__LIKED";
    const std::string modified = "__STATE__RESERVED__MODIFIED";
    preset.textValues[liked] = "1";
    preset.textValues[modified] = "1";
    const PresetData expected = file.Write(preset);

    // An instance that has only read the record holds it as read while others apply it.
    ControllerPtr reader(new BaseController());
    ASSERT_TRUE(reader->StateStore().InitDefaultPreset(""));
    ControllerPtr first = Initialised();
    ControllerPtr second = Initialised();
    for (BaseController* controller : {first.get(), second.get()})
    {
        EXPECT_EQ(Value(*controller, kStateCutoff), 0.375f);
        EXPECT_TRUE(controller->GetPresetManager()->RequireBrowserController().View().IsRestoredFromState());
        EXPECT_EQ(controller->StateStore().GetDefaultPresetData().textValues.count(liked), 0u);
        EXPECT_NE(&controller->StateStore().GetDefaultPresetData(), &reader->StateStore().GetDefaultPresetData());
    }
    EXPECT_NE(&first->StateStore().GetDefaultPresetData(), &second->StateStore().GetDefaultPresetData());
    EXPECT_EQ(reader->StateStore().GetDefaultPresetData(), expected);
    EXPECT_EQ(reader->StateStore().GetDefaultPresetData().textValues.at(liked), "1");
    EXPECT_EQ(reader->StateStore().GetDefaultPresetData().textValues.at(modified), "1");
}

TEST_F(ControllerState, ADefaultRecordHoldingNamesTheProductLacksStillAppliesEachOfItsOwn)
{
    // Each value the record holds for the product is handed over to its parameter whole,
    // among names the product lacks (a prefix, a longer name, a trailing space, bytes above
    // 127), in a first instance and in one started after the first was edited.
    const UserDefaultPreset file;
    PresetData preset = FreshInstancePreset("Crowded Init", 0.875f);
    preset.values["Level"] = 0.625f;
    preset.values["Mode"] = 0.75f;
    const std::vector<std::string> lacked = {"A",      "Cutof", "Cutoff ",    "Cutoff2", "Lev",
                                             "Levels", "Mod",   "Mode\u00e9", "Zz",      "\xff"};
    for (const std::string& name : lacked)
    {
        preset.values[name] = 0.5f;
        preset.textValues[name + " Text"] = "xy";
    }
    const std::string blob("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    preset.textValues["Data Blob"] = blob;
    preset.textValues["Data"] = "xy";
    preset.textValues["Data Blob2"] = "xy";
    file.Write(preset);

    const auto expectDefault = [&](BaseController& controller, const char* label) {
        EXPECT_EQ(Value(controller, kStateCutoff), 0.875f) << label;
        EXPECT_EQ(Value(controller, kStateLevel), 0.625f) << label;
        EXPECT_EQ(Value(controller, kStateMode), 0.75f) << label;
        PresetData saved;
        StateStream::ReadFromArchiveText(saved, SaveState(controller));
        ASSERT_EQ(saved.textValues.count("Data Blob"), 1u) << label;
        EXPECT_EQ(saved.textValues.at("Data Blob"), blob) << label;
        for (const std::string& name : lacked)
            EXPECT_EQ(saved.values.count(name) + saved.textValues.count(name + " Text"), 0u) << label << name;
        EXPECT_EQ(saved.textValues.count("Data") + saved.textValues.count("Data Blob2"), 0u) << label;
    };
    ControllerPtr first = Initialised();
    expectDefault(*first, "first");
    SetFromHost(*first, kStateCutoff, 0.25);
    SetFromHost(*first, kStateLevel, 0.125);
    ControllerPtr second = Initialised();
    expectDefault(*second, "second");
    EXPECT_EQ(Value(*first, kStateCutoff), 0.25f);
    EXPECT_EQ(Value(*first, kStateLevel), 0.125f);
}
