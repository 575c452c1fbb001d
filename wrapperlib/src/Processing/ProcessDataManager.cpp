// The message thread's side of the process-data manager: binding, slot
// preparation, values from the user interface, and the 20 ms drain of what
// the engines produced.

#include "Processing/ProcessDataManager.h"

#include "Processing/MessageThreadCall.h"
#include "Processing/ParameterScaling.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"

#include "CLog.h"
#include "ZeroPagesReturn.h"
#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::size_t kMaxMappedPairs = 108;
constexpr std::uint32_t kTimerSlots = 3;
constexpr std::uint32_t kMaxReleasedPerTick = 4098;
constexpr std::uint32_t kMaxMessagesPerTick = 514;
constexpr std::uint32_t kMaxValuesPerTick = 514;

// The toolkit's loop copies the callbacks of one turn into a single list, and a dispatch nested
// in one of them (a message loop run from a posted call, a modal wait) clears that list: the
// outer turn then goes on through pointers the list no longer keeps alive. A wake callback
// unregistered meanwhile would be called after it was freed. So a wake descriptor, once
// registered, stays registered while the toolkit runs: a manager that ends hands it back here,
// its callback reaching nobody, and the next manager takes it up. The spare ones are closed when
// the toolkit shuts down.
class SpareWakes final : public juce::DeletedAtShutdown
{
public:
    struct Entry
    {
        int mFd = -1;
        bool mRegistered = false;
        std::uint64_t mRun = 0;
        std::shared_ptr<ProcessDataManager*> mOwner;
    };

    /** A spare descriptor of this run of the toolkit, or false (any thread). One whose
        registration the toolkit's loop no longer holds is handed out as unregistered: an
        instance made while the toolkit shut down (a manager made during the shut-down's
        deletions) outlives that run, and its descriptors' loop with it. */
    static bool Take(Entry& entry)
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            std::vector<Entry>& spare = Current().mSpare;
            if (spare.empty())
                return false;
            entry = std::move(spare.back());
            spare.pop_back();
        }
        if (entry.mRegistered)
        {
            const std::vector<int> watched = juce::LinuxEventLoopInternal::getRegisteredFds();
            entry.mRegistered = std::find(watched.begin(), watched.end(), entry.mFd) != watched.end();
        }
        return true;
    }
    /** Keeps a registered descriptor of this run; closes any other (message thread). */
    static void Give(Entry entry)
    {
        if (entry.mFd < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            if (Instance() != nullptr && entry.mRegistered && entry.mRun == Instance()->mRun)
            {
                Instance()->mSpare.push_back(std::move(entry));
                return;
            }
        }
        Vst3Platform::CloseRemovedDescriptor(entry.mFd);
    }
    /** The toolkit's run a registration made now belongs to. */
    static std::uint64_t Run()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Current().mRun;
    }

    ~SpareWakes() override
    {
        std::vector<Entry> spare;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            if (Instance() == this)
                Instance() = nullptr;
            spare.swap(mSpare);
        }
        for (const Entry& entry : spare)
        {
            juce::LinuxEventLoop::unregisterFdCallback(entry.mFd);
            Vst3Platform::CloseRemovedDescriptor(entry.mFd);
        }
    }

private:
    explicit SpareWakes(std::uint64_t run) : mRun(run) {}
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static SpareWakes*& Instance()
    {
        static SpareWakes* instance = nullptr;
        return instance;
    }
    /** The instance of this run of the toolkit, made at its first use (Mutex held). */
    static SpareWakes& Current()
    {
        static std::uint64_t runs = 0;
        if (Instance() == nullptr)
            Instance() = new SpareWakes(++runs);
        return *Instance();
    }

    const std::uint64_t mRun;
    std::vector<Entry> mSpare;
};
} // namespace

/** The timer on the message thread that drives timerCallback. */
struct ProcessDataManager::DrainTimer : public juce::Timer
{
    explicit DrainTimer(ProcessDataManager& owner) : mOwner(owner) {}
    ~DrainTimer() override { stopTimer(); }
    void timerCallback() override { mOwner.timerCallback(); }
    ProcessDataManager& mOwner;
};

ProcessDataManager::ProcessDataManager()
    // Default-initialised in fresh pages: the rings' entries are not written (see
    // LockFreeRing), so only the pages the queues reach come into memory.
    : mQueues(MakeFreshObject<std::array<SlotQueues, kSlotIndexCount>>()),
      mDescriptors(InstrumentParamDescArray::GetInstance())
{
    // The rings' indices and the queues' other members set to zero or false came into memory
    // as they were set: pages holding only zeros. Slot 0's queues carry every block from the
    // first on, and their pages stay written, so that its processing thread never writes one
    // first; the other slots' queues serve only a slot that plays, and most never do: theirs
    // go back, but for the first, where the rings' references to their places lie beside
    // their indices (a slot that starts playing faults in each further page it writes once).
    // No other thread knows the queues yet.
    ReturnZeroPages(&(*mQueues)[1], sizeof(SlotQueues) * (kSlotIndexCount - 1));
    // A macro drives at most this many destinations; the mappings never grow the lists.
    mMappedPairs.reserve(kMaxMappedPairs);
    mMappedPairsSecond.reserve(kMaxMappedPairs);
    mMappingLookup.reserve(128);
    mMappingLookupSecond.reserve(100);
    mTimer = std::make_unique<DrainTimer>(*this);
    // The wake descriptor is watched by the message thread's loop (the host's run loop or our
    // own thread), which the first sleep registers it with; without a message manager there is
    // no loop, and the drain rests ticking.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        SpareWakes::Entry spare;
        if (SpareWakes::Take(spare))
        {
            mWakeFd = spare.mFd;
            mWakeRegistered = spare.mRegistered;
            mWakeRun = spare.mRun;
            mWakeOwner = std::move(spare.mOwner);
        }
        else
            mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    mTimer->startTimer(kTickMs);
}

ProcessDataManager::~ProcessDataManager()
{
    CLog::LogParts("exit", CLog::kDebug, "In : ", "~ProcessDataManager");
    // The timer fires on the message thread; it goes there, between two of its callbacks.
    // So does the wake: its callback, left registered for the next manager, reaches nobody, and
    // a wake still pending is taken out.
    CallOnMessageThread([this] {
        if (mWakeOwner != nullptr)
            *mWakeOwner = nullptr;
        mTimer.reset();
        if (mWakeFd >= 0)
        {
            eventfd_t count = 0;
            [[maybe_unused]] const int got = eventfd_read(mWakeFd, &count);
        }
        SpareWakes::Give({mWakeFd, mWakeRegistered, mWakeRun, std::move(mWakeOwner)});
    });
    mWakeFd = -1;
    for (std::uint32_t slot = 0; slot < kSlotIndexCount; ++slot)
    {
        try
        {
            FlushSlot(slot, true);
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("exit", CLog::kError, "~ProcessDataManager: ", error.what());
        }
    }
    CLog::LogParts("exit", CLog::kDebug, "Out : ", "~ProcessDataManager");
    mDiagnostics.Report();
    mQueues.reset();
}

bool ProcessDataManager::IsTimerRunning() const
{
    return mTimer != nullptr && !mStopped.load(std::memory_order_acquire);
}

bool ProcessDataManager::IsTicking() const
{
    return mTimer != nullptr && mTimer->isTimerRunning();
}

void ProcessDataManager::StopTimer()
{
    // Stopped on the message thread, no tick is still running when this returns.
    CallOnMessageThread([this] {
        mStopped.store(true, std::memory_order_release);
        if (mTimer)
            mTimer->stopTimer();
    });
}

void ProcessDataManager::WriteWake() const
{
    // A counter that is full means a wake is already pending: the answer is not needed.
    [[maybe_unused]] const int written = eventfd_write(mWakeFd, 1);
}

void ProcessDataManager::GoToRest()
{
    mResting = true;
    // Registered here, on the message thread, which a constructing host thread may not wait for.
    if (mWakeFd >= 0 && (!mWakeRegistered || mWakeRun != SpareWakes::Run()))
    {
        // The callback reaches a manager only through its owner, which a manager that ends
        // clears: the registration outlives it (see SpareWakes).
        mWakeOwner = std::make_shared<ProcessDataManager*>(nullptr);
        juce::LinuxEventLoop::registerFdCallback(mWakeFd, [owner = mWakeOwner](int fd) {
            if (*owner != nullptr)
            {
                (*owner)->OnWake();
                return;
            }
            // A spare with a count left would keep the level-triggered poll ready.
            eventfd_t count = 0;
            [[maybe_unused]] const int got = eventfd_read(fd, &count);
        });
        mWakeRegistered = true;
        mWakeRun = SpareWakes::Run();
    }
    if (mWakeOwner != nullptr)
        *mWakeOwner = this;
    if (mWakeFd < 0)
    {
        mTimer->startTimer(kRestingTickMs);
        return;
    }
    mTimer->stopTimer();
    mAsleep.store(true, std::memory_order_seq_cst);
    OrderWithDrain();
    // What a processing thread left after the last tick looked, while it still saw the drain
    // awake (so wrote nothing): taken up now, unless that thread's wake is already on its way.
    if (mTicksHeld.load(std::memory_order_acquire) || !HasWaiting())
        return;
    if (mAsleep.exchange(false, std::memory_order_acq_rel))
    {
        mResting = false;
        mQuietTicks = 0;
        mTimer->startTimer(kTickMs);
    }
}

void ProcessDataManager::OnWake()
{
    eventfd_t count = 0;
    [[maybe_unused]] const int got = eventfd_read(mWakeFd, &count);
    if (mTimer == nullptr || mStopped.load(std::memory_order_acquire) || !mResting)
        return;
    // A tick now and the pace again; a tick that finds nothing puts the drain back to sleep.
    mResting = false;
    mAsleep.store(false, std::memory_order_release);
    mQuietTicks = 0;
    mTimer->startTimer(kTickMs);
    timerCallback();
}

void ProcessDataManager::SetUp(IProcessDataController* controller, PlugInsManager* plugInsManager,
                               OutputMidiManager* outputMidiManager)
{
    if (IsSetUp())
        CLog::LogParts("internal", CLog::kError, "[SetUp] ",
                       "second call to this function processDataManager::SetUp should not happen");
    // The 20 ms tick runs on the message thread from construction on: what it
    // reads is written first and published by the set-up flag.
    mController = controller;
    mOutputMidiManager = outputMidiManager;
    mPlugInsManager = plugInsManager;
    if (mController != nullptr)
    {
        const std::optional<std::uint32_t> channel = mController->GetReservedParamId("MIDI Channel");
        if (!channel)
            CLog::LogParts("internal", CLog::kError, "Couldn't find \"MIDI Channel\" reserved param.");
        SetMidiChannelParam(channel.value_or(0), channel.has_value());
        const std::optional<std::uint32_t> noteBase = mController->GetCommonNoteParamBase();
        SetCommonNoteParamBase(noteBase.value_or(0), noteBase.has_value());
    }
    mIsSetUp.store(true, std::memory_order_release);
}

void ProcessDataManager::SetMidiChannelParam(std::uint32_t paramId, bool found)
{
    mMidiChannelParamId = paramId;
    mMidiChannelParamFound = found;
}

void ProcessDataManager::SetCommonNoteParamBase(std::uint32_t paramId, bool found)
{
    mCommonNoteParamBase.store(found ? static_cast<std::int64_t>(paramId) : -1, std::memory_order_relaxed);
}

void ProcessDataManager::SetSlotNoteParamBase(std::uint32_t slot, std::uint32_t paramId, bool found)
{
    if (slot >= kSlotIndexCount)
        return;
    mSlotNoteParamBase[slot].store(found ? static_cast<std::int64_t>(paramId) : -1, std::memory_order_relaxed);
}

bool ProcessDataManager::IsNoteParam(std::uint32_t slot, std::uint32_t paramId) const
{
    const auto within = [paramId](std::int64_t base) {
        return base >= 0 && paramId >= static_cast<std::uint64_t>(base) &&
               paramId - static_cast<std::uint64_t>(base) < 128;
    };
    return (slot < kSlotIndexCount && within(mSlotNoteParamBase[slot].load(std::memory_order_relaxed))) ||
           within(mCommonNoteParamBase.load(std::memory_order_relaxed));
}

std::optional<std::uint32_t> ProcessDataManager::GetSlotNoteParamBase(std::uint32_t slot) const
{
    if (slot >= kSlotIndexCount)
        return std::nullopt;
    const std::int64_t base = mSlotNoteParamBase[slot].load(std::memory_order_relaxed);
    if (base < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(base);
}

void ProcessDataManager::SendAllNotesOffOnAudioMidiOutputQueue(std::uint32_t slot)
{
    if (slot >= kSlotIndexCount || mOutputMidiManager == nullptr || !mOutputMidiManager->IsActive() ||
        mOutputMidiManager->GetMode() != 2)
        return;
    for (const std::uint8_t status : {std::uint8_t{0xB0}, std::uint8_t{0xB1}})
    {
        if (!mOutputMidiManager->mNoteQueue.Push(OutputMidiManager::NoteWord{{status, 123, 0}}))
            CLog::LogParts("parameters", CLog::kError, "[SendAllNotesOffOnAudioMidiOutputQueue] ",
                           "No more space available in the midi notes outputqueue");
    }
    mOutputMidiManager->Wake();
}

void ProcessDataManager::InitSlot(std::uint32_t slot)
{
    if (slot == 0)
        SendAllNotesOffOnAudioMidiOutputQueue(0);
    InitSlotValues(slot);
}

void ProcessDataManager::InitSlotValues(std::uint32_t slot)
{
    if (mController == nullptr || slot >= kSlotIndexCount)
        return;
    const std::uint32_t instrument = static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot));
    if (slot < mHostValues.size())
    {
        // An emptied slot keeps no entry of the instrument it held.
        const std::size_t hostCount = instrument != 0 ? mDescriptors->GetVstParamCount(instrument) : 0;
        const std::size_t internalCount = instrument != 0 ? mDescriptors->GetInternalParamCount(instrument) : 0;
        FitSlotValues(mHostValues[slot], hostCount, [&](std::uint32_t index) {
            return static_cast<float>(mController->GetParamNormalized(MakeVstParamId(slot, index)));
        });
        FitSlotValues(mInternalValues[slot], internalCount, [&](std::uint32_t index) {
            return mController->GetInternalParamFloat(MakeInternalParamId(slot, index)).value_or(0.0f);
        });
    }
    // The panic parameters are slot 0's: they are those of the instrument slot 0 holds (the
    // product's own instrument, from initialise to terminate), found again whenever slot 0 is
    // set up; another slot's set-up leaves them alone.
    if (slot == 0)
    {
        const auto soundsOff = mDescriptors->FindParamIdByName(instrument, "VST3_CtrlAllSoundsOff");
        mAllSoundsOffId.store(soundsOff.first, std::memory_order_relaxed);
        mAllSoundsOffFound.store(soundsOff.second, std::memory_order_relaxed);
        const auto notesOff = mDescriptors->FindParamIdByName(instrument, "VST3_CtrlAllNotesOff");
        mAllNotesOffId.store(notesOff.first, std::memory_order_relaxed);
        mAllNotesOffFound.store(notesOff.second, std::memory_order_relaxed);
    }
    const std::optional<std::uint32_t> noteBase = mController->GetSlotNoteParamBase(slot);
    SetSlotNoteParamBase(slot, noteBase.value_or(0), noteBase.has_value());
}

void ProcessDataManager::FitSlotValues(SlotValues& values, std::size_t count,
                                       const std::function<float(std::uint32_t)>& valueOf)
{
    SlotValueTable* table = values.mTable.load(std::memory_order_relaxed);
    const bool grows = table == nullptr || table->mSize < count;
    if (grows)
    {
        mValueTables.push_back(std::make_unique<SlotValueTable>(count));
        table = mValueTables.back().get();
    }
    if (grows)
        // A new table reads as zeros and no other thread sees it yet: a value whose bits are
        // zero is left unwritten. Every entry is read, so each page is mapped (the system's
        // zero page, for one never written) before a processing thread reads it.
        for (std::uint32_t index = 0; index < count; ++index)
        {
            const float value = valueOf(index);
            const float held = table->mEntries[index].load(std::memory_order_relaxed);
            if (std::memcmp(&value, &held, sizeof(float)) != 0)
                table->mEntries[index].store(value, std::memory_order_relaxed);
        }
    else
        for (std::uint32_t index = 0; index < count; ++index)
            table->mEntries[index].store(valueOf(index), std::memory_order_relaxed);
    // A new table is filled before it is published; the old one stays for a
    // reader that still holds it.
    if (grows)
        values.mTable.store(table, std::memory_order_release);
    values.mCount.store(count, std::memory_order_release);
}

bool ProcessDataManager::PushParamDataToProcessorFromUIThread(std::uint32_t paramId, const void* value,
                                                              std::uint32_t size)
{
    if (!IsSetUp())
        CLog::LogParts("message", CLog::kError, "you need to call setup first to use the base processor ptr");
    const std::uint32_t slot = SlotOfParamId(paramId);
    const std::uint32_t slotCount = mController != nullptr ? mController->GetSlotCount() : 0;
    if (slot >= slotCount)
    {
        CLog::LogParts("internal", CLog::kError,
                       "[GetSlotIdFromParamId] out of range slot id \n[LOG] ## outSlotId = ", slot,
                       "\n[LOG] ## mSlotNb = ", slotCount);
        CLog::LogParts("internal", CLog::kError, "out of range param id ", paramId, "\n[LOG] ## slot_id = ", slot);
        return false;
    }
    const std::uint32_t instrument = static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot));
    const ParameterDescriptor* descriptor = DescriptorOf(instrument, paramId);
    if (descriptor == nullptr || descriptor->mName.empty())
    {
        CLog::LogParts("internal", CLog::kError,
                       "message could not be delivered because descriptor does not exist for param ", paramId);
        return false;
    }
    if (value == nullptr)
        return false;

    if (!descriptor->IsTransmitted())
    {
        const std::optional<std::uint32_t> notes = GetSlotNoteParamBase(slot);
        if (notes && paramId >= *notes && paramId <= *notes + 127)
        {
            const std::uint32_t base = *notes;
            float normalised = 0.0f;
            std::memcpy(&normalised, value, sizeof(float));
            const auto velocity = static_cast<std::uint32_t>(normalised * 127.0f);
            const std::uint8_t status = velocity != 0 ? 0x90 : 0x80;
            const MidiRecord note = MakeMidiRecord(status, static_cast<std::uint8_t>(paramId - base),
                                                   static_cast<std::uint8_t>(velocity & 0x7F), 0);
            if (slot == 0)
            {
                for (SlotQueues& queues : *mQueues)
                    queues.mUiMidiQueue.Push(note);
            }
            else
            {
                (*mQueues)[slot].mUiMidiQueue.Push(note);
            }
            return true;
        }
        CLog::LogParts("internal", CLog::kInfo, "this message is not handled yet for param ", descriptor->mName);
        return false;
    }
    if (size > descriptor->GetDataSize() && !descriptor->IsVariableSize())
    {
        CLog::LogParts("internal", CLog::kError, "message and data size are not coherent for param ",
                       descriptor->mName);
        return false;
    }
    if (slot >= kSlotIndexCount)
    {
        CLog::LogParts("process", CLog::kError, "Slot id not defined ", slot);
        return false;
    }

    const bool processing = mController->IsProcessing();
    SlotQueues& queues = (*mQueues)[slot];
    PlugInHandler* handler = mPlugInsManager != nullptr && slot < mPlugInsManager->GetSlotCount()
                                 ? mPlugInsManager->GetMainSlots()[slot].mHandler.get()
                                 : nullptr;
    if (!descriptor->IsData())
    {
        float normalised = 0.0f;
        std::memcpy(&normalised, value, sizeof(float));
        if (processing)
        {
            if (!queues.PushParamInput(ParameterInputEntry{static_cast<std::int32_t>(instrument),
                                                           static_cast<std::int32_t>(paramId), normalised}))
            {
                CLog::LogParts("message", CLog::kError, " Push failed in mParamInputQueue for param ",
                               descriptor->mName);
                return false;
            }
            return true;
        }
        ParameterChange packet{};
        if (handler == nullptr || !mPlugInsManager->CreateSlotParameterPacket(mPlugInsManager->GetMainSlots(), slot,
                                                                              *descriptor, &packet, normalised))
        {
            CLog::LogParts("message", CLog::kError, " CreateParamPacket failed for param ", descriptor->mName);
            return false;
        }
        return handler->SetParameterValue(*descriptor, packet.value);
    }

    CLog::LogParts("parameters", CLog::kInfo, "Controller::pushToProcessQueue Data (", descriptor->mName, ")");
    const auto engineId = static_cast<std::int32_t>(descriptor->mEngineParamId);
    if (!processing)
    {
        std::uint32_t dataSize = size;
        return handler != nullptr && handler->SetData(engineId, value, &dataSize);
    }
    auto* copy = new std::uint8_t[size > 0 ? size : 1];
    std::memcpy(copy, value, size);
    CLog::LogParts("parameters", CLog::kDebug, " Push on message queue ", engineId, " : data ", descriptor->mName);
    if (!queues.mMessageInputQueue.Push(DataPacket{engineId, 0, static_cast<std::int64_t>(size), copy}))
    {
        CLog::LogParts("message", CLog::kError, " Push failed in mMessageInputQueue for param ", descriptor->mName);
        delete[] copy;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The 20 ms drain

void ProcessDataManager::ReleaseEngineMessage(SlotQueues& queues, const EngineDataMessage& message)
{
    if (!message.mFromPool)
    {
        delete[] static_cast<std::uint8_t*>(message.mBytes);
        return;
    }
    if (message.mSize == 0)
        return;
    if (message.mBytes == nullptr)
        throw std::logic_error("invalid free");
    MessagePool& pool = queues.mMessagePool;
    const std::size_t release = pool.ReleasePosition().load(std::memory_order_acquire);
    const std::size_t start = release <= MessagePool::kWrapPosition ? release : 0;
    const auto offset = static_cast<std::size_t>(static_cast<std::uint8_t*>(message.mBytes) - pool.Buffer());
    if (offset != start)
        throw std::logic_error("double free");
    pool.ReleasePosition().store(start + message.mSize, std::memory_order_release);
}

bool ProcessDataManager::DrainSlot(std::uint32_t slot)
{
    SlotQueues& queues = (*mQueues)[slot];
    bool took = false;
    DataPacket released{};
    for (std::uint32_t count = 0; count < kMaxReleasedPerTick && queues.mReleaseQueue.Pop(released); ++count)
    {
        delete[] static_cast<std::uint8_t*>(released.data);
        took = true;
    }

    std::uint32_t taken = 0;
    EngineDataMessage message{};
    while (taken < kMaxMessagesPerTick && queues.mMessageOutputQueue.Pop(message))
    {
        ++taken;
        took = true;
        if (message.mFromPool && message.mSize > 0)
        {
            const std::size_t release = queues.mMessagePool.ReleasePosition().load(std::memory_order_acquire);
            const std::size_t start = release <= MessagePool::kWrapPosition ? release : 0;
            if (message.mBytes == nullptr)
                throw std::logic_error("invalid free");
            if (static_cast<std::uint8_t*>(message.mBytes) != queues.mMessagePool.Buffer() + start)
                throw std::logic_error("forgot to free");
        }
        const bool setUp = IsSetUp();
        if (setUp)
        {
            const auto id = static_cast<std::uint32_t>(message.mParamId);
            const auto size = static_cast<std::size_t>(message.mSize);
            mController->SetParamData(3, id, ParamValue(message.mBytes, size));
            mScopeFrequencies.Take(*mController, id, message.mBytes, size);
        }
        ReleaseEngineMessage(queues, message);
        if (!setUp)
            break;
    }
    if (taken >= kMaxMessagesPerTick - 1)
        CLog::LogParts("message", CLog::kError, "Condition failed  => ", "nb_messages_max >= 0", "\n",
                       "too many messages pushed on mMessageOutputQueue by audioengine");

    ParameterOutputEntry output{};
    for (std::uint32_t count = 0; IsSetUp() && count < kMaxValuesPerTick && queues.mParameterOutputQueue.Pop(output);
         ++count)
    {
        took = true;
        if (output.mParamId == ParameterSnapshot::kMarkerParamId)
        {
            queues.NoteOutputMarker(static_cast<std::uint32_t>(output.mSampleOffset));
            continue;
        }
        // Produced before the last restored state played: the restored value stands. A
        // state holds no keys: a key's release still arrives, or it would stay shown.
        if (queues.AwaitsOutputMarker() && !IsNoteParam(slot, static_cast<std::uint32_t>(output.mParamId)))
            continue;
        mController->SetParamData(3, static_cast<std::uint32_t>(output.mParamId), ParamValue(output.mValue));
    }
    mOutputOverflow[slot].store(0, std::memory_order_release);
    return took;
}

bool ProcessDataManager::ReportHandlerDiagnostics()
{
    const bool reported = mDiagnostics.Report() > 0;
    if (mPlugInsManager == nullptr)
        return reported;
    // Not through the slot tables: the audio thread exchanges their handlers.
    return PlugInHandler::ReportAllProcessingDiagnostics() || reported;
}

namespace
{
bool SameSnapshotValues(const ParameterSnapshot::Values& kept, const std::vector<ParameterInputEntry>& values)
{
    if (kept.size() != values.size())
        return false;
    for (std::size_t index = 0; index < kept.size(); ++index)
        if (kept[index].mParamId != values[index].mParamId ||
            std::memcmp(&kept[index].mValue, &values[index].mValue, sizeof(float)) != 0)
            return false;
    return true;
}

/** The block of a snapshot's values: the block of the last snapshot made, wherever it is
    still held, when it holds the same values bit for bit; every instance of the process
    restores the same defaults when it starts. Message threads of any instance. */
std::shared_ptr<const ParameterSnapshot::Values> SnapshotValuesOf(const std::vector<ParameterInputEntry>& values)
{
    static std::mutex lock;
    static std::weak_ptr<const ParameterSnapshot::Values> last;
    const std::lock_guard<std::mutex> guard(lock);
    if (std::shared_ptr<const ParameterSnapshot::Values> kept = last.lock(); kept && SameSnapshotValues(*kept, values))
        return kept;
    auto made = std::make_shared<ParameterSnapshot::Values>();
    made->reserve(values.size());
    for (const ParameterInputEntry& entry : values)
        made->push_back(ParameterSnapshot::Value{entry.mParamId, entry.mValue});
    last = made;
    return made;
}
} // namespace

void ProcessDataManager::PublishParameterSnapshot(std::uint32_t slot, std::int32_t instrumentId,
                                                  std::vector<ParameterInputEntry> values, bool leaveOutHeld)
{
    if (slot >= kSlotIndexCount)
        return;
    SlotQueues& queues = (*mQueues)[slot];
    auto snapshot = std::make_unique<ParameterSnapshot>();
    snapshot->mInstrumentId = instrumentId;
    // The room for what the host changes meanwhile spans every value the state holds,
    // those left out included.
    std::uint32_t engineIds = 0;
    for (const ParameterInputEntry& entry : values)
    {
        const ParameterDescriptor* descriptor =
            DescriptorOf(static_cast<std::uint32_t>(instrumentId), static_cast<std::uint32_t>(entry.mParamId));
        if (descriptor != nullptr && descriptor->mEngineParamId != kInvalidParamId)
            engineIds = std::max(engineIds, descriptor->mEngineParamId + 1);
    }
    if (leaveOutHeld)
        LeaveOutHeldValues(slot, static_cast<std::uint32_t>(instrumentId), values);
    snapshot->mValues = SnapshotValuesOf(values);
    // A state that finds no room in one block's list plays over several: room to note what
    // the host changes meanwhile.
    snapshot->mSuperseded.assign((static_cast<std::size_t>(engineIds) + 63) / 64, 0u);
    bool markerOwed = false;
    {
        const std::lock_guard<std::mutex> lock(queues.mProducerLock);
        snapshot->mGeneration = ++queues.mSnapshotGeneration;
        queues.mOutputMarkerAwaited.store(snapshot->mGeneration, std::memory_order_release);
        // An earlier snapshot still pending never started playing: this one replaces it.
        delete queues.mPendingSnapshot.exchange(snapshot.release(), std::memory_order_acq_rel);
        queues.mSnapshotMarkerOwed = true;
        TendSnapshotsLocked(queues);
        markerOwed = queues.mSnapshotMarkerOwed;
    }
    // The resting timer takes up its pace: the snapshot's marker and its played record follow.
    AskForWake();
    if (markerOwed)
        CLog::LogParts("message", CLog::kWarning, "The value queue of slot ", slot,
                       " is full: the restored state plays once the queue has room");
}

void ProcessDataManager::LeaveOutHeldValues(std::uint32_t slot, std::uint32_t instrument,
                                            std::vector<ParameterInputEntry>& values)
{
    if (mPlugInsManager == nullptr || mDescriptors == nullptr || slot >= mPlugInsManager->GetMainSlots().size())
        return;
    SlotEntry& entry = mPlugInsManager->GetMainSlots()[slot];
    // An engine waiting to take the slot's place would play the state with its own values.
    const std::vector<SlotEntry>& incoming = mPlugInsManager->GetIncomingSlots();
    if (!entry.HasHandler() || !entry.mHandler->IsInitialized() ||
        (slot < incoming.size() && incoming[slot].HasHandler()))
        return;
    PlugInHandler& handler = *entry.mHandler;
    // What waits in the slot's queues reaches the processor before the state's values: the
    // value it holds now may not be the one it will hold then.
    const SlotQueues& queues = (*mQueues)[slot];
    if (!queues.mParamInputQueue.IsEmpty() || !queues.mMessageInputQueue.IsEmpty() || !queues.mForwardQueue.IsEmpty() ||
        queues.mPendingSnapshot.load(std::memory_order_acquire) != nullptr)
        return;
    // The processor's switches that act on every value they are given (its panic, all notes off
    // and preset-loading switches) are sent as they come, whoever binds them.
    std::array<std::int32_t, 3> acting{-1, -1, -1};
    const char* const actingNames[] = {"Panic", "VST3_CtrlAllNotesOff", "PresetLoading"};
    for (std::size_t n = 0; n < acting.size(); ++n)
        if (const auto found = handler.GetNameIndex().find(actingNames[n]); found != handler.GetNameIndex().end())
            acting[n] = found->second;
    const auto held = [&](const ParameterInputEntry& value) {
        const auto paramId = static_cast<std::uint32_t>(value.mParamId);
        const ParameterDescriptor* descriptor = DescriptorOf(instrument, paramId);
        if (descriptor == nullptr || descriptor->mEngineParamId == kInvalidParamId || IsPanicMessage(slot, paramId) ||
            std::find(acting.begin(), acting.end(), static_cast<std::int32_t>(descriptor->mEngineParamId)) !=
                acting.end() ||
            descriptor->mTarget != ParameterDescriptor::kTargetProcessor || descriptor->mSecondEngineParamId ||
            descriptor->mTriggerTransition || descriptor->mSendToPreprocessorDuringTransition)
            return false;
        // The packet the processing would make of the value (CreateParameterPacket).
        const PlugInHandler::ParameterInfos& infos = handler.GetParameterInfos(descriptor->mTarget);
        const auto found = infos.find(static_cast<std::int32_t>(descriptor->mEngineParamId));
        float scaled = -1.0f;
        if (found == infos.end() || found->second.name[0] == '\0' ||
            !ScaleParamValueToIProcessor(*descriptor, static_cast<std::uint32_t>(found->second.valueCount), &scaled,
                                         value.mValue) ||
            scaled != scaled)
            return false;
        // A processor that leaves the value as it was given answers with the quiet NaN: never held.
        float holds = std::numeric_limits<float>::quiet_NaN();
        return handler.GetValue(found->first, &holds) && std::memcmp(&holds, &scaled, sizeof holds) == 0;
    };
    values.erase(std::remove_if(values.begin(), values.end(), held), values.end());
}

bool ProcessDataManager::TendSnapshots(SlotQueues& queues)
{
    const std::lock_guard<std::mutex> lock(queues.mProducerLock);
    return TendSnapshotsLocked(queues);
}

bool ProcessDataManager::TendSnapshotsLocked(SlotQueues& queues)
{
    bool freed = false;
    ParameterSnapshot* played = nullptr;
    while (queues.mPlayedSnapshots.Pop(played))
    {
        delete played;
        freed = true;
    }
    if (!queues.mSnapshotMarkerOwed)
        return freed;
    const ParameterInputEntry marker{static_cast<std::int32_t>(queues.mSnapshotGeneration),
                                     ParameterSnapshot::kMarkerParamId, 0.0f};
    if (queues.mParamInputQueue.Push(marker))
        queues.mSnapshotMarkerOwed = false;
    return true;
}

void ProcessDataManager::timerCallback()
{
    const bool found = Tick();
    // A stopped timer (StopTimer, or a tick called by hand after it) is left stopped.
    if (mTimer == nullptr || mStopped.load(std::memory_order_acquire))
        return;
    if (found)
    {
        mQuietTicks = 0;
        if (mResting)
        {
            mResting = false;
            mAsleep.store(false, std::memory_order_release);
            mTimer->startTimer(kTickMs);
        }
    }
    else if (!mResting && ++mQuietTicks >= kQuietTicks)
    {
        GoToRest();
    }
}

bool ProcessDataManager::HasWaiting() const
{
    if (mWakeAsked.load(std::memory_order_acquire) || mOutputValueChanged.load(std::memory_order_acquire))
        return true;
    // A tick before the set-up or without a controller takes nothing else, so nothing else
    // counts then (and the controller is read only once the set-up that wrote it is seen).
    if (!IsSetUp() || mController == nullptr)
        return false;
    // What the processing path noted pushes nothing but is reported by the next tick.
    if (mDiagnostics.HasNoted() || (mPlugInsManager != nullptr && PlugInHandler::HasUnreportedDiagnostics()))
        return true;
    if (mController->HasPendingEngineValues())
        return true;
    for (const SlotQueues& queues : *mQueues)
        if (!queues.mMessageOutputQueue.IsEmpty() || !queues.mParameterOutputQueue.IsEmpty() ||
            !queues.mReleaseQueue.IsEmpty() || !queues.mPlayedSnapshots.IsEmpty())
            return true;
    return false;
}

void ProcessDataManager::WakeIfWaiting()
{
    if (mResting && HasWaiting())
        timerCallback();
}

bool ProcessDataManager::Tick()
{
    if (mTicksHeld.load(std::memory_order_acquire))
        return false;
    if (!IsSetUp())
    {
        CLog::LogParts("message", CLog::kError, "you need to call setup first");
        return false;
    }
    CLog::LogParts("message", CLog::kDebug, "run ProcessDataManager::timerCallback");
    if (mController == nullptr)
        return false;
    // Taken before the work: a mark set while it runs is left for the next tick.
    bool found = mWakeAsked.exchange(false, std::memory_order_acq_rel);
    found = mOutputValueChanged.exchange(false, std::memory_order_acq_rel) || found;
    found = mController->HasPendingEngineValues() || found;
    for (SlotQueues& queues : *mQueues)
        found = TendSnapshots(queues) || found;
    {
        // The engine's values go into the parameters while no host thread reads them.
        const std::unique_lock<std::mutex> hold = mController->HoldParameterWrites();
        for (std::uint32_t slot = 0; slot < kTimerSlots; ++slot)
        {
            try
            {
                found = DrainSlot(slot) || found;
            }
            catch (const std::exception&)
            {
                found = true;
                CLog::LogParts("message", CLog::kError, "ProcessDataManager::timerCallback working quit unexpectedly");
            }
        }
        if (IsSetUp())
            found = DeliverOutputValues() || found;
    }
    if (IsSetUp())
        mController->ApplyPendingEngineValues();
    // A reporting tick keeps the pace: a fault repeated in every block is then written as one
    // line a tick, not woken for and written once a block.
    found = ReportHandlerDiagnostics() || found;
    return found;
}

bool ProcessDataManager::DeliverOutputValues()
{
    if (mPlugInsManager == nullptr)
        return false;
    // The values the mixer polled from the engines (the meters' levels among
    // them); a value is set again only once it changed. They are gathered
    // while the buffers are locked and set after, so that nothing the
    // controller does with them runs under the lock.
    mOutputValueChanges.clear();
    mPlugInsManager->ReadOutputValues([this](const std::vector<SlotOutputValues>& front) {
        for (std::uint32_t slot = 0; slot < kTimerSlots && slot < front.size(); ++slot)
        {
            for (const std::vector<OutputValueItem>* items : {&front[slot].mAlwaysPolled, &front[slot].mEditorOnly})
            {
                for (const OutputValueItem& item : *items)
                {
                    if (item.mValue.IsData())
                        continue;
                    // The item names the slot-free id, with its internal mark.
                    const std::uint32_t id = ParamIdInSlot(static_cast<std::uint32_t>(item.mParamIndex), slot);
                    const float value = item.mValue.GetFloat();
                    const auto [delivered, first] = mDeliveredOutputValues.try_emplace(id, value);
                    if (!first && delivered->second == value)
                        continue;
                    delivered->second = value;
                    mOutputValueChanges.emplace_back(id, value);
                }
            }
        }
    });
    for (const auto& [id, value] : mOutputValueChanges)
        mController->SetParamData(3, id, ParamValue(value));
    return !mOutputValueChanges.empty();
}

void ProcessDataManager::FlushSlot(std::uint32_t slot, bool all)
{
    if (slot >= kSlotIndexCount)
        return;
    SlotQueues& queues = (*mQueues)[slot];
    DataPacket packet{};
    while (queues.mMessageInputQueue.Pop(packet))
        delete[] static_cast<std::uint8_t*>(packet.data);
    while (queues.mReleaseQueue.Pop(packet))
        delete[] static_cast<std::uint8_t*>(packet.data);
    ParameterInputEntry input{};
    while (queues.mParamInputQueue.Pop(input))
    {
    }
    // A restored state not yet playing goes with the values queued around it.
    {
        const std::lock_guard<std::mutex> lock(queues.mProducerLock);
        delete queues.mPendingSnapshot.exchange(nullptr, std::memory_order_acq_rel);
        queues.mSnapshotMarkerOwed = false;
        TendSnapshotsLocked(queues);
        // The engine's values queued from now on are not waited on any more.
        queues.NoteOutputMarker(queues.mOutputMarkerAwaited.load(std::memory_order_acquire));
    }
    ForwardedParameterEntry forwarded{};
    while (queues.mForwardQueue.Pop(forwarded))
    {
    }
    ParameterOutputEntry output{};
    while (queues.mParameterOutputQueue.Pop(output))
    {
    }
    if (all)
    {
        MidiRecord midi{};
        while (queues.mUiMidiQueue.Pop(midi))
        {
        }
        while (queues.mDeferredMidiQueue.Pop(midi))
        {
        }
    }
    EngineDataMessage message{};
    while (queues.mMessageOutputQueue.Pop(message))
        ReleaseEngineMessage(queues, message);
}

void ProcessDataManager::ResizeOutputQueues(std::vector<FeedbackQueueEntry>& queues, std::size_t count)
{
    while (queues.size() > count)
    {
        if (queues.back().mRing != nullptr)
            queues.back().mRing->Drain();
        queues.pop_back();
    }
    while (queues.size() < count)
        queues.push_back(FeedbackQueueEntry{std::make_unique<SampleFifo>()});
}

// ---------------------------------------------------------------------------
// Hooks of products

void ProcessDataManager::OnMidiInput(std::uint32_t, PlugInHandler&, Steinberg::Vst::ProcessData&,
                                     ProcessDataWithBuffers&, std::atomic<std::int32_t>&)
{
}

void ProcessDataManager::OnMidiOutput(std::uint32_t, PlugInHandler&, Steinberg::Vst::ProcessData&,
                                      ProcessDataWithBuffers&)
{
}

bool ProcessDataManager::AcceptMidiMessage(const MidiRecord&)
{
    return true;
}
} // namespace Quilvane::WrapperLib
