#pragma once
// Cuts host blocks of any size into the processor's fixed slices. The
// rebufferizer gathers input audio, parameter values and MIDI per slice, calls
// the render callback once per complete slice, and hands output audio, MIDI
// and parameter outputs back at the matching host positions. Output trails the
// input by exactly one slice, unless the host promised a fixed block size that
// is a multiple of the slice size: then slices line up with the blocks and
// nothing is delayed. Everything is allocated at construction and set-up.

#include "Memory/FreshPages.h"
#include "Processing/HostBlockLimit.h"
#include "Processing/ProcessDataWithBuffers.h"
#include "Processing/ProcessingDiagnostics.h"
#include "Processing/RememberedValues.h"

#include "ProcessorInfo.h"

#include <cstdint>
#include <vector>

namespace Quilvane::WrapperLib
{
class Rebufferizer
{
public:
    /** The processor's current value of an engine parameter id. */
    using ValueCallback = float (*)(void* context, std::int32_t engineId);
    /** Renders one slice; the result is the processor's. */
    using RenderCallback = std::int32_t (*)(void* context, QuilvaneProcessData* slice);

    /** Frames of every internal channel buffer; slices must not be longer. */
    static constexpr std::uint32_t kChannelFrames = 4096;
    /** The least capacity of the remembered values; SetUp makes room for one entry per
        parameter of the processor (up to RememberedValues::kLargestCapacity). */
    static constexpr std::uint32_t kRememberedValueCapacity = 16384;
    static_assert(kRememberedValueCapacity <= RememberedValues::kLargestCapacity);
    /** The remembered values' capacity for a processor. */
    static std::uint32_t RememberedCapacity(const Processor::Info_V6& info);

    Rebufferizer();
    virtual ~Rebufferizer();

    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    /** Copies the processor's information record, sizes the channel buffers to
        its counts (zero-filled) and remembers the engine id offset. */
    bool SetUp(const Processor::Info_V6& info, std::uint32_t engineIdOffset);

    /** Runs one host block. False, with nothing processed, when the block's
        channel counts exceed the set-up or no slice size is set. */
    bool Process(QuilvaneProcessData& host, void* valueContext, ValueCallback valueCallback, void* renderContext,
                 RenderCallback renderCallback);

    /** A new slice size (at most kChannelFrames); a slice in progress is dropped. */
    void SetSliceSize(std::uint32_t frames);
    std::uint32_t GetSliceSize() const { return mSliceSize; }

    /** The host's block size and whether the host promises it for every block.
        Switching the promise on drops a slice in progress and any output not
        yet handed out. */
    void SetFixedHostBlockSize(std::uint32_t size, bool fixed);
    bool IsFixedHostBlockSize() const { return mFixed; }
    std::uint32_t GetFixedHostBlockSize() const { return mFixedSize; }

    /** Silence in every output and feedback buffer; no slice in progress. */
    void Reset();

    /** Whether the last Process call wrote every frame of every host output channel
        (host.outputs non-null) with +0, every bit clear: false for a block refused,
        without outputs or of no frames. */
    bool HandedOutSilence() const { return mHandedOutSilence; }
    /** Whether rendered slices are scanned for +0 (on by default; a slice the processor
        reports at +0 needs none). Without the scan, HandedOutSilence reports silence only
        where the buffers were cleared or the processor reported them. */
    void SetSilenceWanted(bool wanted) { mSilenceWanted = wanted; }
    /** Whether a block at rest asks the render callback for the further whole slices it
        holds in one call (kRenderGivenRestSlicesShift; on by default). The host hears the
        same either way. */
    void SetRestSlicesWanted(bool wanted) { mRestSlicesWanted = wanted; }
    /** How many slices rendered as further slices of a call since set-up. */
    std::uint64_t GetRestSlicesRendered() const { return mRestSlicesRendered; }

    std::uint32_t GetEngineIdOffset() const { return mEngineIdOffset; }
    std::uint32_t GetPendingFrames() const { return mPending; }
    /** How many blocks took the path at rest (no audio in, MIDI or automation, and no
        input of earlier blocks left in the slice buffers). */
    std::uint64_t GetBlocksAtRest() const { return mBlocksAtRest; }
    const Processor::Info_V6& GetInfo() const { return mInfo; }

    /** Where faults of the processing path are counted (its own by default). */
    ProcessingDiagnostics& GetDiagnostics() { return *mDiagnostics; }
    void SetDiagnostics(ProcessingDiagnostics* diagnostics);

private:
    /** What the shared output buffers hold. */
    enum class Carry
    {
        kSilent,    // nothing rendered since set-up or reset
        kHandedOut, // the last slice, already given to the host (aligned blocks)
        kHolding    // the last slice, still to be given to the host
    };

    /** Host frames of one call handed out as +0 and not yet written (the portions'
        copies of +0 are written as one pass per channel). Local to the call. */
    struct ZeroRun
    {
        std::uint32_t mStart = 0;
        std::uint32_t mEnd = 0;
    };

    /** One host block's parameter automation of one id: consecutive entries. */
    struct Run
    {
        const ParameterChange* mPoints;
        std::uint32_t mCount;
    };

    struct BlockContext
    {
        QuilvaneProcessData* mHost;
        void* mValueContext;
        ValueCallback mValueCallback;
        bool mShortBlock;
    };

    /** What a host block brings, and whether its slices line up with it. */
    struct BlockInput
    {
        bool mAudioIn;
        bool mMidiIn;
        bool mAutomated;
        bool mAligned;
    };

    /** The block's slices and portions; kAtRest: the block brings no audio, MIDI or
        automation and its slices do not line up with it. */
    template <bool kAtRest>
    void RunSlices(QuilvaneProcessData& host, const BlockContext& block, const BlockInput& input, void* renderContext,
                   RenderCallback renderCallback, ZeroRun& zeroRun);
    void CopyBlockSettings(const QuilvaneProcessData& host);
    void CopyInput(const QuilvaneProcessData& host, std::uint32_t hostOffset, std::uint32_t frames);
    /** The input channels the block gives hold their frames up to mPending (called once
        mPending has taken a portion's frames). */
    void KeepGivenInput(const QuilvaneProcessData& host);
    /** Before a slice is handed to the processor: +0 in every input channel's frames of it
        that the host did not give. */
    void ClearInputNotGiven(const QuilvaneProcessData& host, bool audioIn);
    /** The input channel `channel` (the inputs, then the auxiliary inputs) the block gives, or null. */
    const float* GivenInput(const QuilvaneProcessData& host, std::uint32_t channel) const;
    void CopyMidiInput(const QuilvaneProcessData& host, std::uint32_t hostOffset, std::uint32_t frames,
                       bool reachesEnd);
    void SampleParameters(const BlockContext& block, std::uint32_t hostOffset, std::uint32_t need);
    void SampleRun(const BlockContext& block, const Run& run, std::uint32_t hostOffset, std::uint32_t need);
    float ValueAt(const BlockContext& block, const Run& run, std::int64_t frame);
    void SendSampledValue(std::int32_t id, float value, std::uint32_t hostOffset);
    void DeliverRememberedValues(const BlockContext& block);
    void StampAutomatedIds(const QuilvaneProcessData& host);
    void RememberBlockEnd(const BlockContext& block);
    /** Inline where called, as NoteRenderedSilence: once a slice. */
    [[gnu::always_inline]] inline void SetSliceTransport(std::uint32_t pendingAtStart, bool firstPortion);
    /** Inline where called: at rest, every portion takes only its checks and the +0 run. */
    [[gnu::always_inline]] inline void HandOut(const QuilvaneProcessData& source, bool consuming,
                                               std::uint32_t fromPosition, std::uint32_t frames,
                                               QuilvaneProcessData& host, std::uint32_t hostOffset, ZeroRun& zeroRun);
    void CopyOutputs(std::uint32_t fromPosition, std::uint32_t frames, QuilvaneProcessData& host,
                     std::uint32_t hostOffset);
    /** Writes +0 into the host outputs' frames of the +0 portions handed out since the
        last write (the run) and starts an empty run. */
    void WriteZeroRun(QuilvaneProcessData& host, ZeroRun& zeroRun);
    void HandOutLists(QuilvaneProcessData& source, bool consuming, std::uint32_t frames, QuilvaneProcessData& host,
                      std::uint32_t hostOffset);
    /** Inline where called, as HandOut; the lists' entries are kept by KeepListEntries. */
    [[gnu::always_inline]] inline void KeepRenderedLists();
    void KeepListEntries();
    /** The kRenderGiven* bits of the slice buffers known to hold +0 over a slice: only
        renders write them, and each one's +0 frames are counted after it (all of them
        after a clear), so the processor need not clear them again. It relies on the
        processor's report being true: a false one would now last until something writes
        the buffers, not one slice (the sanitizer trees trap a false report). */
    std::uint32_t GivenBuffers() const
    {
        return (mSilentOutputFrames >= mSliceSize ? Processor::kRenderGivenOutputsZero : 0u) |
               (mSilentFeedbackFrames >= mSliceSize ? Processor::kRenderGivenFeedbackZero : 0u);
    }
    [[gnu::always_inline]] inline void NoteRenderedSilence();
    /** The further slices to ask a render call at rest for, with `framesAfter` frames of
        the block left after its first slice: none where one would not be the same call. */
    std::uint32_t RestSlicesToAsk(std::uint32_t framesAfter) const;
    /** Hands out +0 over the host frames of portions whose slices handed back +0 and no
        list entry (further slices of a call, but the last). */
    void HandOutRestingPortions(QuilvaneProcessData& host, std::uint32_t hostOffset, std::uint32_t frames,
                                ZeroRun& zeroRun);
    void FollowHostFeedback(const QuilvaneProcessData& host);
    void HandOutFeedback(std::uint32_t fromPosition, std::uint32_t frames, QuilvaneProcessData& host,
                         std::uint32_t hostOffset);
    void ClearCarry();
    void ClearSliceInput();

    template <class Visit>
    static void ForEachRun(const QuilvaneProcessData& host, Visit visit);

    Processor::Info_V6 mInfo{};
    std::uint32_t mEngineIdOffset = 0;
    std::uint32_t mInputCount = 0;
    std::uint32_t mOutputCount = 0;
    std::uint32_t mAuxiliaryCount = 0;
    std::uint32_t mFeedbackCount = 0;
    std::uint32_t mSlotMidiCount = 0;

    std::uint32_t mSliceSize = 0;
    std::uint32_t mPending = 0;
    float mSliceTempo = 0.0f;
    float mSliceStart = 0.0f;
    bool mSlicePlaying = false;
    float mBlockTempo = 0.0f;
    float mBlockPosition = 0.0f;
    double mBeatsPerFrame = 0.0;
    bool mBlockPlaying = false;

    std::uint32_t mFixedSize = 0;
    bool mFixed = false;
    Carry mCarry = Carry::kSilent;

    /** Every channel's kChannelFrames in fresh zero pages: only the frames the
        slices really use come into memory. */
    FreshArray<float> mChannelStorage;
    /** Frames from the start of each channel that may hold anything but zeros
        (the largest slice size since the storage was made): the clears stop there. */
    std::uint32_t mUsedFrames = 0;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
    std::vector<float*> mAuxiliary;
    std::vector<float*> mFeedback;

    ProcessDataWithBuffers mSlice;
    ProcessDataWithBuffers mCarryRecord;

    /** Per input channel (the inputs, then the auxiliary inputs): the leading frames of the
        open slice, up to mPending, that hold what the host gave (+0 in any frames between
        that it did not). */
    std::vector<std::uint32_t> mInputHeld;
    /** Per input channel: the leading frames of its buffer that may hold other than +0;
        every frame beyond holds +0. */
    std::vector<std::uint32_t> mInputWritten;
    /** Whether any input buffer may hold other than +0 (an mInputWritten entry above 0):
        a block at rest then takes the path that clears them. */
    bool mInputsWritten = false;
    std::uint64_t mBlocksAtRest = 0;

    /** Leading frames of every output buffer of the slices (mOutputs) known to hold +0:
        all of them after a clear, the slice after a render that wrote +0 only, none
        after one that wrote anything else. */
    std::uint32_t mSilentOutputFrames = kChannelFrames;
    /** Leading frames of every feedback buffer of the slices (mFeedback) known to hold +0:
        all of them after a clear, the slice after a render the processor reported +0
        feedback for, none after any other. */
    std::uint32_t mSilentFeedbackFrames = kChannelFrames;
    /** The host's feedback buffers as the last block named them, and their leading frames
        known to hold +0 since the hand-out wrote them so (none after set-up, a reset, or a
        block naming other buffers). The host leaves what it was handed in them. */
    std::vector<float*> mHostFeedback;
    std::uint32_t mHostFeedbackZeroFrames = 0;
    /** Every portion handed out in this block so far read +0 only. */
    bool mBlockSilent = false;
    bool mHandedOutSilence = false;
    bool mSilenceWanted = true;
    bool mRestSlicesWanted = true;
    std::uint64_t mRestSlicesRendered = 0;

    RememberedValues mRemembered;
    std::uint64_t mBlockNumber = 0;
    /** The block and host offset of the block's first sampling position, where
        the values at the block's start are taken. */
    std::uint64_t mFirstSampledBlock = 0;
    std::uint32_t mFirstSampledOffset = 0;
    std::int64_t mBlockStartFrame = 0;

    ProcessingDiagnostics mOwnDiagnostics;
    ProcessingDiagnostics* mDiagnostics = &mOwnDiagnostics;
};
} // namespace Quilvane::WrapperLib
