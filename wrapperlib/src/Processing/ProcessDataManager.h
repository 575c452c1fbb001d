#pragma once
// The meeting point of the message thread and the processing threads: the
// per-slot queues, the MIDI routing state, and the operations that fill a
// slot's block record before a block and empty it afterwards. The block
// operations run on the thread that processes the slot and never block,
// allocate or log: what they would log is counted in the manager's
// diagnostics and reported from the message thread.

#include "Params/ParamValue.h"
#include "Memory/FreshPages.h"
#include "Processing/IProcessDataController.h"
#include "Midi/OutputMidiManager.h"
#include "Processing/ProcessDataQueues.h"
#include "Processing/ProcessDataWithBuffers.h"
#include "Processing/ProcessingDiagnostics.h"
#include "Processing/ScopeFrequencies.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class InstrumentParamDescArray;
class ParameterDescriptor;
class ParameterDescriptors;
class PlugInHandler;
class PlugInsManager;

class ProcessDataManager
{
public:
    static constexpr std::uint32_t kSlotIndexCount = 4;
    /** Data output entries taken from one block. */
    static constexpr std::uint32_t kMaxDataOutputPerBlock = 512;
    /** The drain timer's pace while something comes from the engine. After kQuietTicks ticks that
        found nothing it rests: the timer stops until the wake descriptor is written (AskForWake,
        the release of HoldTicks, or a block that left something: WakeIfAsleep) or an open editor's
        frame finds something waiting (WakeIfWaiting); then a tick at once and the pace again.
        Without a wake descriptor it rests ticking every kRestingTickMs. */
    static constexpr int kTickMs = 20;
    static constexpr int kRestingTickMs = 250;
    static constexpr int kQuietTicks = 1;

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
        /** Not filled in this block. Note parameters may be internal ones, whose ids
            (top bit set) are negative here. */
        static constexpr std::int32_t kUnused = -1;
        std::int32_t mParamId = kUnused;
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
        manager (any may be null); a second call logs and rebinds. */
    void SetUp(IProcessDataController* controller, PlugInsManager* plugInsManager,
               OutputMidiManager* outputMidiManager);
    bool IsSetUp() const { return mIsSetUp.load(std::memory_order_acquire); }
    IProcessDataController* GetController() const { return mController; }
    /** While held, the timer's ticks do nothing. A controller holds them from the manager's
        creation until its `initialize` has built what they deliver to; the release of the
        hold makes all of that visible to the next tick. */
    void HoldTicks(bool held)
    {
        mTicksHeld.store(held, std::memory_order_release);
        if (!held)
            AskForWake();
    }

    // ---- Message thread
    /** Prepares a slot whose instrument was just set: value tables, reserved
        ids, note base, and all-notes-off to the MIDI output for slot 0. */
    void InitSlot(std::uint32_t slot);
    /** InitSlot without the all-notes-off. */
    void InitSlotValues(std::uint32_t slot);
    /** Sets the parameters whose engine values the mixer polled to those values; answers
        whether any changed. */
    bool DeliverOutputValues();
    /** Queues all-notes-off (controller 123 on channels 1 and 2) for a slot on the MIDI
        output manager's note queue while that manager is active in mode 2. */
    void SendAllNotesOffOnAudioMidiOutputQueue(std::uint32_t slot);
    /** Sends a value (float) or data bytes of a parameter to its processor:
        queued while the host processes, else set at once. */
    bool PushParamDataToProcessorFromUIThread(std::uint32_t paramId, const void* value, std::uint32_t size);
    /** Hands a restored state's values of a slot to its processing as one
        ParameterSnapshot: they play after what was queued before, before what
        is queued after, and replace an earlier snapshot that has not started.
        Entries hold (instrument, parameter id, value). With `leaveOutHeld` (a controller's
        start-up, see LeaveOutHeldValues) the values the slot's processor holds already are
        left out. */
    void PublishParameterSnapshot(std::uint32_t slot, std::int32_t instrumentId,
                                  std::vector<ParameterInputEntry> values, bool leaveOutHeld = false);
    /** One tick: frees released data, delivers the engine's messages and values to the
        controller, reports the processing diagnostics; then the timer's pace (20 ms while ticks
        find something, resting after a quiet time). */
    void timerCallback();
    /** Message thread, every frame of an open editor: when the timer rests and something waits
        for it (engine output in a queue, a polled value changed, a pending controller value or a
        wake asked for), a tick now and the 20 ms pace again. A few loads when nothing waits. */
    void WakeIfWaiting();
    /** Any thread, the audio thread included (lock-free; one write of the wake descriptor when
        the drain sleeps): the drain ticks soon and takes up the 20 ms pace. */
    void AskForWake()
    {
        mWakeAsked.store(true, std::memory_order_release);
        WakeDrain();
    }
    /** The processing thread, at the end of each block: when the drain sleeps and the block left
        something for it, one write of the wake descriptor. One read-modify-write and a load
        otherwise. */
    void WakeIfAsleep()
    {
        OrderWithDrain();
        // While the ticks are held, a tick would take nothing: the release wakes the drain.
        if (mAsleep.load(std::memory_order_acquire) && !mTicksHeld.load(std::memory_order_acquire) && HasWaiting())
            WakeDrain();
    }
    /** Processing threads (the mixer's poll, lock-free): a polled output value changed. */
    void NoteOutputValueChanged() { mOutputValueChanged.store(true, std::memory_order_release); }
    /** Whether the timer rests (message thread). */
    bool IsResting() const { return mResting; }
    /** Whether the toolkit's timer runs now (message thread): it does not while the drain sleeps. */
    bool IsTicking() const;
    /** The descriptor that wakes a sleeping drain; -1 when it has none (then it rests ticking). */
    int GetWakeDescriptor() const { return mWakeFd; }
    /** Drops everything pending for a slot index (with `all` also its MIDI). */
    void FlushSlot(std::uint32_t slot, bool all);
    /** Grows (new buffers at rate 0 appended) or shrinks (removed buffers drained
        and freed) a slot's list of audio stream buffers. A removed buffer has no
        reader attached (the editor's readers leave first; the processing set-up sizes
        a new manager's empty lists only). */
    static void ResizeOutputQueues(std::vector<FeedbackQueueEntry>& queues, std::size_t count);
    /** Whether the drain runs: ticking, or asleep until a wake. False once StopTimer ran. */
    bool IsTimerRunning() const;
    void StopTimer();

    // ---- Processing threads
    /** Turns one parameter change into engine entries of the record, or
        forwards it to the slot it belongs to. */
    void AddParameterPacketOnOutputQueue(ProcessDataWithBuffers& record, std::uint32_t paramId,
                                         std::int32_t sampleOffset, std::uint32_t slot, PlugInHandler& handler,
                                         float value);
    /** Stores a value in the slot value table and follows its macro mappings. */
    void UpdateSlotValues(std::uint32_t paramId, float value);
    /** The value table's entry of a parameter; 0 when it has none. Either thread. */
    float GetSlotValue(std::uint32_t paramId) const;
    /** Stores a value in the slot value table alone (nothing follows); nothing for a parameter
        without an entry. Either thread: the message thread hands the processing side the moves
        it makes of a parameter the processor never receives (a hardware control), which the
        takeover of the processing side reads. */
    void StoreSlotValue(std::uint32_t paramId, float value);
    /** The value table that holds a parameter's entry: its first entry and its bytes; none
        for a parameter without an entry. */
    std::pair<const void*, std::size_t> SlotValueTableOf(std::uint32_t paramId) const;

    // ---- Per block, on the thread that processes the slot
    /** Resets the record's lists and fills its audio (and parameters). */
    bool SetUpQuilvaneProcessData(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record, std::uint32_t slot,
                                  PlugInHandler& handler, bool withParameters);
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
    /** The first note parameter of a slot, when it has them. */
    std::optional<std::uint32_t> GetSlotNoteParamBase(std::uint32_t slot) const;
    /** Whether an id is one of a slot's note parameters or of slot 0's. */
    bool IsNoteParam(std::uint32_t slot, std::uint32_t paramId) const;
    const std::bitset<128>& GetHeldNotes(std::uint32_t slot) const { return mHeldNotes[slot]; }
    std::int32_t GetHeldNoteCount(std::uint32_t slot) const { return mHeldNoteCount[slot]; }
    /** The note records of a slot's last block (its processing thread's own). */
    const std::array<NoteRecord, 128>& GetNoteRecords(std::uint32_t slot) const { return mNoteRecords.at(slot); }

    ProcessingDiagnostics& GetDiagnostics() { return mDiagnostics; }
    /** Writes what the block operations noted (message thread). */
    void ReportDiagnostics() { mDiagnostics.Report(); }

private:
    struct DrainTimer;
    /** Answers whether it took anything. */
    bool DrainSlot(std::uint32_t slot);
    /** The tick's work; true when it found any. */
    bool Tick();
    /** Whether something waits for a tick (see WakeIfWaiting). Any thread (loads only). */
    bool HasWaiting() const;
    /** Any thread: writes the wake descriptor when the drain marked itself asleep, once per
        sleep (the flag's exchange). The write never blocks; its answer is not needed (a full
        counter means a wake is already pending). */
    void WakeDrain()
    {
        OrderWithDrain();
        if (mAsleep.load(std::memory_order_acquire) && mAsleep.exchange(false, std::memory_order_acq_rel))
            WriteWake();
    }
    /** Between what a thread stored and what it then looks at (the drain going to sleep: the
        flag, then the queues; a producer: its queue or mark, then the flag): one
        read-modify-write of a word every side shares, in place of a fence. The modifications of
        one word come in one order, and whichever of two comes second sees what the thread of
        the first stored before it, so either the drain sees what was left or the producer sees
        the drain asleep. The thread sanitizer follows this; it does not follow fences. */
    void OrderWithDrain() const { mDrainOrder.fetch_add(1, std::memory_order_acq_rel); }
    void WriteWake() const;
    /** Message thread: after the quiet tick, the timer stops and the drain sleeps; something
        that came while it went to sleep takes up the pace at once. */
    void GoToRest();
    /** Message thread: the wake descriptor was written. */
    void OnWake();
    void ReleaseEngineMessage(SlotQueues& queues, const EngineDataMessage& message);
    /** Whether anything was reported. */
    bool ReportHandlerDiagnostics();
    /** Appends (engine id, offset, value) to the record's parameter input. */
    bool AppendEngineEntry(ProcessDataWithBuffers& record, std::int32_t engineId, std::int32_t offset, float value);
    /** Resolves a queued value and appends its engine entries. */
    void AppendQueuedValue(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                           std::uint32_t paramId, float value, std::int32_t offset,
                           const ParameterSnapshot* snapshot = nullptr);
    /** Message thread: deletes the snapshots the processing has played, and
        queues the marker of the latest one while it still waits for room. */
    static bool TendSnapshots(SlotQueues& queues);
    /** The same with the slot's producer lock held; true when it freed a snapshot or a marker is
        still owed. */
    static bool TendSnapshotsLocked(SlotQueues& queues);
    /** Processing, at a snapshot's marker: takes the pending snapshot unless it
        is a later one, which waits for its own marker. */
    static void TakeSnapshot(SlotQueues& queues, std::uint32_t generation);
    /** Processing: appends the playing snapshot's values while the record has
        room beyond `hostRoom` entries, leaving out those superseded; true when
        none is left to play. */
    bool PlaySnapshot(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler, SlotQueues& queues,
                      std::int32_t currentInstrument, std::uint32_t hostRoom);
    /** Processing: the entries a state still playing leaves free for the host's automation
        of the block. */
    std::uint32_t HostRoom(Steinberg::Vst::IParameterChanges& changes, std::uint32_t slot);
    void ApplyHostQueue(Steinberg::Vst::IParamValueQueue& queue, ProcessDataWithBuffers& record, std::uint32_t slot,
                        PlugInHandler& handler, bool& result);
    /** Processing: the descriptors of the instrument in the slot a host parameter id names
        (null when there are none). */
    const ParameterDescriptors* HostSetOf(std::uint32_t hostId) const;
    /** Processing: the enabled assignment of a controller on a channel, outside the
        assignments' learning mode (mController set). */
    bool AssignmentOf(std::int32_t controller, std::int32_t channel, MidiAssignment& assignment) const;
    /** Processing: the (destination, value) pairs of mMappedPairs reach the slot values, and the
        engine those of `slot`. */
    void SendMappedPairs(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                         std::int32_t offset);
    std::atomic<float>* SlotValueEntry(std::uint32_t paramId);
    /** True for slot 0's "VST3_CtrlAllNotesOff" and "VST3_CtrlAllSoundsOff", which the
        engine receives as a pulse (1 then 0). */
    bool IsPanicMessage(std::uint32_t slot, std::uint32_t paramId) const;
    /** Processing, while SetUpMidi runs: the block's MIDI goes to the deferred queue. */
    bool mMidiWaitsForSnapshot = false;
    /** Processing, while SetUpMidi runs: the block's MIDI before this frame moves to it. */
    std::uint32_t mMidiFromFrame = 0;
    /** A reset-all-controllers message on a channel (each point of the helper's
        queue): the controllers' parameters of slot 0 and the channel's take their
        values at rest, in the engine, the slot's table and the controller. */
    void ResetControllers(Steinberg::Vst::IParamValueQueue& queue, ProcessDataWithBuffers& record, std::int32_t channel,
                          PlugInHandler& handler, const ParameterDescriptors& set);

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
    /** Processing: queues the mark of a played snapshot that waits for room; false when still full. */
    static bool PushOwedOutputMarker(SlotQueues& queues);
    void PushMidiManagerParameter(const OutputMidiManager::ParameterEntry& entry);
    /** The slot-prefixed parameter id of an engine id, or false. */
    bool ParamIdOfEngineId(std::uint32_t instrument, std::uint32_t slot, std::int32_t engineId, std::uint32_t& paramId);
    /** The descriptor of a parameter id of an instrument, or null. */
    const ParameterDescriptor* DescriptorOf(std::uint32_t instrument, std::uint32_t paramId) const;
    /** A controller's start-up only (it initialises and no block has been processed, so nothing
        else talks to the processor): takes out of `values` each value whose packet would hand
        the slot's processor the value it reports holding, bit for bit (the binding handed it
        the same a moment before), keeping the others in their order. Values that pulse (the
        panic parameters), start or follow a transition, or reach a pre-processor always stay. */
    void LeaveOutHeldValues(std::uint32_t slot, std::uint32_t instrument, std::vector<ParameterInputEntry>& values);

    std::atomic<bool> mIsSetUp{false};
    std::atomic<bool> mTicksHeld{false};
    std::atomic<bool> mWakeAsked{false};
    std::atomic<bool> mOutputValueChanged{false};
    /** Set by the message thread when its timer stops; whoever exchanges it back writes mWakeFd. */
    std::atomic<bool> mAsleep{false};
    /** Modified only by OrderWithDrain; its value means nothing. */
    mutable std::atomic<std::uint32_t> mDrainOrder{0};
    /** Set by StopTimer: no tick or wake restarts the timer. */
    std::atomic<bool> mStopped{false};
    int mWakeFd = -1;
    /** Whether the message thread's loop watches mWakeFd (message thread), and in which run of
        the toolkit it was registered. */
    bool mWakeRegistered = false;
    std::uint64_t mWakeRun = 0;
    /** What the wake's callback calls: null once the manager is going (message thread). */
    std::shared_ptr<ProcessDataManager*> mWakeOwner;
    /** The timer's pace (message thread): ticks in a row that found nothing, and whether it rests. */
    int mQuietTicks = 0;
    bool mResting = false;
    IProcessDataController* mController = nullptr;
    PlugInsManager* mPlugInsManager = nullptr;
    /** The last engine value set of each polled parameter (message thread). */
    std::unordered_map<std::uint32_t, float> mDeliveredOutputValues;
    /** The editor's list of the synth parts' harmonic frequencies, filled from their feedback. */
    ScopeFrequencies mScopeFrequencies;
    /** The changed output values of one tick, set once the buffers are unlocked. */
    std::vector<std::pair<std::uint32_t, float>> mOutputValueChanges;
    OutputMidiManager* mOutputMidiManager = nullptr;

    /** In fresh pages: the rings' entries take memory only once written. */
    FreshObject<std::array<SlotQueues, kSlotIndexCount>> mQueues;
    std::array<std::atomic<std::uint8_t>, kSlotIndexCount> mOutputOverflow{};

    std::uint32_t mMidiChannelParamId = 0;
    bool mMidiChannelParamFound = false;
    /** The first note parameter of slot 0 and of each slot, -1 for none: the message
        thread sets them while the slot's blocks may run and read them. */
    std::atomic<std::int64_t> mCommonNoteParamBase{-1};
    std::array<std::atomic<std::int64_t>, kSlotIndexCount> mSlotNoteParamBase{{-1, -1, -1, -1}};

    MidiOutputSettings mMidiOutput;
    /** Per slot index: slots may be processed on two threads at once. */
    std::array<std::array<NoteRecord, 128>, kSlotIndexCount> mNoteRecords{};
    /** Whether a slot's records hold any entry from the last block that had MIDI. */
    std::array<bool, kSlotIndexCount> mNoteRecordsFilled{};
    std::array<std::bitset<128>, kSlotIndexCount> mHeldNotes{};
    std::array<std::int32_t, kSlotIndexCount> mHeldNoteCount{};

    /** The aftertouch parameter of the note display, looked up once. */
    bool mAftertouchLookedUp = false;
    bool mAftertouchFound = false;
    std::uint32_t mAftertouchParamId = 0;

    ProcessingDiagnostics mDiagnostics;
    InstrumentParamDescArray* mDescriptors = nullptr;

    std::unique_ptr<DrainTimer> mTimer;
    /** Entries of one slot's host-visible or internal parameters. Each entry is read and
        written by the processing threads and the message thread alike (relaxed: an entry is
        one value, ordered with nothing else). A table starts in fresh zero pages: the values
        that are zero (most of an instrument's internal ones) are never written, so a page
        of them takes no memory until a value on it is written (a store of the bits already
        there writes nothing; a set-up of the slot again writes every page). */
    struct SlotValueTable
    {
        explicit SlotValueTable(std::size_t size) : mSize(size), mEntries(MakeFreshArray<std::atomic<float>>(size)) {}
        const std::size_t mSize;
        const FreshArray<std::atomic<float>> mEntries;
    };
    /** A slot's table and how many of its entries the slot's instrument has. A processing
        thread may read a slot's table while the message thread gives the slot another
        instrument, so a table is never freed while the manager lives: a slot whose instrument
        has more parameters than its table holds gets a larger one, published here; a smaller
        count uses the front of the table it has. */
    struct SlotValues
    {
        std::atomic<SlotValueTable*> mTable{nullptr};
        std::atomic<std::size_t> mCount{0};
    };
    std::array<SlotValues, 3> mHostValues;
    std::array<SlotValues, 3> mInternalValues;
    /** The table that holds a parameter's entry, and the entry's index in it; null for a
        parameter without an entry (the one look-up of the entry and of its table). */
    const SlotValueTable* TableOf(std::uint32_t paramId, std::uint32_t& index) const;
    /** Every table a slot was given (message thread). */
    std::vector<std::unique_ptr<SlotValueTable>> mValueTables;
    /** Sizes a slot's values for `count` entries and fills them with `valueOf` (message thread). */
    void FitSlotValues(SlotValues& values, std::size_t count, const std::function<float(std::uint32_t)>& valueOf);
    std::atomic<std::uint32_t> mAllSoundsOffId{0};
    std::atomic<bool> mAllSoundsOffFound{false};
    std::atomic<std::uint32_t> mAllNotesOffId{0};
    std::atomic<bool> mAllNotesOffFound{false};
    /** Room for the pairs of the parameter input step, prepared once. */
    std::vector<std::pair<std::uint32_t, float>> mMappedPairs;
    std::vector<std::pair<std::uint32_t, float>> mMappedPairsSecond;
    std::unordered_map<std::uint32_t, float> mMappingLookup;
    std::unordered_map<std::uint32_t, float> mMappingLookupSecond;
};

/** Fills the record's header and transport block from the host's process
    context (tempo 120 when the host gives none) for a processor of the level. */
void FillTransportFromHost(QuilvaneProcessData& record, const Steinberg::Vst::ProcessData& host,
                           std::int32_t interfaceLevel);
} // namespace Quilvane::WrapperLib
