#pragma once
// The processor object the bundle drives: it answers IProcessor_V9 on top of a
// top-level DSP processor, and is one 16-byte-aligned block that holds the
// header older hosts read directly, the top-level processor, the event lists
// and every output buffer handed to the host.
//
// What the hosted top-level processor (TProcessor) must offer:
//   void Prepare(uint32_t maxFrames, float sampleRate);   module preparation
//   void Terminate();                                     stops background work
//   void Reset(bool markAllChanged);                      module reset
//   bool SetParameter(uint32_t id, float position);       ids below kEngineParameterCount
//   float GetParameter(uint32_t id);                      normalised position
//   void GetParameterName(uint32_t id, BoundedTextWriter& out);
//   uint32_t GetParameterDataSize(uint32_t id);           0: no data
//   const void* GetParameterData(uint32_t id);            the data's bytes
//   bool SetDataParameter(uint32_t id, const void* bytes, uint32_t* size);
//   void OnPanic();                                       after a panic reset
//   void OnAllNotesOff();                                 an all-notes-off message arrived
//   void SetPresetLoading(bool loading);                  the loading flag
//   void MarkPresetLoaded();                              a preset has been applied
//   void OnPresetLoading(bool loading);                   the preset-loading hook
//   bool IsBusy();
//   bool RunPendingCommands();
//   bool ControlPass(const BlockContext& block);
//   bool AudioPass(const BlockContext& block);
//   void EndAudioPass();            clears its reset-pending and changed flags
//   uint32_t TakeParameterChanges(const ParameterChange** list);  count; empties
//   uint32_t TakeDataPackets(const DataPacket** list);            count; empties

#include "DenormalFlush.h"
#include "FreshPageMapping.h"
#include "processor/BoundedTextWriter.h"
#include "framework/EventList.h"
#include "processor/ProcessorIds.h"
#include "ProcessorInterface.h"
#include "Sanitizers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane
{
namespace Processor
{
/** What a block hands the top-level processor: the host's record and the
    processor's MIDI lists. */
struct BlockContext
{
    const QuilvaneProcessData& data;
    EventList& midiIn;
    EventList& midiOut;
    /** Every output channel holds +0 over the block's frames as the passes
        start. */
    bool outputsCleared = false;
    /** The caller runs the block in the environment a `ScopedDenormalFlush` sets (the host
        gave kRenderGivenFlushing): the audio pass need not set it again. */
    bool environmentSet = false;
};

/** Frames per render call for a sample rate: about 1 ms, a multiple of 4. The
    rate is clamped to [minRate, maxRate]; a rate below the range or not a
    number becomes minRate. */
uint32_t ComputeSliceSize(float sampleRate, float minRate, float maxRate);

/** Clamps a sample rate to [minRate, maxRate]; below or not a number: minRate. */
float ClampSampleRate(float sampleRate, float minRate, float maxRate);

/** Writes "<operation>: exception caught: <what>" to the handler's log as an
    error, or to the processor library's own log when there is no handler.
    Allocates nothing itself; never throws. */
void ReportProcessorException(IProcessorHandler* handler, const char* operation, const char* what) noexcept;

/** True when TProcessor declares `static constexpr bool kFixedParameterNames = true`. */
template <class T, class = void>
struct HasFixedParameterNames : std::false_type
{
};
template <class T>
struct HasFixedParameterNames<T, std::void_t<decltype(T::kFixedParameterNames)>>
    : std::bool_constant<T::kFixedParameterNames>
{
};

/** True when TProcessor reports its audio pass's buffers (`std::uint32_t RenderReport() const`,
    kRenderReport* bits). */
template <class T, class = void>
struct HasRenderReport : std::false_type
{
};
template <class T>
struct HasRenderReport<T, std::void_t<decltype(std::declval<const T&>().RenderReport())>> : std::true_type
{
};

/** True when TProcessor tells whether parameter changes wait to be taken (`bool
    HoldsParameterChanges() const`): only then does a call render further slices at rest
    (kRenderGivenRestSlicesShift), which it may not after a slice that reported one. */
template <class T, class = void>
struct HasParameterChangeQuery : std::false_type
{
};
template <class T>
struct HasParameterChangeQuery<T, std::void_t<decltype(std::declval<const T&>().HoldsParameterChanges())>>
    : std::true_type
{
};

/** True when TProcessor repeats a quiet slice by itself (`std::uint32_t
    RepeatQuietSlices(std::uint32_t count, bool environmentSet)`): the further slices at
    rest that follow one are its own, as many as it answers. */
template <class T, class = void>
struct HasQuietSliceRepeat : std::false_type
{
};
template <class T>
struct HasQuietSliceRepeat<T, std::void_t<decltype(std::declval<T&>().RepeatQuietSlices(std::uint32_t{}, bool{}))>>
    : std::true_type
{
};

template <class TProcessor>
class DsplibProcessor final : public IProcessor_V9
{
public:
    /** One MIDI output record per possible event of a list. */
    static constexpr int32_t kMidiOutputCapacity = EventList::kCapacity;
    using NotePage = std::array<MidiRecord, kMidiOutputCapacity>;
    static_assert(sizeof(NotePage) == 4096, "a note page is 4096 bytes");

    /** Creates an instance in one block of fresh pages; null when the block
        cannot be had. An exception from construction frees the block and
        propagates. */
    static DsplibProcessor* Create()
    {
        static_assert(alignof(DsplibProcessor) <= 4096, "fresh pages start on a page");
        void* block = nullptr;
        try
        {
            block = MapFreshPages(sizeof(DsplibProcessor));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        // The pages read as zeros: bytes nothing sets (padding of the header
        // the host reads) stay zero, and pages no member writes before the
        // processor plays stay out of memory.
        try
        {
            return ::new (block) DsplibProcessor();
        }
        catch (...)
        {
            UnmapFreshPages(block, sizeof(DsplibProcessor));
            throw;
        }
    }

    /** The block came from Create(); the deleting destructor returns it. */
    static void operator delete(void* block, size_t bytes) noexcept { UnmapFreshPages(block, bytes); }
    static void* operator new(size_t) = delete;

    DsplibProcessor(const DsplibProcessor&) = delete;
    DsplibProcessor& operator=(const DsplibProcessor&) = delete;

    ~DsplibProcessor() override = default;

    /** The hosted top-level processor. */
    TProcessor& GetProcessor() { return mProcessor; }
    /** The further slices at rest the processor repeated by itself (HasQuietSliceRepeat). */
    uint64_t GetRepeatedQuietSliceCount() const { return mRepeatedQuietSlices; }

    // Generation 1.

    Info* GetInfo() noexcept override { return mInfoV6.record; }

    int32_t ProcessLevel1(QuilvaneProcessData*) noexcept override { return 0; }

    bool SetupProcessing(const float* sampleRate) override
    {
        return Guarded("SetupProcessing", false, [&] {
            if (sampleRate == nullptr)
                return false;
            const float rate =
                ClampSampleRate(*sampleRate, mInfoV6.record->minSampleRate, mInfoV6.record->maxSampleRate);
            const uint32_t frames = GetSliceSize(rate);
            // Rendering waits for a preparation that has completed.
            mPrepared = false;
            mProcessor.Prepare(frames, rate);
            mPreparedFrames = frames;
            mPrepared = true;
            return true;
        });
    }

    bool Initialize(IProcessorHandler* handler) noexcept override
    {
        const auto count = static_cast<int32_t>(kProcessorParameterCount);
        mInfoV6.record->parameterCount = count;
        mInfo.parameterCount = count;
        mInfoV4.parameterCount = count;
        mInfoV5.parameterCount = count;
        mHandler = handler;
        return true;
    }

    bool Terminate() override
    {
        return Guarded("Terminate", false, [&] {
            mProcessor.Terminate();
            return true;
        });
    }

    bool Unused5() noexcept override { return true; }
    bool Unused6() noexcept override { return true; }

    bool GetParameterValue(uint32_t id, float* value) override
    {
        return Guarded("GetParameterValue", false, [&] {
            if (value == nullptr)
                return false;
            if (id < kEngineParameterCount)
                *value = mProcessor.GetParameter(id);
            // The tooltip request and unknown ids leave the caller's value.
            return !std::isnan(*value) && *value != -1.0f;
        });
    }

    bool SetParameterValue(uint32_t id, float value) override
    {
        return Guarded("SetParameterValue", false, [&] {
            if (id < kEngineParameterCount)
            {
                SetEngineParameter(id, value);
                return true;
            }
            if (id == kToolTipUpdateId)
            {
                if (value < static_cast<float>(kProcessorParameterCount))
                {
                    mTooltipText[0] = '\0';
                    mTooltipPending = true;
                }
                return true;
            }
            return false;
        });
    }

    bool GetDataParameter(uint32_t id, void* buffer, uint32_t* size) override
    {
        return Guarded("GetDataParameter", false, [&] {
            if (id >= kEngineParameterCount)
                return id == kToolTipTextId;
            if (size == nullptr)
                return false;
            const uint32_t dataSize = mProcessor.GetParameterDataSize(id);
            const uint32_t capacity = *size;
            *size = dataSize;
            if (dataSize < 1 || dataSize > capacity || buffer == nullptr)
                return false;
            const void* bytes = mProcessor.GetParameterData(id);
            if (bytes == nullptr)
                return false;
            std::memcpy(buffer, bytes, dataSize);
            return true;
        });
    }

    bool SetDataParameter(uint32_t id, const void* bytes, uint32_t* size) override
    {
        return Guarded("SetDataParameter", false, [&] {
            if (id < kEngineParameterCount)
                return size != nullptr && mProcessor.SetDataParameter(id, bytes, size);
            // The tooltip text is written by the processor only.
            return id == kToolTipTextId;
        });
    }

    bool GetParameterInfo(uint32_t id, ParameterInfoRecord* info) override
    {
        return Guarded("GetParameterInfo", false, [&] { return FillParameterInfo(id, info); });
    }

    bool GetParameterInfoWithId(uint32_t index, uint32_t* id, ParameterInfoRecord* info) override
    {
        return Guarded("GetParameterInfoWithId", false, [&] {
            if (index >= kProcessorParameterCount)
                return false;
            if (id != nullptr)
                *id = index;
            return FillParameterInfo(index, info);
        });
    }

    uint32_t GetLevel() noexcept override { return static_cast<uint32_t>(mInfoV6.record->interfaceLevel); }

    uint32_t GetParameterCount() noexcept override { return kProcessorParameterCount; }

    // Generation 2.

    int32_t ProcessLevel2(QuilvaneProcessData*) noexcept override { return 0; }

    bool QueueMidiMessage(const MidiRecord* message) noexcept override
    {
        if (message == nullptr)
            return false;
        // A full list drops the message; the call still succeeds. The message keeps its
        // frame in the slice: a note starts on it.
        mMidiIn.PushMidi(message->bytes, message->sampleOffset);
        return true;
    }

    bool Unused19() noexcept override { return true; }
    bool Unused20() noexcept override { return true; }
    bool Unused21() noexcept override { return false; }

    bool ClearEvents() noexcept override
    {
        mMidiIn.count = 0;
        mMidiOut.count = 0;
        for (EventList& list : mPartEvents)
            list.count = 0;
        return true;
    }

    bool ParametersDelivered() noexcept override { return true; }

    bool TakeParameterChanges(const ParameterChange** list, int32_t* count) override
    {
        return Guarded("TakeParameterChanges", false, [&] {
            return HandOut(list, count,
                           [&](const ParameterChange** out) { return mProcessor.TakeParameterChanges(out); });
        });
    }

    bool TakeDataPackets(const DataPacket** list, int32_t* count) override
    {
        return Guarded("TakeDataPackets", false, [&] {
            if (list == nullptr || count == nullptr)
                return false;
            if (mTooltipPending)
            {
                mTooltipPacket.id = static_cast<int32_t>(kToolTipTextId);
                mTooltipPacket.size = kToolTipTextSize;
                mTooltipPacket.data = mTooltipText;
                mTooltipPending = false;
                *list = &mTooltipPacket;
                *count = 1;
                return true;
            }
            return HandOut(list, count, [&](const DataPacket** out) { return mProcessor.TakeDataPackets(out); });
        });
    }

    /** MIDI output travels in the block record instead. */
    bool TakeMidiOutput(const MidiRecord**, int32_t*) noexcept override { return false; }

    uint32_t GetSliceSize(float sampleRate) noexcept override
    {
        return ComputeSliceSize(sampleRate, mInfoV6.record->minSampleRate, mInfoV6.record->maxSampleRate);
    }

    // Generations 3 to 5.

    int32_t ProcessLevel3(QuilvaneProcessData*) noexcept override { return 0; }
    int32_t ProcessLevel4(QuilvaneProcessData*) noexcept override { return 0; }

    uint32_t GetLatency() noexcept override
    {
        return static_cast<uint32_t>(mInfoV6.record->sliceSize) + GetExtraLatency();
    }

    uint32_t GetExtraLatency() noexcept override { return 0; }

    // Generation 6.

    int32_t ProcessLevel6(QuilvaneProcessData*) noexcept override { return 0; }
    void EnterCache() noexcept override {}
    void LeaveCache() noexcept override {}
    Info_V6* GetInfoV6() noexcept override { return mInfoV6.record; }

    // Generation 7.

    bool IsBusy() override
    {
        return Guarded("IsBusy", false, [&] { return mProcessor.IsBusy(); });
    }

    void RunPendingCommands() override
    {
        Guarded("RunPendingCommands", false, [&] {
            mProcessor.RunPendingCommands();
            return true;
        });
    }

    // Generation 8.

    bool Process(QuilvaneProcessData* data) override
    {
        return Guarded("Process", false, [&] {
            if (data == nullptr)
                return false;
            const uint32_t given = data->renderReport;
            RenderOneSlice(*data, given);
            // Further slices at rest, where the host asks for them: each one the call the
            // host would make next, after a slice that handed back nothing but +0.
            uint32_t asked = 0;
            if constexpr (HasRenderReport<TProcessor>::value && HasParameterChangeQuery<TProcessor>::value)
                asked = (given >> kRenderGivenRestSlicesShift) & kRestSlicesLargest;
            if (asked == 0 || data->midiIn.count != 0 || data->parametersIn.count != 0)
                return true;
            const uint32_t repeated =
                kRenderGivenFeedbackZero | kRenderGivenOutputsZero | (given & kRenderGivenFlushing);
            uint32_t rendered = 0;
            while (rendered < asked && LeftNothing(*data))
            {
                // The processor's own repeat of a quiet slice leaves the record, the lists
                // and the report as they are: what the plain further slices would hand
                // back again.
                if constexpr (HasQuietSliceRepeat<TProcessor>::value)
                {
                    const uint32_t quiet =
                        mProcessor.RepeatQuietSlices(asked - rendered, (given & kRenderGivenFlushing) != 0);
                    rendered += quiet;
                    mRepeatedQuietSlices += quiet;
                    if (quiet != 0)
                        continue;
                }
                ClearEvents();
                RenderOneSlice(*data, repeated);
                ++rendered;
            }
            data->renderReport |= rendered << kRenderReportRestSlicesShift;
            return true;
        });
    }

private:
    /** Owner of the separately allocated Info_V6 record; laid out as the bare
        pointer the host reads at offset 104. */
    struct InfoV6Holder
    {
        Info_V6* record;

        InfoV6Holder() : record(new Info_V6())
        {
            record->outputCount = kProcessorOutputCount;
            record->inputCount = kProcessorInputCount;
            record->auxiliaryCount = kProcessorAuxiliaryCount;
            record->sliceSize = kInitialSliceSize;
            record->interfaceLevel = kProcessorInterfaceLevel;
            record->infoFlag = false;
            record->minSampleRate = kMinSampleRate;
            record->maxSampleRate = kMaxSampleRate;
        }
        ~InfoV6Holder() { delete record; }
        InfoV6Holder(const InfoV6Holder&) = delete;
        InfoV6Holder& operator=(const InfoV6Holder&) = delete;
    };

    DsplibProcessor()
    {
        FillLegacyRecord(mInfo, 3);
        FillLegacyRecord(mInfoV4, 4);
        mInfoV4.listCapacity = 0;
        FillLegacyRecord(mInfoV5, 5);
        mInfoV5.listCapacity = 0;
        mInfoV5.infoFlag = false;
        mHandler = nullptr;

        // Create() is the only way in, and its block reads as zeros: the two
        // lists are empty already (count 0, every entry kEmpty), without a
        // write that would bring their 12 KB into memory.
        static_assert(EventEntry::kEmpty == 0, "an entry of zeros is empty");
        std::memset(mMidiOutRecords, 0, sizeof(mMidiOutRecords));
        mTooltipPacket = DataPacket{-1, 0, 0, nullptr};
        std::memset(mTooltipText, 0, sizeof(mTooltipText));
        mTooltipPending = false;
        mPrepared = false;
        mPreparedFrames = 0;

        const int32_t parts = GetInfoV6()->partCount;
        if (parts > 0)
        {
            mPartEvents.resize(static_cast<size_t>(parts));
            for (EventList& list : mPartEvents)
                list.Initialise();
            mPartNotePages.resize(static_cast<size_t>(parts), NotePage{});
        }

        // The header that hosts read by offset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        static_assert(offsetof(DsplibProcessor, mInfo) == kProcessorInfoOffset, "level-1 to 3 record");
        static_assert(offsetof(DsplibProcessor, mHandler) == kProcessorHandlerOffset, "handler");
        static_assert(offsetof(DsplibProcessor, mInfoV4) == kProcessorInfoV4Offset, "level-4 record");
        static_assert(offsetof(DsplibProcessor, mInfoV5) == kProcessorInfoV5Offset, "level-5 record");
        static_assert(offsetof(DsplibProcessor, mInfoV6) == kProcessorInfoV6Offset &&
                          sizeof(InfoV6Holder) == sizeof(Info_V6*),
                      "Info_V6 pointer");
        static_assert(offsetof(DsplibProcessor, mProcessor) == kProcessorHeaderSize,
                      "the top-level processor follows the header");
#pragma GCC diagnostic pop
    }

    template <class TRecord>
    static void FillLegacyRecord(TRecord& record, int32_t level)
    {
        record.parameterCount = 0;
        record.outputCount = kProcessorOutputCount;
        record.inputCount = kProcessorInputCount;
        record.auxiliaryCount = kProcessorAuxiliaryCount;
        record.sliceSize = kInitialSliceSize;
        record.interfaceLevel = level;
    }

    /** Runs a slot's body; an exception is logged and becomes the failure value. */
    template <class TResult, class TBody>
    TResult Guarded(const char* operation, TResult failure, TBody&& body) noexcept
    {
        try
        {
            return body();
        }
        catch (const std::exception& error)
        {
            ReportProcessorException(mHandler, operation, error.what());
        }
        catch (...)
        {
            ReportProcessorException(mHandler, operation, "unknown exception");
        }
        return failure;
    }

    /** Hands out one of the top-level processor's output lists (which it
        empties): null when the list is empty. */
    template <class TRecord, class TTake>
    static bool HandOut(const TRecord** list, int32_t* count, TTake&& take)
    {
        if (list == nullptr || count == nullptr)
            return false;
        const TRecord* records = nullptr;
        const uint32_t taken = take(&records);
        *list = taken > 0 ? records : nullptr;
        *count = static_cast<int32_t>(taken);
        return taken > 0;
    }

    void SetEngineParameter(uint32_t id, float value)
    {
        mProcessor.SetParameter(id, value);
        if (id == kPanicId && value >= 0.5f)
        {
            mProcessor.Reset(true);
            mProcessor.OnPanic();
        }
        else if (id == kAllNotesOffId && value > 0.0f)
        {
            // The plug-in sends 1 then 0 in one slice: the rising value is
            // taken here, before the block's control pass sees only the 0.
            mProcessor.OnAllNotesOff();
        }
        else if (id == kPresetLoadingId)
        {
            const bool loading = mProcessor.GetParameter(id) >= 0.5f;
            mProcessor.SetPresetLoading(loading);
            if (!loading)
            {
                mProcessor.Reset(false);
                mProcessor.MarkPresetLoaded();
            }
            mProcessor.OnPresetLoading(loading);
        }
    }

    bool FillParameterInfo(uint32_t id, ParameterInfoRecord* info)
    {
        if (info == nullptr || id >= kProcessorParameterCount)
            return false;
        if (id == kToolTipUpdateId)
        {
            CopyName(*info, "ToolTipUpdate");
            return true;
        }
        if (id == kToolTipTextId)
        {
            CopyName(*info, "ToolTipText");
            info->kind = ParameterInfoRecord::kDataParameter;
            info->dataSize = kToolTipTextSize;
            return true;
        }

        size_t stored = 0;
        size_t requested = 1;
        if constexpr (HasFixedParameterNames<TProcessor>::value)
        {
            const NameTable& names = Names();
            const uint32_t begin = names.offsets[id];
            stored = names.offsets[id + 1] - begin;
            std::memcpy(info->name, names.text.data() + begin, stored);
            info->name[stored] = '\0';
            requested = names.requested[id];
        }
        else
        {
            BoundedTextWriter name(info->name, ParameterInfoRecord::kNameSize);
            mProcessor.GetParameterName(id, name);
            stored = name.Stored();
            requested = name.Requested();
        }
        if (stored == 0)
            return false;
        if (requested > ParameterInfoRecord::kNameSize)
        {
            // The field holds the first 255 characters of the name.
            const std::string text = "Param name too long: (" + std::to_string(requested) + " chars instead of " +
                                     std::to_string(ParameterInfoRecord::kNameSize) + ") : " + info->name;
            if (mHandler != nullptr)
                mHandler->Log(text.c_str(), IProcessorHandler::kLogError);
            return false;
        }
        const uint32_t dataSize = mProcessor.GetParameterDataSize(id);
        if (dataSize != 0)
        {
            info->kind = ParameterInfoRecord::kDataParameter;
            info->dataSize = dataSize;
        }
        return true;
    }

    /** The parameters' names as the record's field holds them, one after the other, with the
        length each whole name needed (NUL included). */
    struct NameTable
    {
        std::string text;
        std::vector<uint32_t> offsets;
        std::vector<size_t> requested;
    };

    /** When every instance of the type has the same names (TProcessor::kFixedParameterNames:
        its modules and their parameters are fixed when it is built), they are composed once per
        process, by the first instance asked, and copied by every instance after it. */
    const NameTable& Names()
    {
        static const NameTable table = [this] {
            NameTable names;
            names.offsets.reserve(kProcessorParameterCount + 1);
            names.requested.reserve(kProcessorParameterCount);
            char field[ParameterInfoRecord::kNameSize];
            for (uint32_t id = 0; id < kProcessorParameterCount; ++id)
            {
                names.offsets.push_back(static_cast<uint32_t>(names.text.size()));
                BoundedTextWriter name(field, ParameterInfoRecord::kNameSize);
                if (id != kToolTipUpdateId && id != kToolTipTextId)
                    mProcessor.GetParameterName(id, name);
                names.text.append(field, name.Stored());
                names.requested.push_back(name.Requested());
            }
            names.offsets.push_back(static_cast<uint32_t>(names.text.size()));
            // Kept for the whole process: without the room its doubling left (up to as much again).
            names.text.shrink_to_fit();
            return names;
        }();
        return table;
    }

    static void CopyName(ParameterInfoRecord& info, std::string_view name)
    {
        BoundedTextWriter writer(info.name, ParameterInfoRecord::kNameSize);
        writer.Append(name);
    }

    static void ClearBuffers(float** buffers, uint32_t count, uint32_t frames)
    {
        if (buffers == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (buffers[i] != nullptr)
                std::memset(buffers[i], 0, sizeof(float) * frames);
        }
    }

#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
    /** The sanitizer trees check every report against the buffers it names: a pass that
        wrote a feedback buffer without saying so would make the host skip copies it
        needs, and no test of that pass alone would show it. Stops the program on a
        buffer of a reported set that holds anything but +0. */
    static void TrapOnFalseReport(const QuilvaneProcessData& data)
    {
        CheckZeroBuffers(data, data.renderReport, kRenderReportFeedbackZero, kRenderReportOutputsZero, "render report");
    }

    /** The same check of what the host gives at +0: a host wrong about its buffers would
        have the processor hand back what they held instead of its own silence. */
    static void TrapOnFalseGiven(const QuilvaneProcessData& data, uint32_t given)
    {
        if ((given & kRenderGivenFlushing) != 0 && !ScopedDenormalFlush::IsScopeEnvironment())
        {
            std::fprintf(stderr, "given buffers: word 0x%x says the environment is set, and it is not\n",
                         static_cast<unsigned>(given));
            std::abort();
        }
        CheckZeroBuffers(data, given, kRenderGivenFeedbackZero, kRenderGivenOutputsZero, "given buffers");
    }

    static void CheckZeroBuffers(const QuilvaneProcessData& data, uint32_t word, uint32_t feedbackBit,
                                 uint32_t outputsBit, const char* what)
    {
        if ((word & feedbackBit) != 0)
            TrapUnlessZero(data.auxiliaryBuffers, data.auxiliaryCount, data.frameCount, "feedback", what, word);
        if ((word & outputsBit) != 0)
            TrapUnlessZero(data.outputs, data.outputCount, data.frameCount, "output", what, word);
    }

    static void TrapUnlessZero(float* const* buffers, uint32_t count, uint32_t frames, const char* set,
                               const char* what, uint32_t word)
    {
        if (buffers == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (buffers[i] == nullptr)
                continue;
            for (uint32_t frame = 0; frame < frames; ++frame)
            {
                uint32_t bits = 0;
                std::memcpy(&bits, buffers[i] + frame, sizeof(bits));
                if (bits != 0)
                {
                    std::fprintf(stderr,
                                 "%s 0x%x is false: %s buffer %u holds 0x%08x at frame %u of %u, "
                                 "not +0\n",
                                 what, static_cast<unsigned>(word), set, static_cast<unsigned>(i),
                                 static_cast<unsigned>(bits), static_cast<unsigned>(frame),
                                 static_cast<unsigned>(frames));
                    std::abort();
                }
            }
        }
    }
#endif

    /** One slice of a render call: the buffers cleared unless given at +0, the passes,
        the report, and the output lists into the record. */
    void RenderOneSlice(QuilvaneProcessData& data, uint32_t given)
    {
        // Buffers the host gives at +0 are not cleared again.
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
        TrapOnFalseGiven(data, given);
#endif
        if ((given & kRenderGivenOutputsZero) == 0)
            ClearBuffers(data.outputs, data.outputCount, data.frameCount);
        if ((given & kRenderGivenFeedbackZero) == 0)
            ClearBuffers(data.auxiliaryBuffers, data.auxiliaryCount, data.frameCount);
        data.renderReport = 0;
        if (!mPrepared)
            return;
        if (Render(data, (given & kRenderGivenFlushing) != 0))
        {
            if constexpr (HasRenderReport<TProcessor>::value)
                data.renderReport = mProcessor.RenderReport();
        }
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
        TrapOnFalseReport(data);
#endif
        data.midiOut.count = static_cast<uint32_t>(mMidiOut.CopyMidiTo(mMidiOutRecords, kMidiOutputCapacity));
        data.midiOut.records = mMidiOutRecords;
        WritePartNotes(data);
    }

    /** Whether the slice just rendered handed back nothing but +0: every output and
        feedback buffer reported at +0, no MIDI, no part note and no parameter change. */
    bool LeftNothing(const QuilvaneProcessData& data) const
    {
        constexpr uint32_t kBoth = kRenderReportFeedbackZero | kRenderReportOutputsZero;
        if ((data.renderReport & kBoth) != kBoth || data.midiOut.count != 0)
            return false;
        for (const EventList& list : mPartEvents)
        {
            if (list.count != 0)
                return false;
        }
        if constexpr (HasParameterChangeQuery<TProcessor>::value)
            return !mProcessor.HoldsParameterChanges();
        return false;
    }

    /** The top-level processor's passes for one block; answers whether the audio pass ran.
        A block longer than the prepared slice would overrun the processor's buffers: it
        stays silent. */
    bool Render(const QuilvaneProcessData& data, bool environmentSet)
    {
        if (data.frameCount > mPreparedFrames)
            return false;
        // Process cleared the outputs before this.
        const BlockContext block{data, mMidiIn, mMidiOut, true, environmentSet};
        if (!mProcessor.ControlPass(block))
            return false;
        const Info_V6& info = *mInfoV6.record;
        if (data.inputCount > static_cast<uint32_t>(info.inputCount) ||
            data.outputCount > static_cast<uint32_t>(info.outputCount))
            return false;
        mProcessor.AudioPass(block);
        mProcessor.EndAudioPass();
        return true;
    }

    /** Per-part notes: list j goes to note page j and to the record that the
        block record's j-th part pointer names. */
    void WritePartNotes(QuilvaneProcessData& data)
    {
        if (data.parts == nullptr)
            return;
        const size_t parts = data.partCount < mPartEvents.size() ? data.partCount : mPartEvents.size();
        for (size_t j = 0; j < parts; ++j)
        {
            PartNotes* notes = data.parts[j];
            if (notes == nullptr)
                continue;
            notes->count = mPartEvents[j].CopyMidiTo(mPartNotePages[j].data(), kMidiOutputCapacity);
            notes->records = mPartNotePages[j].data();
        }
    }

    // Header read and written by hosts at fixed offsets (see ProcessorInterface.h).
    Info_V3 mInfo;
    IProcessorHandler* mHandler;
    Info_V4 mInfoV4;
    InfoRecord_V5 mInfoV5;
    InfoV6Holder mInfoV6;

    TProcessor mProcessor;

    EventList mMidiIn;
    EventList mMidiOut;
    std::vector<EventList> mPartEvents;
    MidiRecord mMidiOutRecords[kMidiOutputCapacity];
    std::vector<NotePage> mPartNotePages;
    DataPacket mTooltipPacket;
    char mTooltipText[kToolTipTextSize];
    bool mTooltipPending;
    bool mPrepared;
    uint32_t mPreparedFrames; // the slice size the processor was prepared for
    uint64_t mRepeatedQuietSlices = 0;
};
} // namespace Processor
} // namespace Quilvane
