#pragma once
// The meeting point of the message thread and the processing threads: the
// per-slot queues, the MIDI routing state, and the operations that fill a
// slot's block record before a block and empty it afterwards. The block
// operations run on the thread that processes the slot and never block,
// allocate or log: what they would log is counted in the manager's
// diagnostics and reported from the message thread.

#include "Processing/OutputMidiManager.h"
#include "Processing/ProcessDataQueues.h"
#include "Processing/ProcessDataWithBuffers.h"
#include "Processing/ProcessingDiagnostics.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>

namespace Quilvane::WrapperLib
{
class InstrumentParamDescArray;
class ParameterDescriptor;
class PlugInHandler;
class PlugInsManager;

/** What the block operations read of the controller they serve. */
class IProcessDataController
{
public:
    virtual ~IProcessDataController() = default;
    /** The instrument catalog index of the instrument a slot holds; 0 for none. */
    virtual std::int32_t GetSlotInstrumentId(std::uint32_t slot) const = 0;
    /** The current normalised value of a parameter. */
    virtual float GetParamNormalized(std::uint32_t paramId) const = 0;
};

class ProcessDataManager
{
public:
    static constexpr std::uint32_t kSlotIndexCount = 4;
    /** Data output entries taken from one block. */
    static constexpr std::uint32_t kMaxDataOutputPerBlock = 512;

    /** The values of the swap state shared with the mixer. */
    enum SwapState : std::int32_t
    {
        kSwapNone = 0,
        kSwapStarting = 1,
        kSwapDeferring = 2,
        kSwapState3 = 3,
        kSwapNoteOffsOnly = 4
    };

    /** The parameter of a note on the note display, and its state. */
    struct NoteRecord
    {
        std::int32_t mParamId = -1;
        float mValue = 0.0f;
        std::uint8_t mChannel = 0;
    };

    /** Where a slot's MIDI goes to the host. */
    struct MidiOutputSettings
    {
        bool mOn = true;
        std::int32_t mMode = 2;
        std::uint8_t mCommonChannel = 0;
        bool mCommonChannelOn = false;
        std::array<std::int32_t, kSlotIndexCount> mRouting{1, 1, 1, 1};
        std::array<std::uint8_t, kSlotIndexCount> mChannel{};
        std::array<bool, kSlotIndexCount> mChannelOn{};
    };

    ProcessDataManager();
    virtual ~ProcessDataManager();

    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    /** Binds the manager to its controller, plug-ins manager and MIDI output
        manager (any may be null); a second call rebinds. */
    void SetUp(IProcessDataController* controller, PlugInsManager* plugInsManager,
               OutputMidiManager* outputMidiManager);
    bool IsSetUp() const { return mIsSetUp.load(std::memory_order_acquire); }

    // ---- Per block, on the thread that processes the slot
    /** Resets the record's lists and fills its audio (and parameters). */
    bool SetUpQuilvaneProcessData(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record,
                                  std::uint32_t slot, PlugInHandler& handler, bool withParameters);
    /** Channel pointers and counts of the record from the host's buses. */
    void SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record, PlugInHandler& handler);
    /** The record's MIDI input: deferred, user-interface and host MIDI. */
    void SetUpMidi(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record, std::uint32_t slot,
                   PlugInHandler& handler, std::atomic<std::int32_t>& swapState);
    /** Carries the engine's outputs to the queues and the host, and empties
        the record's lists. */
    bool TearDownQuilvaneProcessData(ProcessDataWithBuffers& record, Steinberg::Vst::ProcessData& host,
                                     std::uint32_t slot, PlugInHandler& handler, bool engineOutputs);
    /** The parameter input of the block (host automation, queued values). */
    virtual bool SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers& record,
                             std::uint32_t slot, PlugInHandler& handler);

    // ---- Hooks of products
    virtual void OnMidiInput(std::uint32_t slot, PlugInHandler& handler, Steinberg::Vst::ProcessData& host,
                             ProcessDataWithBuffers& record, std::atomic<std::int32_t>& swapState);
    virtual void OnMidiOutput(std::uint32_t slot, PlugInHandler& handler, Steinberg::Vst::ProcessData& host,
                              ProcessDataWithBuffers& record);
    virtual bool AcceptMidiMessage(const MidiRecord& message);

    // ---- State read and written by the controller (message thread)
    SlotQueues& GetSlotQueues(std::uint32_t slot) { return (*mQueues)[slot]; }
    MidiOutputSettings& GetMidiOutputSettings() { return mMidiOutput; }
    std::atomic<std::uint8_t>& OutputOverflowFlag(std::uint32_t slot) { return mOutputOverflow[slot]; }
    void SetMidiChannelParam(std::uint32_t paramId, bool found);
    void SetCommonNoteParamBase(std::uint32_t paramId, bool found);
    void SetSlotNoteParamBase(std::uint32_t slot, std::uint32_t paramId, bool found);
    const std::bitset<128>& GetHeldNotes(std::uint32_t slot) const { return mHeldNotes[slot]; }
    std::int32_t GetHeldNoteCount(std::uint32_t slot) const { return mHeldNoteCount[slot]; }
    const std::array<NoteRecord, 128>& GetNoteRecords() const { return mNoteRecords; }

    ProcessingDiagnostics& GetDiagnostics() { return mDiagnostics; }
    /** Writes what the block operations noted (message thread). */
    void ReportDiagnostics() { mDiagnostics.Report(); }

private:
    void ForwardMidi(const MidiRecord& packet, ProcessDataWithBuffers& record, std::uint32_t slot,
                     std::atomic<std::int32_t>& swapState);
    void ReadHostEvents(Steinberg::Vst::IEventList& events, ProcessDataWithBuffers& record, std::uint32_t slot,
                        std::atomic<std::int32_t>& swapState);
    bool PassesChannelFilter(const MidiRecord& packet);
    void TearDownDataOutput(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                            std::uint32_t instrument);
    void TearDownParameterOutput(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                                 std::uint32_t instrument);
    void TearDownFeedback(ProcessDataWithBuffers& record, std::uint32_t slot);
    void SendMidiToHost(ProcessDataWithBuffers& record, Steinberg::Vst::ProcessData& host, std::uint32_t slot);
    void UpdateNoteDisplay(ProcessDataWithBuffers& record, std::uint32_t slot, std::uint32_t instrument);
    bool PushParameterOutput(std::uint32_t slot, const ParameterOutputEntry& entry);
    void PushMidiManagerParameter(const OutputMidiManager::ParameterEntry& entry);
    /** The slot-prefixed parameter id of an engine id, or false. */
    bool ParamIdOfEngineId(std::uint32_t instrument, std::uint32_t slot, std::int32_t engineId,
                           std::uint32_t& paramId);
    /** The descriptor of a parameter id of an instrument, or null. */
    const ParameterDescriptor* DescriptorOf(std::uint32_t instrument, std::uint32_t paramId) const;

    std::atomic<bool> mIsSetUp{false};
    IProcessDataController* mController = nullptr;
    PlugInsManager* mPlugInsManager = nullptr;
    OutputMidiManager* mOutputMidiManager = nullptr;

    std::unique_ptr<std::array<SlotQueues, kSlotIndexCount>> mQueues;
    std::array<std::atomic<std::uint8_t>, kSlotIndexCount> mOutputOverflow{};

    std::uint32_t mMidiChannelParamId = 0;
    bool mMidiChannelParamFound = false;
    std::uint32_t mCommonNoteParamBase = 0;
    bool mCommonNoteParamBaseFound = false;
    std::array<std::uint32_t, kSlotIndexCount> mSlotNoteParamBase{};
    std::array<bool, kSlotIndexCount> mSlotNoteParamBaseFound{};

    MidiOutputSettings mMidiOutput;
    std::array<NoteRecord, 128> mNoteRecords{};
    std::array<std::bitset<128>, kSlotIndexCount> mHeldNotes{};
    std::array<std::int32_t, kSlotIndexCount> mHeldNoteCount{};

    /** The aftertouch parameter of the note display, looked up once. */
    bool mAftertouchLookedUp = false;
    bool mAftertouchFound = false;
    std::uint32_t mAftertouchParamId = 0;

    ProcessingDiagnostics mDiagnostics;
    InstrumentParamDescArray* mDescriptors = nullptr;
};

/** Fills the record's header and transport block from the host's process
    context (tempo 120 when the host gives none) for a processor of the level. */
void FillTransportFromHost(QuilvaneProcessData& record, const Steinberg::Vst::ProcessData& host,
                           std::int32_t interfaceLevel);
} // namespace Quilvane::WrapperLib
