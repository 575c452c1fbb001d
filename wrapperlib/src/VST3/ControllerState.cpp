// The host's state chunk: saving the instrument into one preset record,
// reading a chunk back (native, behind foreign bytes, or inside a VST2 bank)
// and applying the record on the message thread through the preset manager.
// A chunk is untrusted input: it is read into a scratch record first and only
// a complete record replaces the controller's state record, so a refused chunk
// leaves the instrument and the last good state as they were.

#include "VST3/BaseController.h"
#include "VST3/BaseControllerMessageListener.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetArchive.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/HostDetection.h"
#include "VST3/StateStream.h"

#include "CLog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
namespace Archive = JuceQuilvaneLib::PresetArchive;

constexpr std::int32_t kChangeFromHost = 2;
/** Change source of the values a preset load applies. */
constexpr std::int32_t kSourcePresetLoad = 8;
constexpr const char* kModifiedKey = "__STATE__RESERVED__MODIFIED";
constexpr const char* kLikedKey = "__STATE__RESERVED__LIKED";
constexpr const char* kPlaylistKey = "__STATE__RESERVED__PL";
constexpr const char* kPlaylistUuidKey = "__STATE__RESERVED__PL__UUID";
constexpr const char* kStageViewKey = "__STATE__RESERVED__STAGE_VIEW";
constexpr const char* kMidiConfigKey = "__STATE__RESERVED__MIDICONFIG";

void Trace(const char* operation, int line)
{
    CLog::LogParts("state", CLog::kDebug, "ControllerState", ":", line, " [", operation, "] ");
}

/** The check form of a caught failure. */
void LogCaught(const char* operation, int line, const char* what)
{
    CLog::LogParts("state", CLog::kError, "ControllerState", ":", line, " [", operation, "] ", "Condition failed  => ",
                   what, "\n", "[LOG] ## ", "false", " = ", 0);
}

bool StateDebugEnabled() { return CLog::GetInstance()->IsEnabled("state", CLog::kDebug); }

/** Removes an entry of the text map, giving its value when it was there. */
std::optional<std::string> TakeText(JuceQuilvaneLib::PresetData& data, const char* key)
{
    const auto found = data.mTexts.find(key);
    if (found == data.mTexts.end())
        return std::nullopt;
    std::string value = std::move(found->second);
    data.mTexts.erase(found);
    return value;
}
} // namespace

// ---------------------------------------------------------------------------
// Building and applying records

JuceQuilvaneLib::PresetData BaseController::BuildPresetDataFromParameters()
{
    JuceQuilvaneLib::PresetData record;
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(SlotOf(0).mInstrumentIndex));
    if (set == nullptr)
        return record;
    const SlotData context = GetSlotContext(0);
    const auto add = [&](const ParameterDescriptor& descriptor, std::uint32_t id) {
        // The MIDI CC helpers and the program-change parameters only relay MIDI.
        if (!descriptor.HasFlag(ParameterDescriptor::kSavedInState) || descriptor.mIsMidiCCHelper)
            return;
        BaseParameter* parameter = FindParamInterface(id, context);
        if (parameter == nullptr)
            return;
        const ParamValue& value = parameter->GetValue();
        if (value.IsFloat())
            record.mValues[descriptor.mName] = value.GetFloat();
        else
            record.mData[descriptor.mName] =
                std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
    };
    for (std::size_t i = 0; i < set->mVstParamDescriptors.size(); ++i)
        add(set->mVstParamDescriptors[i], MakeVstParamId(0, static_cast<std::uint32_t>(i)));
    for (std::size_t i = 0; i < set->mInternalParamDescriptors.size(); ++i)
        add(set->mInternalParamDescriptors[i], MakeInternalParamId(0, static_cast<std::uint32_t>(i)));
    return record;
}

std::int32_t BaseController::ApplyPresetRecord(const JuceQuilvaneLib::PresetData& record)
{
    const auto instrument = static_cast<std::uint32_t>(SlotOf(0).mInstrumentIndex);
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrument);
    if (set == nullptr)
        return 1;
    // The engine gets the record's values as one snapshot: a record holds more values
    // than the engine's value queue, which is not drained while a state is applied.
    const bool toEngine = mProcessDataManager != nullptr && mProcessDataManager->IsSetUp();
    std::vector<ParameterInputEntry> engineValues;
    const auto apply = [&](const std::string& name, ParamValue value) {
        const std::optional<std::uint32_t> found = set->FindParamId(name);
        if (!found)
            return;
        const ParameterDescriptor& descriptor = set->GetDescriptor(*found);
        if (descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) || descriptor.mIsMidiCCHelper)
            return;
        // A stored value of the other kind (data for a float parameter) is not applied.
        if (descriptor.mDefaultValue.IsData() != value.IsData())
            return;
        // Nor data larger than the parameter holds.
        if (value.IsData() && !descriptor.IsVariableSize() && value.GetSize() > descriptor.mDefaultValue.GetSize())
            return;
        // A loaded value is no edit (no undo step, no modified mark, no host automation):
        // the listeners hear it as part of the load, and the engine takes it directly.
        const std::uint32_t id = ParamIdInSlot(*found, 0);
        const ParamValue forEngine = value;
        if (!SetParamDataNow(kSourcePresetLoad, id, std::move(value)) || !descriptor.IsTransmitted() || !toEngine)
            return;
        if (forEngine.IsFloat())
            engineValues.push_back(ParameterInputEntry{static_cast<std::int32_t>(instrument),
                                                       static_cast<std::int32_t>(id), forEngine.GetFloat()});
        else
            SendParamToEngine(id, forEngine);
    };
    for (const auto& [name, value] : record.mValues)
        apply(name, ParamValue(value));
    for (const auto& [name, bytes] : record.mData)
        apply(name, ParamValue(bytes.data(), bytes.size()));
    if (toEngine)
        mProcessDataManager->PublishParameterSnapshot(0, static_cast<std::int32_t>(instrument), std::move(engineValues));
    return 0;
}

// ---------------------------------------------------------------------------
// getState

tresult PLUGIN_API BaseController::getState(IBStream* stream)
{
    Trace("getState", __LINE__);
    try
    {
        if (stream == nullptr || mPresetManager == nullptr)
            throw std::runtime_error("no stream or no preset manager");
        PresetManager& manager = *mPresetManager;
        // A host thread reads values and preset marks that the message thread's messages
        // and timers write: they wait until the record is built.
        std::unique_lock<std::mutex> hold;
        if (mMessageListener != nullptr && !IsMessageThread())
            hold = mMessageListener->HoldMessagesAndTimers();
        JuceQuilvaneLib::PresetData record = BuildPresetDataFromParameters();
        record.mId = manager.mCurrentPreset;
        if (record.mId.mName.empty() || record.mId.mBank.empty())
        {
            record.mId.mName = "STATE";
            record.mId.mBank = "STATE";
        }
        record.mParts = manager.mCurrentParts;
        record.mSubParts = manager.mCurrentSubParts;

        record.mTexts[kModifiedKey] = manager.mModified ? "1" : "0";
        JuceQuilvaneLib::PresetBrowserController& browser = manager.RequireBrowserController();
        if (browser.GetViewMode() == 1 && record.mId.mLiked)
            record.mTexts[kLikedKey] = "1";
        if (JuceQuilvaneLib::IPlaylistController* playlists = browser.GetPlaylistController())
        {
            const std::string uuid = playlists->GetCurrentItemUuid();
            if (!uuid.empty())
            {
                record.mTexts[kPlaylistKey] = playlists->GetCurrentPlaylistName();
                record.mTexts[kPlaylistUuidKey] = uuid;
            }
        }
        if (browser.IsStageViewShown())
            record.mTexts[kStageViewKey] = "1";
        if (mHostName != "Standalone Quilvane" || IsCurrentConfigModified())
            record.mTexts[kMidiConfigKey] = ConfigToText();
        else
            JuceQuilvaneLib::PresetData::RemoveParameters(record, {kMidiConfigKey});

        CLog::LogParts("state", CLog::kInfo, "[getState] Bank:", record.mId.mBank, " Preset:", record.mId.mName);
        StateStream::WritePresetDataToStream(*stream, record);
        DumpStateDebugFile(record, "debug_getStateController.bin");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogCaught("getState", __LINE__, error.what());
    }
    catch (...)
    {
        LogCaught("getState", __LINE__, "false");
    }
    return kResultFalse;
}

// ---------------------------------------------------------------------------
// setState

tresult PLUGIN_API BaseController::setState(IBStream* stream)
{
    Trace("setState", __LINE__);
    if (stream == nullptr)
    {
        CLog::LogParts("state", CLog::kNotice, "Empty state");
        return kResultOk;
    }
    try
    {
        ++mSetStateCount;
        if (StateDebugEnabled())
            DumpStateStream(*stream, "debug_setStateControllerIBStream" + std::to_string(mSetStateCount) + ".bin");

        JuceQuilvaneLib::PresetData& state = mPresetRecords[1];
        JuceQuilvaneLib::PresetData& component = mPresetRecords[2];
        // What a state the message thread never applies must leave as it was.
        JuceQuilvaneLib::PresetData lastState = state;
        JuceQuilvaneLib::PresetData lastComponent = component;
        const bool lastRestored = mStateRestored;
        const std::int32_t result = readState(stream, state);
        CLog::LogParts("state", CLog::kInfo, "[setState] Bank:", state.mId.mBank, " Preset:", state.mId.mName);
        if (result != 0)
        {
            CLog::LogParts("state", CLog::kWarning, "setState error", result);
            return result == 2 ? kResultOk : static_cast<tresult>(result);
        }
        mStateRestored = true;
        DumpStateDebugFile(state, "debug_setStateController" + std::to_string(mSetStateCount) + ".bin");

        if (component.mId.mFromState)
        {
            for (const auto& [name, value] : component.mValues)
                state.mValues[name] = value;
            component = JuceQuilvaneLib::PresetData();
        }
        // Applied on the message thread; a host reads the restored values right after
        // setState returns, and its next setState rewrites the record the message
        // thread reads, so the caller waits until all of it is done. A message thread
        // that does not take the state up in time (busy with other work) gets none of
        // it: the state is refused and everything stays as it was.
        if (!CallOnMessageThreadWithin([this] { PostControllerMessage(eRestoreMidiConfig, 2, 0.0f); }, "setState",
                                       LateCall::kWithdraw))
        {
            state = std::move(lastState);
            component = std::move(lastComponent);
            mStateRestored = lastRestored;
            return kResultFalse;
        }
        // The host hears of the new values on its own thread, the one that gave the state.
        if (componentHandler != nullptr)
            componentHandler->restartComponent(Vst::kParamValuesChanged);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogCaught("setState", __LINE__, error.what());
    }
    catch (...)
    {
        LogCaught("setState", __LINE__, "false");
    }
    return kResultFalse;
}

std::int32_t BaseController::readState(IBStream* stream, JuceQuilvaneLib::PresetData& target)
{
    Trace("readState", __LINE__);
    if (stream == nullptr)
    {
        CLog::LogParts("state", CLog::kNotice, "Empty component state");
        return 2;
    }
    try
    {
        int64 position = 0;
        if (stream->tell(&position) != kResultOk)
            throw std::runtime_error("state stream: position unknown");
        char first = 0;
        int32 got = 0;
        if (stream->read(&first, 1, &got) != kResultOk || got != 1)
        {
            CLog::LogParts("state", CLog::kNotice, "Size null");
            return 2;
        }
        const auto seekBack = [&] {
            int64 reached = 0;
            if (stream->seek(position, IBStream::kIBSeekSet, &reached) != kResultOk || reached != position)
                throw std::runtime_error("state stream: cannot seek back");
        };
        seekBack();

        // Read into a scratch record: only a complete record replaces the target.
        JuceQuilvaneLib::PresetData read;
        if (const std::optional<StateStream::Vst2Bank> bank = StateStream::ReadVst2Bank(*stream))
        {
            if (!bank->mChunk)
                return 1;
            Archive::ReadFromArchive(read, *bank->mChunk);
        }
        else
        {
            seekBack();
            try
            {
                StateStream::ReadPresetDataFromStream(read, *stream);
            }
            catch (const std::exception& error)
            {
                seekBack();
                // An archive that starts where it should but cannot be read is broken,
                // not preceded by foreign bytes: searching further finds nothing better.
                if (StateStream::StartsWithArchiveSignature(*stream))
                    throw;
                StateStream::SeekToArchiveSignature(*stream);
                read = JuceQuilvaneLib::PresetData();
                StateStream::ReadPresetDataFromStream(read, *stream);
            }
        }
        read.mId.mFromState = true;
        read.mId.mSourceVersion = mPresetRecords[1].mId.mVersion;
        read.mId.mLoadMarker = 0;
        JuceQuilvaneLib::PresetData::ApplyLegacyConversions(read);
        target = std::move(read);
        return 0;
    }
    catch (const std::exception& error)
    {
        LogCaught("readState", __LINE__, error.what());
    }
    catch (...)
    {
        LogCaught("readState", __LINE__, "false");
    }
    return 1;
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* stream)
{
    Trace("setComponentState", __LINE__);
    if (mHostName == "VST3-AU Wrapper" && mHostKind == HostDetection::kKindFruityLoops)
        return readState(stream, mPresetRecords[2]);
    return kResultOk;
}

// ---------------------------------------------------------------------------
// Applying a record on the message thread

std::int32_t BaseController::setStateFromPresetData(JuceQuilvaneLib::PresetData& data, bool restoreModified)
{
    CLog::LogParts("state", CLog::kInfo, "In : ", "ControllerState", ":", __LINE__, " [", "setStateFromPresetData", "] ");
    if (mPresetManager == nullptr)
    {
        ++mAppliedStates;
        return 0;
    }
    PresetManager& manager = *mPresetManager;
    // Cleared on every way out, so that processing never stays silent.
    struct RestoreFlag
    {
        BaseController& mController;
        explicit RestoreFlag(BaseController& controller) : mController(controller) { mController.mApplyingPresetData = true; }
        ~RestoreFlag()
        {
            mController.mApplyingPresetData = false;
            ++mController.mAppliedStates;
        }
    } restoring(*this);

    JuceQuilvaneLib::PresetBrowserController& browser = manager.RequireBrowserController();
    bool restored = false;
    if (TakeText(data, kLikedKey))
    {
        browser.SetViewMode(1, true);
        restored = true;
    }
    if (const std::optional<std::string> playlist = TakeText(data, kPlaylistKey))
    {
        const std::optional<std::string> uuid = TakeText(data, kPlaylistUuidKey);
        JuceQuilvaneLib::IPlaylistController* playlists = browser.GetPlaylistController();
        if (playlists != nullptr && playlists->PlaylistExists(*playlist))
        {
            playlists->SetPlaylist(*playlist);
            if (uuid && !playlists->SelectItemByUuid(*uuid))
                playlists->SelectPresetOfSong(0, 0, true);
            restored = true;
        }
    }
    else
        TakeText(data, kPlaylistUuidKey);
    if (const std::optional<std::string> stage = TakeText(data, kStageViewKey))
    {
        browser.SetStageView(*stage == "1");
        restored = true;
    }
    browser.mRestoredFromState = restored;

    bool markModified = false;
    const auto modified = data.mTexts.find(kModifiedKey);
    if (restoreModified && modified != data.mTexts.end() && modified->second == "1" && mInitialized)
    {
        data.mTexts.erase(modified);
        markModified = true;
    }

    // A restore replaces whatever the asynchronous loader had pending.
    manager.mLoading.exchange(false);
    manager.mLoadingPart.exchange(false);
    manager.mLoaderPending.exchange(false);
    manager.mPendingRequest = PresetToLoadInfo{"", 0, true, false, true};

    const PresetToLoadInfo request{"", 0, true, false, true};
    const std::int32_t result = manager.Load(data, request);
    manager.mCurrentParts = data.mParts;
    manager.mCurrentSubParts = data.mSubParts;
    if (mOutputHWManager != nullptr)
        mOutputHWManager->OnPresetLoaded(data, 0, 0);

    if (markModified)
    {
        manager.mModified = true;
        if (!manager.mListeners.empty())
        {
            manager.mNoticeIdentity = manager.mCurrentPreset;
            manager.mNoticeSlot = 0;
            manager.mNoticeVoice = -1;
            manager.mPostedMessages.emplace_back(0, 0);
        }
    }
    CLog::LogParts("state", CLog::kInfo, "Out : ", "ControllerState", ":", __LINE__, " [", "setStateFromPresetData", "] ");
    return result;
}

// ---------------------------------------------------------------------------
// Hardware controller name

void BaseController::ForwardBrowserText(const std::string& text)
{
    std::uint32_t id = 0;
    BaseParameter* parameter = nullptr;
    if (GetReservedInternalParamId(kTableCMidiController, 0, id))
    {
        parameter = FindParamInterface(id, GetSlotContext(0));
        if (parameter != nullptr)
            SetParamDataNow(kChangeFromHost, id, ParamValue(0.0f));
    }
    // "Keyboard 61 Mk2" and "Keyboard Mk2" name one controller family.
    static const std::regex keyCount("( [1-9][1-9] )");
    std::string key = std::regex_replace(text, keyCount, " ");
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (parameter != nullptr)
    {
        const std::vector<std::string>& names = parameter->GetItems();
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            std::string name = names[i];
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (name != key)
                continue;
            const float value = names.size() == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(names.size() - 1);
            SetParamDataNow(kChangeFromHost, id, ParamValue(value));
            break;
        }
    }
    if (mPresetManager != nullptr)
        mPresetManager->RequireBrowserController().SetControllerName(text);
}

// ---------------------------------------------------------------------------
// Debug dumps (only while category "state" admits debug lines)

void BaseController::DumpStateDebugFile(const JuceQuilvaneLib::PresetData& record, const std::string& fileName)
{
    if (!StateDebugEnabled())
        return;
    std::ofstream out(StateDumpFolder() + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (out.is_open())
        Archive::SaveToArchive(out, record);
}

void BaseController::DumpStateStream(IBStream& stream, const std::string& fileName)
{
    std::ofstream out(StateDumpFolder() + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return;
    int64 position = 0;
    int64 end = 0;
    stream.tell(&position);
    stream.seek(0, IBStream::kIBSeekEnd, &end);
    if (end == 0)
    {
        CLog::LogParts("state", CLog::kError, "Error when writing file to stream");
        stream.seek(position, IBStream::kIBSeekSet, nullptr);
        return;
    }
    stream.seek(position, IBStream::kIBSeekSet, nullptr);
    const std::string bytes = StateStream::ReadRest(stream);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.seek(position, IBStream::kIBSeekSet, nullptr);
}

std::string BaseController::StateDumpFolder() const
{
    // Written into the user's data beside the preferences, never into the installed bundle.
    std::error_code error;
    std::filesystem::create_directories(mTemporaryFolder, error);
    return mTemporaryFolder;
}
} // namespace Quilvane::WrapperLib
