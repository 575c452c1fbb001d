// The controller's undo glue: which parameter changes become steps of the
// history (with the named groups of the sequencer generators and the voice
// conversion), and the one step a preset load makes; the binding of the
// processors' audio streams; and the controller's undo and stream faces, which
// forward here.

#include "VST3/ControllerStateStore.h"

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetArchive.h"
#include "Processing/PlugInsManager.h"
#include "Undo/ParameterUndoableChange.h"
#include "Undo/PresetUndoableChange.h"
#include "Undo/TemporaryPresetFile.h"
#include "Undo/UndoSystem.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSequencerInstrument = 22;
constexpr std::int32_t kVoiceConversionInstrument = 26;
/** The voice-analysis parameter of a track: "Voice" + track + this suffix. */
constexpr const char* kVoiceAnalysisSuffix = "_AnalyseVoice";

struct GeneratorGroup
{
    const char* mName;
    const char* mLabel;
    /** Only a value above 0.5 names the group. */
    bool mOnlyWhenSet;
};
constexpr std::array<GeneratorGroup, 9> kGeneratorGroups{{
    {"ArpSeq_GeneratePitch", "Pitch Random Generation", false},
    {"ArpSeq_GenerateOnOff", "OnOff Random Generation", false},
    {"ArpSeq_GenerateOctave", "Octave Random Generation", false},
    {"ArpSeq_GenerateVelocity", "Velocity Random Generation", false},
    {"ArpSeq_GenerateGateLength", "Gate Length Random Generation", false},
    {"ArpSeq_GenerateSlide", "Slide Random Generation", false},
    {"ArpSeq_ClearPitch", "Sequencer Reset Pitch", false},
    {"ArpSeq_Randomize", "Sequencer Regen", true},
    {"ArpSeq_Apply", "Sequencer Apply Random Values", true},
}};
constexpr std::array<const char*, 7> kStepFamilies{"ArpSeq_Pitch",      "ArpSeq_Octave", "ArpSeq_Velocity",
                                                   "ArpSeq_TrigProba",  "ArpSeq_OnOff",  "ArpSeq_GateLength",
                                                   "ArpSeq_Slide"};

/** Reaches the undo system's listener set, which only getters may touch. */
struct IUndoSystemGetterAccess : JuceQuilvaneLib::IUndoSystemGetter
{
    static std::set<JuceQuilvaneLib::IUndoSystem::Listener*>& Listeners(JuceQuilvaneLib::IUndoSystem& system)
    {
        return ListenersOf(system);
    }
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

/** Recorded changes apply their values through the controller's edit path. */
class ParameterHost : public IParameterUndoHost
{
public:
    explicit ParameterHost(BaseController& controller) : mController(controller) {}
    void BeginEdit(std::int32_t, std::int32_t) override {}
    void EndEdit(std::int32_t, std::int32_t) override {}
    void SetParamData(std::int32_t origin, std::int32_t id, const ParamValue& value) override
    {
        mController.SetParamData(origin, static_cast<std::uint32_t>(id), ParamValue(value));
    }
    const ParameterDescriptor& GetParamDescriptor(std::int32_t id) override
    {
        const auto instrument =
            static_cast<std::uint32_t>(mController.GetSlotInstrumentId(SlotOfParamId(static_cast<std::uint32_t>(id))));
        return InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrument).GetDescriptor(
            SlotFreeParamId(static_cast<std::uint32_t>(id)));
    }
    BaseParameter& GetParamInterface(std::int32_t id) override
    {
        return *mController.GetParamInterfaceForSlot(static_cast<std::uint32_t>(id), nullptr);
    }
    bool HasPresetManager() const override { return mController.GetPresetManager() != nullptr; }
    void MarkPresetModified(std::int32_t value) override
    {
        if (PresetManager* manager = mController.GetPresetManager())
            manager->mModified = value != 0;
    }

private:
    BaseController& mController;
};

/** Recorded preset loads bring a preset back through a temporary preset file. */
class PresetHost : public IPresetUndoHost
{
public:
    explicit PresetHost(BaseController& controller) : mController(controller) {}
    bool WriteTemporaryPresetFile(std::string& outPath, const JuceQuilvaneLib::PresetData& data) override
    {
        return TemporaryPresetFile::Write(Folder(), data.mId.mName, ".qlvpreset",
                                          JuceQuilvaneLib::PresetArchive::SaveToArchiveText(data), outPath);
    }
    void SetUndoLoad(bool loading) override
    {
        if (PresetManager* manager = mController.GetPresetManager())
            manager->mUndoLoad = loading;
    }
    bool HasPresetBrowserController() const override
    {
        return mController.GetPresetManager() != nullptr && mController.GetPresetManager()->GetBrowserController() != nullptr;
    }
    void LoadPresetFromPath(const std::string& path) override
    {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        JuceQuilvaneLib::PresetData data;
        JuceQuilvaneLib::PresetArchive::ReadFromArchive(data, text);
        if (PresetManager* manager = mController.GetPresetManager())
            manager->Load(data, PresetToLoadInfo{path, 0, false, false, true});
    }
    void ClearTemporaryPresetFolder() override
    {
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
    }
    void MarkModified(std::int32_t value) override
    {
        if (PresetManager* manager = mController.GetPresetManager())
            manager->mModified = value != 0;
    }
    std::string GetPresetName(const JuceQuilvaneLib::PresetData& data, std::int32_t part) const override
    {
        if (part > 0 && static_cast<std::size_t>(part) <= data.mParts.size())
            return data.mParts[static_cast<std::size_t>(part - 1)].mName;
        return data.mId.mName;
    }

private:
    std::string Folder() const { return mController.GetTemporaryFolder() + "/undo"; }
    BaseController& mController;
};

constexpr std::int32_t kSourceEngine = 3;

/** The descriptor of a slot-free id in its list, or null. */
const ParameterDescriptor* FindStreamDescriptor(const ParameterDescriptors& set, std::uint32_t slotFreeId)
{
    const std::uint32_t index = slotFreeId & ~kInternalParamFlag;
    const auto& list = IsInternalParamId(slotFreeId) ? set.mInternalParamDescriptors : set.mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

/** The descriptor set of an instrument; an unknown one has no streams. */
const ParameterDescriptors* StreamsOf(std::int32_t instrumentId)
{
    if (instrumentId <= 0)
        return nullptr;
    return InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrumentId));
}

/** Calls `fn(instrument, slot)` for slot 0, then for each further slot of the
    plug-ins manager whose record holds an instrument. */
template <class Fn>
void ForEachStreamSlot(const std::array<SlotRecord, BaseController::kSlotCount>& records, const PlugInsManager* manager,
                       Fn&& fn)
{
    fn(records[0].mInstrumentIndex, 0);
    const std::size_t slots =
        std::min<std::size_t>(manager != nullptr ? manager->GetSlotCount() : 0, BaseController::kSlotCount);
    for (std::size_t slot = 1; slot < slots; ++slot)
        if (records[slot].mInstrumentIndex != 0)
            fn(records[slot].mInstrumentIndex, static_cast<std::int32_t>(slot));
}

/** What the history needs besides itself: the parameters driven by an automated macro, the
    last recorded values of parameters whose steps start from their previous recorded value,
    the open voice conversion and the open preset-load step. */
struct UndoState
{
    /** Targets of a macro the host automates: their next change is not recorded. */
    std::set<std::uint32_t> mMacroDriven;
    /** Values after the last recorded change, by parameter name. */
    std::map<std::string, float> mLastFloats;
    std::map<std::string, std::vector<std::uint8_t>> mLastData;
    /** A voice conversion transaction is open. */
    bool mVoiceConversion = false;

    /** How recorded changes reach the controller (they live as long as the controller). */
    std::unique_ptr<IParameterUndoHost> mParameterHost;
    std::unique_ptr<IPresetUndoHost> mPresetHost;

    /** The preset load being recorded as one step. */
    struct PresetLoad
    {
        bool mOpen = false;
        bool mRecordingBefore = true;
        bool mModifiedBefore = false;
        std::int32_t mKind = 0;
        std::shared_ptr<JuceQuilvaneLib::PresetData> mBefore;
    } mPresetLoad;
};
} // namespace

struct ControllerStateStore::Records
{
    /** Declared before the history: recorded changes refer to its undo hosts. */
    UndoState mUndoState;
    std::unique_ptr<UndoSystem> mUndoSystem = std::make_unique<UndoSystem>();
};

ControllerStateStore::ControllerStateStore(BaseController& controller) : mController(controller), mRecords(new Records)
{
}

ControllerStateStore::~ControllerStateStore() { delete mRecords; }

UndoSystem* ControllerStateStore::GetUndoSystem() { return mRecords->mUndoSystem.get(); }

void ControllerStateStore::RecordUndoableChange(std::int32_t source, std::uint32_t id, const ParamValue& value,
                                                bool skipEligibility)
{
    if (source == 6 || !mUndoEnabled || mRecords->mUndoSystem == nullptr)
        return;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(BaseController::kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "GetSlotIdFromParamId", " out of range slot id ", "\n", "[LOG] ## ",
                       "outSlotId", " = ", slot, "\n", "[LOG] ## ", "mSlotNb", " = ", BaseController::kSlotCount);
        return;
    }
    const std::int32_t instrument = mController.SlotOf(static_cast<std::int32_t>(slot)).mInstrumentIndex;
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrument));
    if (set == nullptr)
        return;
    const ParameterDescriptor& descriptor = set->GetDescriptor(SlotFreeParamId(id));
    const std::string& name = descriptor.mName;
    if (name.empty())
        return;
    UndoState& state = mRecords->mUndoState;
    // A target of a macro the host automates: its change belongs to the macro's automation.
    if (state.mMacroDriven.erase(id) > 0)
        return;

    UndoSystem& undo = *mRecords->mUndoSystem;
    if (instrument == kSequencerInstrument && StartsWith(name, "ArpSeq_"))
    {
        for (const GeneratorGroup& group : kGeneratorGroups)
            if (name == group.mName && (!group.mOnlyWhenSet || (value.IsFloat() && value.GetFloat() > 0.5f)))
                undo.SetNextTransactionName(group.mLabel);
        const bool stepParameter = std::any_of(kStepFamilies.begin(), kStepFamilies.end(),
                                               [&](const char* family) { return StartsWith(name, family); });
        // A generator rewrites many steps: they join the generator's step.
        if (stepParameter && source == 3 && !undo.HasFreshTransactionName() && !undo.WouldStartNewTransaction())
            return;
    }
    if (instrument == kVoiceConversionInstrument)
        for (int track = 1; track <= 10; ++track)
        {
            const std::string voice = "Voice" + std::to_string(track);
            if (name == voice + kVoiceAnalysisSuffix && value.EqualsFloat(1.0f))
            {
                undo.BeginTransaction("Track " + std::to_string(track) + " Convert To Synthesis", true);
                state.mVoiceConversion = true;
            }
            else if (state.mVoiceConversion && name == voice + "_WavetableVoicePath")
            {
                undo.EndTransaction(false);
                state.mVoiceConversion = false;
            }
        }

    BaseParameter* parameter =
        mController.FindParamInterface(id, mController.GetSlotContext(static_cast<std::int32_t>(slot)));
    if (parameter == nullptr)
        return;
    ParamValue before = parameter->GetValue();
    if (descriptor.HasFlag(ParameterDescriptor::kSavedInPreset))
    {
        // Steps of such parameters start from the last recorded value, whatever silent
        // changes happened in between.
        if (value.IsFloat())
        {
            const auto [entry, inserted] = state.mLastFloats.emplace(name, value.GetFloat());
            if (!inserted)
            {
                before = ParamValue(entry->second);
                entry->second = value.GetFloat();
            }
        }
        else
        {
            std::vector<std::uint8_t> bytes(value.GetData(), value.GetData() + value.GetSize());
            const auto [entry, inserted] = state.mLastData.emplace(name, bytes);
            if (!inserted)
            {
                before = ParamValue(entry->second.data(), entry->second.size());
                entry->second = std::move(bytes);
            }
        }
    }
    if (!skipEligibility)
    {
        const std::uint64_t flags = descriptor.mFlags;
        const bool sourceAllows = (source == 3 && (flags & 0x4000) == 0) || source == 5 || source == 9 ||
                                  source == 10 || (source >= 11 && (flags & 0x2000) == 0);
        if (undo.IsBusy() || !undo.IsEnabled() || mController.mApplyingPresetData || (flags & 0x20) != 0 ||
            (flags & 0x82) == 0 || !sourceAllows)
            return;
    }
    if (before == value)
        return;
    if (!state.mParameterHost)
        state.mParameterHost = std::make_unique<ParameterHost>(mController);
    undo.AddChange(std::make_unique<ParameterUndoableChange>(static_cast<std::int32_t>(id), before, value,
                                                             *state.mParameterHost));
}

void ControllerStateStore::SetUndoEnabled(bool enabled, bool clearWhenDisabling)
{
    mUndoEnabled = enabled;
    if (!enabled && clearWhenDisabling && mRecords->mUndoSystem != nullptr)
        mRecords->mUndoSystem->Clear();
}

void ControllerStateStore::BeginPresetLoadUndo(std::int32_t kind)
{
    UndoState::PresetLoad& load = mRecords->mUndoState.mPresetLoad;
    if (load.mOpen || mRecords->mUndoSystem == nullptr || mRecords->mUndoSystem->IsBusy() ||
        mController.mApplyingPresetData || !mController.mInitialized || !mUndoEnabled ||
        mController.mPresetManager == nullptr)
        return;
    mController.mPresetManager->RequireBrowserController();
    load.mRecordingBefore = mRecords->mUndoSystem->IsEnabled();
    mRecords->mUndoSystem->SetEnabled(false);
    load.mKind = kind;
    load.mBefore = std::make_shared<JuceQuilvaneLib::PresetData>(mController.BuildPresetDataFromParameters());
    load.mBefore->mId = mController.mPresetManager->mCurrentPreset;
    load.mBefore->mParts = mController.mPresetManager->mCurrentParts;
    load.mBefore->mSubParts = mController.mPresetManager->mCurrentSubParts;
    load.mModifiedBefore = mController.mPresetManager->mModified;
    load.mOpen = true;
}

void ControllerStateStore::EndPresetLoadUndo()
{
    if (!mUndoEnabled || mRecords->mUndoSystem == nullptr)
        return;
    UndoState::PresetLoad& load = mRecords->mUndoState.mPresetLoad;
    if (mController.mApplyingPresetData || !mController.mInitialized)
    {
        // A restored state starts a new history.
        mRecords->mUndoSystem->Clear();
        return;
    }
    if (!load.mOpen || mRecords->mUndoSystem->IsBusy() || mController.mPresetManager == nullptr)
        return;
    auto after = std::make_shared<JuceQuilvaneLib::PresetData>(mController.BuildPresetDataFromParameters());
    after->mId = mController.mPresetManager->mCurrentPreset;
    after->mParts = mController.mPresetManager->mCurrentParts;
    after->mSubParts = mController.mPresetManager->mCurrentSubParts;
    mRecords->mUndoSystem->SetEnabled(load.mRecordingBefore);
    UndoState& state = mRecords->mUndoState;
    if (!state.mPresetHost)
        state.mPresetHost = std::make_unique<PresetHost>(mController);
    mRecords->mUndoSystem->AddChange(std::make_unique<PresetUndoableChange>(
        *state.mPresetHost, load.mModifiedBefore, std::move(load.mBefore), std::move(after), load.mKind));
    load.mKind = 0;
    load.mOpen = false;
}

// ---------------------------------------------------------------------------
// The audio streams of the processors: each stream parameter of an instrument
// names a stream id, and binding hands the parameter (and through it the
// engine) the address of the slot's stream buffer of that id.

void ControllerStateStore::BindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    const ParameterDescriptors* set = StreamsOf(instrumentId);
    if (set == nullptr || slot < 0 || slot >= BaseController::kSlotCount)
        return;
    const std::vector<FeedbackQueueEntry>* buffers =
        mController.mProcessDataManager != nullptr
            ? &mController.mProcessDataManager->GetSlotQueues(static_cast<std::uint32_t>(slot)).mFeedbackQueues
            : nullptr;
    std::vector<std::int32_t> usedIds;
    for (const std::uint32_t slotFreeId : set->mStreamParams)
    {
        const ParameterDescriptor* descriptor = FindStreamDescriptor(*set, slotFreeId);
        if (descriptor == nullptr)
        {
            CLog::LogParts("parameters", CLog::kError, "Can't send engine value to controller: param ", slotFreeId,
                           " doesn't exist in slot ", slot);
            return;
        }
        const std::int32_t streamId = descriptor->mStreamId;
        if (std::find(usedIds.begin(), usedIds.end(), streamId) != usedIds.end())
            throw CException("Multiple streams define the same id for their \"stream\" attribute.", "BaseController",
                             __LINE__);
        usedIds.push_back(streamId);

        const std::uint32_t id = ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot));
        std::uint32_t size = 0;
        const std::uint8_t* data = nullptr;
        mController.GetInternalParamDataNoFlag(id, size, data);
        if (buffers == nullptr || streamId < 0 || static_cast<std::size_t>(streamId) >= buffers->size())
            continue;
        const SampleFifo* buffer = (*buffers)[static_cast<std::size_t>(streamId)].mRing.get();
        // The parameter's own data holds the address at once; the road of a value
        // stores it again and carries it to the engine, which writes into the
        // buffer.
        if (data != nullptr && size >= sizeof buffer)
            std::memcpy(const_cast<std::uint8_t*>(data), &buffer, sizeof buffer);
        mController.SetParamData(kSourceEngine, id, ParamValue(&buffer, sizeof buffer));
    }
}

void ControllerStateStore::UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    const ParameterDescriptors* set = StreamsOf(instrumentId);
    if (set == nullptr || slot < 0 || slot >= BaseController::kSlotCount)
        return;
    const std::uint8_t none[8] = {};
    for (const std::uint32_t slotFreeId : set->mStreamParams)
        if (FindStreamDescriptor(*set, slotFreeId) != nullptr)
            mController.SetParamData(kSourceEngine, ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot)),
                         ParamValue(none, sizeof none));
}

void ControllerStateStore::PrepareStreamsForRate(float rate)
{
    if (mController.mProcessDataManager == nullptr)
        return;
    for (std::uint32_t list = 0; list < ProcessDataManager::kSlotIndexCount; ++list)
        for (FeedbackQueueEntry& stream : mController.mProcessDataManager->GetSlotQueues(list).mFeedbackQueues)
            stream.mRing->SetSampleRate(rate);
    ForEachStreamSlot(mController.mSlot, mController.mPlugInsManager.get(),
                      [this](std::int32_t instrument, std::int32_t slot) { BindSlotStreams(instrument, slot); });
}

void ControllerStateStore::UnbindAllSlotStreams()
{
    ForEachStreamSlot(mController.mSlot, mController.mPlugInsManager.get(),
                      [this](std::int32_t instrument, std::int32_t slot) { UnbindSlotStreams(instrument, slot); });
}

// ---------------------------------------------------------------------------
// The controller's undo faces

void BaseController::RecordUndoableChange(std::int32_t source, std::uint32_t id, const ParamValue& value,
                                          bool skipEligibility)
{
    mStateStore->RecordUndoableChange(source, id, value, skipEligibility);
}

void BaseController::SetUndoEnabled(bool enabled, bool clearWhenDisabling)
{
    mStateStore->SetUndoEnabled(enabled, clearWhenDisabling);
}

bool BaseController::IsUndoEnabled() const { return mStateStore->IsUndoEnabled(); }

void BaseController::BeginPresetLoadUndo(std::int32_t kind) { mStateStore->BeginPresetLoadUndo(kind); }

void BaseController::EndPresetLoadUndo() { mStateStore->EndPresetLoadUndo(); }

UndoSystem* BaseController::GetUndoSystem() { return mStateStore->GetUndoSystem(); }

void BaseController::AddUndoListener(JuceQuilvaneLib::IUndoSystem::Listener* listener)
{
    UndoSystem* undo = GetUndoSystem();
    if (undo != nullptr && listener != nullptr)
        IUndoSystemGetterAccess::Listeners(*undo).insert(listener);
}

void BaseController::RemoveUndoListener(JuceQuilvaneLib::IUndoSystem::Listener* listener)
{
    UndoSystem* undo = GetUndoSystem();
    if (undo != nullptr)
        IUndoSystemGetterAccess::Listeners(*undo).erase(listener);
}

// ---------------------------------------------------------------------------
// The controller's stream faces

void BaseController::BindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    mStateStore->BindSlotStreams(instrumentId, slot);
}

void BaseController::UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    mStateStore->UnbindSlotStreams(instrumentId, slot);
}

void BaseController::PrepareStreamsForRate(float rate) { mStateStore->PrepareStreamsForRate(rate); }

void BaseController::UnbindAllSlotStreams() { mStateStore->UnbindAllSlotStreams(); }
} // namespace Quilvane::WrapperLib
