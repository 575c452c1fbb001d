#include "Processing/Rebufferizer.h"

#include "CLog.h"
#include "Sanitizers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace Quilvane::WrapperLib
{
namespace
{
using Capacity = ProcessDataCapacity;

/** Channels of one kind beyond this are not served (a record that claims more
    is broken). */
constexpr std::uint32_t kMaxChannels = 256;

/** Position differences below this many beats are rounding, not a jump. */
constexpr double kPositionTolerance = 1e-5;

constexpr std::int64_t kNoFrame = RememberedValues::kNoFrame;

std::uint32_t ChannelCount(std::int32_t count)
{
    return count <= 0 ? 0u : std::min(static_cast<std::uint32_t>(count), kMaxChannels);
}

/** Bit-exact equality, so that a NaN value counts as delivered once sent. */
bool SameValue(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

float** AuxiliaryInputs(const QuilvaneProcessData& record)
{
    return static_cast<float**>(const_cast<void*>(record.extraEvents));
}

/** Whether every sample of the channels is +0, every bit clear (-0, a denormal or a NaN
    is not): their bits or'ed together, sixteen samples at a time. */
bool HoldPositiveZero(const std::vector<float*>& channels, std::uint32_t count, std::uint32_t frames)
{
    const __m128i zero = _mm_setzero_si128();
    for (std::uint32_t channel = 0; channel < count; ++channel)
    {
        const float* samples = channels[channel];
        std::uint32_t index = 0;
        for (; index + 16 <= frames; index += 16)
        {
            const auto* at = reinterpret_cast<const __m128i*>(samples + index);
            const __m128i bits = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                              _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, zero)) != 0xFFFF)
                return false;
        }
        for (; index < frames; ++index)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, samples + index, sizeof(word));
            if (word != 0)
                return false;
        }
    }
    return true;
}
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
/** The sanitizer trees stop where frames known to hold +0 (from a render's report or scan)
    hold anything else: the host would get +0 in their place. */
void TrapOnFalseSilence(const std::vector<float*>& channels, std::uint32_t count, std::uint32_t from,
                        std::uint32_t frames)
{
    for (std::uint32_t channel = 0; channel < count; ++channel)
    {
        for (std::uint32_t frame = from; frame < from + frames; ++frame)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, channels[channel] + frame, sizeof(word));
            if (word != 0)
            {
                std::fprintf(stderr, "rebufferizer: output %u frame %u is known to hold +0 but holds 0x%08x\n", channel,
                             frame, word);
                std::abort();
            }
        }
    }
}
#endif

/** Whether any output list of the record (MIDI, parameters, slot MIDI) holds an entry. */
bool HoldsListEntries(const QuilvaneProcessData& record)
{
    if (record.midiOut.count > 0 || record.parametersOut.count > 0)
        return true;
    if (record.parts == nullptr)
        return false;
    for (std::uint32_t list = 0; list < record.partCount; ++list)
    {
        if (record.parts[list] != nullptr && record.parts[list]->count > 0)
            return true;
    }
    return false;
}
} // namespace

std::uint32_t Rebufferizer::RememberedCapacity(const Processor::Info_V6& info)
{
    const std::uint32_t parameters = info.parameterCount > 0 ? static_cast<std::uint32_t>(info.parameterCount) : 0;
    return std::min(std::max(kRememberedValueCapacity, parameters), RememberedValues::kLargestCapacity);
}

Rebufferizer::Rebufferizer() : mRemembered(kRememberedValueCapacity)
{
    mInfo.minSampleRate = 44100.0f;
    mInfo.maxSampleRate = 384000.0f;
}

Rebufferizer::~Rebufferizer() = default;

void Rebufferizer::SetDiagnostics(ProcessingDiagnostics* diagnostics)
{
    mDiagnostics = diagnostics != nullptr ? diagnostics : &mOwnDiagnostics;
}

bool Rebufferizer::SetUp(const Processor::Info_V6& info, std::uint32_t engineIdOffset)
{
    mInfo = info;
    mEngineIdOffset = engineIdOffset;
    mInputCount = ChannelCount(info.inputCount);
    mOutputCount = ChannelCount(info.outputCount);
    mFeedbackCount = ChannelCount(info.auxiliaryCount);
    mAuxiliaryCount = info.interfaceLevel >= 4 ? ChannelCount(info.listCapacity) : 0;
    mSlotMidiCount = info.interfaceLevel >= 6 ? ChannelCount(info.partCount) : 0;
    if (mSlotMidiCount > Capacity::kSlotMidiOutputLists)
    {
        CLog::LogParts("midi", CLog::kError, "The engine requires ", mSlotMidiCount,
                       " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ",
                       Capacity::kSlotMidiOutputLists);
        mSlotMidiCount = Capacity::kSlotMidiOutputLists;
    }

    const std::uint32_t channels = mInputCount + mOutputCount + mAuxiliaryCount + mFeedbackCount;
    // Zeros as the pages arrive: nothing to clear until a slice has used them.
    mChannelStorage = MakeFreshArray<float>(static_cast<std::size_t>(channels) * kChannelFrames);
    mUsedFrames = 0;
    float* next = mChannelStorage.get();
    auto carve = [&next](std::vector<float*>& pointers, std::uint32_t count) {
        pointers.resize(count);
        for (float*& pointer : pointers)
        {
            pointer = next;
            next += kChannelFrames;
        }
    };
    carve(mInputs, mInputCount);
    carve(mOutputs, mOutputCount);
    carve(mAuxiliary, mAuxiliaryCount);
    carve(mFeedback, mFeedbackCount);
    mInputHeld.assign(static_cast<std::size_t>(mInputCount) + mAuxiliaryCount, 0u);
    mInputWritten.assign(mInputHeld.size(), 0u);

    auto pointersOrNull = [](std::vector<float*>& pointers) { return pointers.empty() ? nullptr : pointers.data(); };
    for (ProcessDataWithBuffers* record : {&mSlice, &mCarryRecord})
    {
        record->outputs = pointersOrNull(mOutputs);
        record->auxiliaryBuffers = pointersOrNull(mFeedback);
        record->auxiliaryCount = mFeedbackCount;
        record->partCount = mSlotMidiCount;
        for (std::uint32_t list = 0; list < Capacity::kSlotMidiOutputLists; ++list)
            record->SlotMidiOutputList(list)->count = 0;
    }
    mHostFeedback.assign(mFeedbackCount, nullptr);
    mHostFeedbackZeroFrames = 0;
    mSlice.inputs = pointersOrNull(mInputs);
    mSlice.extraEvents = pointersOrNull(mAuxiliary);
    mCarryRecord.inputs = nullptr;
    mCarryRecord.inputCount = 0;
    mCarryRecord.extraEvents = nullptr;
    mCarryRecord.extraEventCount = 0;

    if (info.sliceSize > 0 && static_cast<std::uint32_t>(info.sliceSize) <= kChannelFrames)
        mSliceSize = static_cast<std::uint32_t>(info.sliceSize);
    mPending = 0;
    mSliceTempo = 0.0f;
    mSliceStart = 0.0f;
    mSlicePlaying = false;
    mCarry = Carry::kSilent;
    ClearSliceInput();
    ClearCarry();
    mUsedFrames = mSliceSize;
    // One entry per engine id at most: with room for every parameter the processor has, a
    // block that changes them all (a restored state's values and the host's automation of
    // each of its parameters) leaves none unremembered. Pages no entry reached cost nothing.
    const std::uint32_t remembered = RememberedCapacity(info);
    if (info.parameterCount > static_cast<std::int32_t>(remembered))
        CLog::LogParts("parameters", CLog::kError, "The processor has ", info.parameterCount,
                       " parameters, more than the ", remembered,
                       " values kept between blocks: a block changing more of them loses their last values");
    if (remembered != mRemembered.Capacity())
        mRemembered = RememberedValues(remembered);
    else
        mRemembered.Clear();
    return true;
}

void Rebufferizer::SetSliceSize(std::uint32_t frames)
{
    mSliceSize = std::min(frames, kChannelFrames);
    mUsedFrames = std::max(mUsedFrames, mSliceSize);
    mPending = 0;
    mSliceTempo = 0.0f;
    mSliceStart = 0.0f;
    mSlicePlaying = false;
    ClearSliceInput();
}

void Rebufferizer::SetFixedHostBlockSize(std::uint32_t size, bool fixed)
{
    mFixedSize = size;
    mFixed = fixed;
    if (fixed)
    {
        mPending = 0;
        ClearSliceInput();
        ClearCarry();
    }
}

void Rebufferizer::Reset()
{
    mHostFeedbackZeroFrames = 0;
    ClearCarry();
    ClearSliceInput();
    mPending = 0;
    mSliceTempo = 0.0f;
    mSliceStart = 0.0f;
    mSlicePlaying = false;
}

void Rebufferizer::ClearCarry()
{
    for (float* channel : mOutputs)
        std::fill(channel, channel + mUsedFrames, 0.0f);
    for (float* channel : mFeedback)
        std::fill(channel, channel + mUsedFrames, 0.0f);
    mSilentOutputFrames = kChannelFrames;
    mSilentFeedbackFrames = kChannelFrames;
    mCarryRecord.midiOut.count = 0;
    mCarryRecord.parametersOut.count = 0;
    for (std::uint32_t list = 0; list < Capacity::kSlotMidiOutputLists; ++list)
        mCarryRecord.SlotMidiOutputList(list)->count = 0;
    mCarry = Carry::kSilent;
}

void Rebufferizer::ClearSliceInput()
{
    mSlice.parametersIn.count = 0;
    mSlice.midiIn.count = 0;
    for (float* channel : mInputs)
        std::fill(channel, channel + mUsedFrames, 0.0f);
    for (float* channel : mAuxiliary)
        std::fill(channel, channel + mUsedFrames, 0.0f);
    std::fill(mInputHeld.begin(), mInputHeld.end(), 0u);
    std::fill(mInputWritten.begin(), mInputWritten.end(), 0u);
    mInputsWritten = false;
}

// ---------------------------------------------------------------------------
// One host block

bool Rebufferizer::Process(QuilvaneProcessData& host, void* valueContext, ValueCallback valueCallback,
                           void* renderContext, RenderCallback renderCallback)
{
    mHandedOutSilence = false;
    if (host.inputCount > mInputCount)
    {
        mDiagnostics->Note(ProcessingDiagnostics::kInputCountMismatch, 1, host.inputCount, mInputCount);
        return false;
    }
    if (host.outputCount > mOutputCount)
    {
        mDiagnostics->Note(ProcessingDiagnostics::kOutputCountMismatch, 1, host.outputCount, mOutputCount);
        return false;
    }
    if (host.auxiliaryCount != mFeedbackCount)
    {
        mDiagnostics->Note(ProcessingDiagnostics::kFeedbackCountMismatch, 1, host.auxiliaryCount, mFeedbackCount);
        return false;
    }
    if (mSliceSize == 0 || renderCallback == nullptr)
    {
        mDiagnostics->Note(ProcessingDiagnostics::kNoSliceSize);
        return false;
    }

    const std::uint32_t frames = host.frameCount;
    const std::uint32_t slice = mSliceSize;
    CopyBlockSettings(host);
    if (frames == 0)
        return true;

    // Slices line up with the block only while nothing rendered earlier still
    // waits to be handed out: output never jumps back in time. Once a block
    // breaks the promise, the output takes the one-slice delay for good (until
    // the next reset); the slice already handed out is not handed out again.
    const bool aligned =
        mFixed && frames == mFixedSize && frames % slice == 0 && mPending == 0 && mCarry != Carry::kHolding;
    if (!aligned && mCarry == Carry::kHandedOut)
        ClearCarry();
    mCarry = aligned ? Carry::kHandedOut : Carry::kHolding;

    FollowHostFeedback(host);
    mBlockSilent = true;
    ++mBlockNumber;
    const BlockContext block{&host, valueContext, valueCallback, frames < slice};
    // What the block brings: a block without audio in, MIDI or automation (an instrument at
    // rest) makes no call that would find nothing to copy.
    const bool audioIn = (host.inputs != nullptr && host.inputCount > 0) ||
                         (AuxiliaryInputs(host) != nullptr && mSlice.extraEventCount > 0);
    const bool midiIn = host.midiIn.records != nullptr && host.midiIn.count > 0;
    const bool automated = host.parametersIn.records != nullptr && host.parametersIn.count > 0;
    // Without automation there is no run to stamp.
    if (automated)
        StampAutomatedIds(host);

    // A call that leaves early (a callback throwing) takes its run with it.
    ZeroRun zeroRun;
    // At rest (no audio in, MIDI or automation, the slices not lined up with the block, no
    // input of earlier blocks left in the slice buffers) the slices run without the tests
    // of what the block brings.
    const BlockInput input{audioIn, midiIn, automated, aligned};
    if (!audioIn && !midiIn && !automated && !aligned && !mInputsWritten)
    {
        ++mBlocksAtRest;
        RunSlices<true>(host, block, input, renderContext, renderCallback, zeroRun);
    }
    else
        RunSlices<false>(host, block, input, renderContext, renderCallback, zeroRun);

    WriteZeroRun(host, zeroRun);
    // Without automation and with nothing remembered, the block end has no run to
    // remember and no entry to drop.
    if (automated || mRemembered.Size() > 0)
        RememberBlockEnd(block);
    mBlockStartFrame += frames;
    // The portions above hand out every frame of the block once, into each output
    // channel of the host record that is not null.
    mHandedOutSilence = mBlockSilent && host.outputs != nullptr;
    return true;
}

template <bool kAtRest>
void Rebufferizer::RunSlices(QuilvaneProcessData& host, const BlockContext& block, const BlockInput& input,
                             void* renderContext, RenderCallback renderCallback, ZeroRun& zeroRun)
{
    const bool audioIn = !kAtRest && input.mAudioIn;
    const bool midiIn = !kAtRest && input.mMidiIn;
    const bool automated = !kAtRest && input.mAutomated;
    const bool aligned = !kAtRest && input.mAligned;
    const std::uint32_t slice = mSliceSize;
    std::uint32_t offset = 0;
    std::uint32_t remaining = host.frameCount;
    while (remaining > 0)
    {
        const std::uint32_t pendingAtStart = mPending;
        const bool sliceListWasEmpty = mSlice.parametersIn.count == 0;
        if (mPending == 0)
        {
            mSliceTempo = mBlockTempo;
            mSlicePlaying = mBlockPlaying;
            mSliceStart = mBlockPlaying ? static_cast<float>(mBlockPosition + offset * mBeatsPerFrame) : 0.0f;
            if (mRemembered.Size() > 0)
                DeliverRememberedValues(block);
        }
        const std::uint32_t need = slice - mPending;

        if (remaining < need)
        {
            if (audioIn)
                CopyInput(host, offset, remaining);
            if (automated && (sliceListWasEmpty || block.mShortBlock))
                SampleParameters(block, offset, need);
            if (midiIn)
                CopyMidiInput(host, offset, remaining, true);
            HandOut(mCarryRecord, true, mPending, remaining, host, offset, zeroRun);
            mPending += remaining;
            if (audioIn)
                KeepGivenInput(host);
            break;
        }

        if (audioIn)
            CopyInput(host, offset, need);
        if (automated && (pendingAtStart == 0 || block.mShortBlock))
            SampleParameters(block, offset, need);
        if (midiIn)
            CopyMidiInput(host, offset, need, need == remaining);
        if (!aligned)
            HandOut(mCarryRecord, true, mPending, need, host, offset, zeroRun);
        SetSliceTransport(pendingAtStart, offset == 0);

        // The processor may point the output lists at its own memory.
        mSlice.RestoreOwnLists();
        mSlice.midiOut.count = 0;
        mSlice.parametersOut.count = 0;
        for (std::uint32_t list = 0; list < mSlotMidiCount; ++list)
            mSlice.SlotMidiOutputList(list)->count = 0;
        // At rest, the whole slices after this one that the block holds may render in
        // this call (see RestSlicesToAsk).
        const std::uint32_t asked = kAtRest ? RestSlicesToAsk(remaining - need) : 0;
        mSlice.renderReport = GivenBuffers() | (asked << Processor::kRenderGivenRestSlicesShift);
        const bool inputCleared = !kAtRest && (audioIn || mInputsWritten);
        if (inputCleared)
            ClearInputNotGiven(host, audioIn);
        renderCallback(renderContext, &mSlice);
        const std::uint32_t further = std::min(asked, (mSlice.renderReport >> Processor::kRenderReportRestSlicesShift) &
                                                          Processor::kRestSlicesLargest);
        NoteRenderedSilence();
        if (inputCleared)
            std::fill(mInputHeld.begin(), mInputHeld.end(), 0u);
        mSlice.parametersIn.count = 0;
        mSlice.midiIn.count = 0;

        if (aligned)
            HandOut(mSlice, false, 0, slice, host, offset, zeroRun);
        else
            KeepRenderedLists();
        mPending = 0;
        offset += need;
        remaining -= need;
        if (further > 0)
        {
            // Every slice the call rendered before its last one handed back +0 and no list
            // entry: the portions those are handed out over (the next ones, one slice
            // behind) read +0.
            const std::uint32_t frames = further * slice;
            HandOutRestingPortions(host, offset, frames, zeroRun);
            offset += frames;
            remaining -= frames;
            mRestSlicesRendered += further;
        }
    }
}

std::uint32_t Rebufferizer::RestSlicesToAsk(std::uint32_t framesAfter) const
{
    // Only where every further slice would be the same call as the first: no value to
    // deliver at their starts, no input held, the transport stopped (a playing one moves
    // each slice's song position), and each portion handed out one slice behind.
    if (!mRestSlicesWanted || mRemembered.Size() > 0 || mSlicePlaying || mBlockPlaying ||
        mSlice.parametersIn.count != 0 || mSlice.midiIn.count != 0 || mInputsWritten)
        return 0;
    return std::min(framesAfter / mSliceSize, Processor::kRestSlicesLargest);
}

void Rebufferizer::HandOutRestingPortions(QuilvaneProcessData& host, std::uint32_t hostOffset, std::uint32_t frames,
                                          ZeroRun& zeroRun)
{
    if (hostOffset != zeroRun.mEnd)
    {
        WriteZeroRun(host, zeroRun);
        zeroRun.mStart = hostOffset;
    }
    zeroRun.mEnd = hostOffset + frames;
    // The host's feedback frames take +0 where they may hold anything else (as
    // HandOutFeedback hands out +0 portions).
    if (host.auxiliaryBuffers == nullptr || hostOffset >= kLargestHostBlock ||
        hostOffset + frames <= mHostFeedbackZeroFrames)
        return;
    const std::uint32_t fit = std::min(frames, kLargestHostBlock - hostOffset);
    for (std::uint32_t channel = 0; channel < mFeedbackCount; ++channel)
    {
        if (host.auxiliaryBuffers[channel] != nullptr)
            std::memset(host.auxiliaryBuffers[channel] + hostOffset, 0, fit * sizeof(float));
    }
    if (hostOffset <= mHostFeedbackZeroFrames)
        mHostFeedbackZeroFrames = std::max(mHostFeedbackZeroFrames, hostOffset + fit);
}

void Rebufferizer::NoteRenderedSilence()
{
    // The processor writes the slice's frames and no others; what lies beyond the slice
    // is no longer counted on. Its report covers the channels the slice record named.
    const std::uint32_t report = mSlice.renderReport;
    const bool outputsReported =
        (report & Processor::kRenderReportOutputsZero) != 0 && mSlice.outputCount >= mOutputCount;
    mSilentOutputFrames =
        outputsReported || (mSilenceWanted && HoldPositiveZero(mOutputs, mOutputCount, mSliceSize)) ? mSliceSize : 0;
    mSilentFeedbackFrames = (report & Processor::kRenderReportFeedbackZero) != 0 ? mSliceSize : 0;
}

void Rebufferizer::FollowHostFeedback(const QuilvaneProcessData& host)
{
    // Other buffers, or none: nothing is known of what they hold.
    for (std::uint32_t channel = 0; channel < mFeedbackCount; ++channel)
    {
        float* buffer = host.auxiliaryBuffers != nullptr ? host.auxiliaryBuffers[channel] : nullptr;
        if (buffer != mHostFeedback[channel])
        {
            mHostFeedback[channel] = buffer;
            mHostFeedbackZeroFrames = 0;
        }
    }
}

void Rebufferizer::HandOutFeedback(std::uint32_t fromPosition, std::uint32_t frames, QuilvaneProcessData& host,
                                   std::uint32_t hostOffset)
{
    // The host's feedback buffers hold the longest host block; frames of a longer
    // block beyond them are not displayed.
    if (host.auxiliaryBuffers == nullptr || hostOffset >= kLargestHostBlock)
        return;
    const std::uint32_t fit = std::min(frames, kLargestHostBlock - hostOffset);
    const bool silent = fromPosition + fit <= mSilentFeedbackFrames;
    // +0 over frames that already hold +0 changes nothing.
    if (silent && hostOffset + fit <= mHostFeedbackZeroFrames)
        return;
    for (std::uint32_t channel = 0; channel < mFeedbackCount; ++channel)
    {
        if (host.auxiliaryBuffers[channel] != nullptr)
            std::memcpy(host.auxiliaryBuffers[channel] + hostOffset, mFeedback[channel] + fromPosition,
                        fit * sizeof(float));
    }
    if (!silent)
        mHostFeedbackZeroFrames = std::min(mHostFeedbackZeroFrames, hostOffset);
    else if (hostOffset <= mHostFeedbackZeroFrames)
        mHostFeedbackZeroFrames = std::max(mHostFeedbackZeroFrames, hostOffset + fit);
}

void Rebufferizer::CopyBlockSettings(const QuilvaneProcessData& host)
{
    const std::int32_t level = mInfo.interfaceLevel;
    const std::uint32_t auxiliary =
        level >= 4 && host.extraEvents != nullptr ? std::min(host.extraEventCount, mAuxiliaryCount) : 0;
    const std::uint32_t slotLists = level >= 6 ? std::min(host.partCount, mSlotMidiCount) : 0;
    for (ProcessDataWithBuffers* record : {&mSlice, &mCarryRecord})
    {
        record->header = host.header;
        if (level >= 3)
        {
            record->offline = host.offline;
            record->sampleRate = host.sampleRate;
            record->tempo = host.tempo;
            record->playing = host.playing;
            record->songPosition = host.songPosition;
        }
        record->outputCount = host.outputCount;
        record->frameCount = mSliceSize;
        record->partCount = slotLists;
    }
    mSlice.inputCount = host.inputCount;
    mSlice.extraEventCount = auxiliary;

    if (level >= 3)
    {
        mBlockTempo = host.tempo;
        mBlockPlaying = host.playing != 0;
        mBlockPosition = host.songPosition;
        mBeatsPerFrame = host.sampleRate > 0.0f ? host.tempo / (60.0 * host.sampleRate) : 0.0;
    }
    else
    {
        mBlockTempo = host.header.tempo;
        mBlockPlaying = host.header.playing != 0;
        mBlockPosition = 0.0f;
        mBeatsPerFrame = 0.0;
    }
}

void Rebufferizer::CopyInput(const QuilvaneProcessData& host, std::uint32_t hostOffset, std::uint32_t frames)
{
    const std::uint32_t channels = static_cast<std::uint32_t>(mInputHeld.size());
    for (std::uint32_t channel = 0; channel < channels; ++channel)
    {
        const float* from = GivenInput(host, channel);
        if (from == nullptr)
            continue;
        float* to = channel < mInputCount ? mInputs[channel] : mAuxiliary[channel - mInputCount];
        // Frames of the open slice that came without this channel read as +0.
        const std::uint32_t held = mInputHeld[channel];
        std::uint32_t& written = mInputWritten[channel];
        if (held < mPending && written > held)
            std::fill(to + held, to + std::min(written, mPending), 0.0f);
        std::memcpy(to + mPending, from + hostOffset, frames * sizeof(float));
        written = std::max(written, mPending + frames);
        mInputsWritten = true;
    }
}

void Rebufferizer::KeepGivenInput(const QuilvaneProcessData& host)
{
    const std::uint32_t channels = static_cast<std::uint32_t>(mInputHeld.size());
    for (std::uint32_t channel = 0; channel < channels; ++channel)
    {
        if (GivenInput(host, channel) != nullptr)
            mInputHeld[channel] = mPending;
    }
}

void Rebufferizer::ClearInputNotGiven(const QuilvaneProcessData& host, bool audioIn)
{
    // A channel the block gives holds the slice's frames from where it was last held
    // (CopyInput cleared any frames between); any other holds those it was given before.
    bool written = false;
    const std::uint32_t channels = static_cast<std::uint32_t>(mInputHeld.size());
    for (std::uint32_t channel = 0; channel < channels; ++channel)
    {
        const std::uint32_t held = audioIn && GivenInput(host, channel) != nullptr ? mSliceSize : mInputHeld[channel];
        std::uint32_t& extent = mInputWritten[channel];
        if (extent > held)
        {
            float* buffer = channel < mInputCount ? mInputs[channel] : mAuxiliary[channel - mInputCount];
            std::fill(buffer + held, buffer + extent, 0.0f);
            extent = held;
        }
        written = written || extent > 0;
    }
    mInputsWritten = written;
}

const float* Rebufferizer::GivenInput(const QuilvaneProcessData& host, std::uint32_t channel) const
{
    if (channel < mInputCount)
        return host.inputs != nullptr && channel < host.inputCount ? host.inputs[channel] : nullptr;
    float* const* auxiliary = AuxiliaryInputs(host);
    const std::uint32_t index = channel - mInputCount;
    return auxiliary != nullptr && index < mSlice.extraEventCount ? auxiliary[index] : nullptr;
}

void Rebufferizer::CopyMidiInput(const QuilvaneProcessData& host, std::uint32_t hostOffset, std::uint32_t frames,
                                 bool reachesEnd)
{
    if (host.midiIn.records == nullptr)
        return;
    const std::int64_t begin = hostOffset;
    const std::int64_t end = begin + frames;
    const std::int64_t blockEnd = host.frameCount;
    for (std::uint32_t index = 0; index < host.midiIn.count; ++index)
    {
        MidiRecord packet = host.midiIn.records[index];
        // An offset before the block counts as its first frame.
        const std::int64_t at = std::max<std::int64_t>(packet.sampleOffset, 0);
        if (at >= begin && at < end)
            packet.sampleOffset = static_cast<std::int32_t>(mPending + (at - begin));
        else if (reachesEnd && at >= blockEnd)
            packet.sampleOffset = static_cast<std::int32_t>(mPending + (blockEnd - begin - 1));
        else
            continue;
        if (!AppendMidi(mSlice.midiIn, Capacity::kMidiInput, packet))
            return;
    }
}

// ---------------------------------------------------------------------------
// Parameters

template <class Visit>
void Rebufferizer::ForEachRun(const QuilvaneProcessData& host, Visit visit)
{
    const ParameterChange* points = host.parametersIn.records;
    const std::uint32_t count = host.parametersIn.count;
    if (points == nullptr)
        return;
    for (std::uint32_t first = 0; first < count;)
    {
        std::uint32_t last = first + 1;
        while (last < count && points[last].id == points[first].id)
            ++last;
        visit(Run{points + first, last - first});
        first = last;
    }
}

void Rebufferizer::StampAutomatedIds(const QuilvaneProcessData& host)
{
    ForEachRun(host, [this](const Run& run) {
        if (RememberedValues::Entry* entry = mRemembered.Find(run.mPoints[0].id))
            entry->mStamp = RememberedValues::StampOf(mBlockNumber);
    });
}

void Rebufferizer::SampleParameters(const BlockContext& block, std::uint32_t hostOffset, std::uint32_t need)
{
    if (mFirstSampledBlock != mBlockNumber)
    {
        mFirstSampledBlock = mBlockNumber;
        mFirstSampledOffset = hostOffset;
    }
    ForEachRun(*block.mHost, [&](const Run& run) { SampleRun(block, run, hostOffset, need); });
}

void Rebufferizer::SampleRun(const BlockContext& block, const Run& run, std::uint32_t hostOffset, std::uint32_t need)
{
    const ParameterChange& first = run.mPoints[0];
    const ParameterChange& last = run.mPoints[run.mCount - 1];
    const std::int32_t id = first.id;

    // Several values at the block's start (a pulse such as 1 then 0): the
    // processor gets each of them, once, at the block's first sampling
    // position (past the block's start when a slice begun in the previous
    // block takes its first frames).
    if (run.mCount > 1 && first.sampleOffset == 0 && last.sampleOffset == 0)
    {
        if (hostOffset == mFirstSampledOffset)
        {
            // Without room for all of them, the last alone: a pulse cut short would hold its first value.
            const bool room = Capacity::kParameterInput - mSlice.parametersIn.count >= run.mCount;
            for (std::uint32_t index = room ? 0 : run.mCount - 1; index < run.mCount; ++index)
                SendSampledValue(id, run.mPoints[index].value, hostOffset);
        }
        return;
    }
    // Every point lies before this portion: already sent when the previous
    // sampling position saw the last one.
    if (last.sampleOffset < static_cast<std::int64_t>(hostOffset))
    {
        if (last.sampleOffset > static_cast<std::int64_t>(hostOffset) - static_cast<std::int64_t>(need))
            SendSampledValue(id, last.value, hostOffset);
        return;
    }
    SendSampledValue(id, ValueAt(block, run, hostOffset), hostOffset);
}

float Rebufferizer::ValueAt(const BlockContext& block, const Run& run, std::int64_t frame)
{
    const ParameterChange* points = run.mPoints;
    const std::int32_t id = points[0].id;
    if (points[0].sampleOffset > frame)
    {
        // Before the first point: on the line from the value before the block.
        std::int64_t beforeFrame = -1;
        float before = 0.0f;
        if (RememberedValues::Entry* entry = mRemembered.Find(id); entry != nullptr && entry->mFrame != kNoFrame)
        {
            beforeFrame = entry->mFrame - mBlockStartFrame;
            before = entry->mValue;
        }
        else
        {
            bool found = false;
            if (block.mShortBlock)
            {
                for (std::uint32_t index = mSlice.parametersIn.count; index-- > 0;)
                {
                    if (mSlice.parametersIn.records[index].id == id)
                    {
                        before = mSlice.parametersIn.records[index].value;
                        found = true;
                        break;
                    }
                }
            }
            if (!found)
            {
                before =
                    id >= 0 && block.mValueCallback != nullptr ? block.mValueCallback(block.mValueContext, id) : 0.0f;
                // The processor holds this value already.
                if (RememberedValues::Entry* remembered = mRemembered.FindOrAdd(id))
                {
                    remembered->mValue = before;
                    remembered->mFrame = mBlockStartFrame - 1;
                    remembered->mSentValue = before;
                    remembered->mStamp = RememberedValues::StampOf(mBlockNumber);
                }
            }
        }
        const double from = static_cast<double>(std::min<std::int64_t>(beforeFrame, frame - 1));
        const double to = points[0].sampleOffset;
        return static_cast<float>(before +
                                  (static_cast<double>(frame) - from) * (points[0].value - before) / (to - from));
    }

    std::uint32_t at = 0; // the last point at or before the frame
    while (at + 1 < run.mCount && points[at + 1].sampleOffset <= frame)
        ++at;
    if (points[at].sampleOffset == frame || at + 1 == run.mCount)
        return points[at].value;
    const ParameterChange& a = points[at];
    const ParameterChange& z = points[at + 1];
    return static_cast<float>(a.value + static_cast<double>(frame - a.sampleOffset) * (z.value - a.value) /
                                            static_cast<double>(z.sampleOffset - a.sampleOffset));
}

void Rebufferizer::SendSampledValue(std::int32_t id, float value, std::uint32_t hostOffset)
{
    const ParameterChange entry{id, static_cast<std::int32_t>(mPending), value};
    if (!AppendParameter(mSlice.parametersIn, Capacity::kParameterInput, entry))
        return;
    RememberedValues::Entry* remembered = mRemembered.FindOrAdd(id);
    if (remembered == nullptr)
        return;
    if (remembered->mFrame == kNoFrame)
    {
        remembered->mValue = value;
        remembered->mFrame = mBlockStartFrame + hostOffset;
        remembered->mStamp = RememberedValues::StampOf(mBlockNumber);
    }
    remembered->mSentValue = value;
}

void Rebufferizer::DeliverRememberedValues(const BlockContext& block)
{
    // Values that arrived after the last sampling position of an earlier block
    // and that no point of this block supersedes.
    for (RememberedValues::Entry& entry : mRemembered)
    {
        if (entry.mStamp == RememberedValues::StampOf(mBlockNumber) || entry.mFrame == kNoFrame ||
            SameValue(entry.mValue, entry.mSentValue))
            continue;
        const ParameterChange change{entry.mId, static_cast<std::int32_t>(mPending), entry.mValue};
        if (!AppendParameter(mSlice.parametersIn, Capacity::kParameterInput, change))
            return;
        entry.mSentValue = entry.mValue;
    }
}

void Rebufferizer::RememberBlockEnd(const BlockContext& block)
{
    const std::int64_t lastFrame = static_cast<std::int64_t>(block.mHost->frameCount) - 1;
    ForEachRun(*block.mHost, [&](const Run& run) {
        const float value = ValueAt(block, run, lastFrame);
        RememberedValues::Entry* entry = mRemembered.FindOrAdd(run.mPoints[0].id);
        if (entry == nullptr)
            return;
        if (entry->mFrame == kNoFrame)
            entry->mSentValue = std::numeric_limits<float>::quiet_NaN();
        entry->mValue = value;
        entry->mFrame = mBlockStartFrame + lastFrame;
        entry->mStamp = RememberedValues::StampOf(mBlockNumber);
    });
    // A value automated in this block stays as the point before the next
    // block's first point. Any other value the processor already has needs no
    // memory: the processor itself answers it when asked.
    const std::uint32_t stamp = RememberedValues::StampOf(mBlockNumber);
    mRemembered.RemoveIf([stamp](const RememberedValues::Entry& entry) {
        return entry.mFrame == kNoFrame || (entry.mStamp != stamp && SameValue(entry.mValue, entry.mSentValue));
    });
}

// ---------------------------------------------------------------------------
// Transport and outputs

void Rebufferizer::SetSliceTransport(std::uint32_t pendingAtStart, bool firstPortion)
{
    mSlice.header.tempo = mSliceTempo;
    mSlice.header.playing = mSlicePlaying ? 1 : 0;
    if (mInfo.interfaceLevel >= 3)
    {
        mSlice.tempo = mSliceTempo;
        mSlice.playing = mSlicePlaying ? 1 : 0;
        mSlice.songPosition = mSliceStart;
    }
    const double expected = mSliceStart + pendingAtStart * mBeatsPerFrame;
    if (mSlicePlaying && pendingAtStart > 0 && firstPortion &&
        std::fabs(static_cast<double>(mBlockPosition) - expected) >= kPositionTolerance)
    {
        mSlice.hostWord = static_cast<std::int32_t>(pendingAtStart);
        mSlice.hostValue = mBlockPosition;
    }
    else
    {
        mSlice.hostWord = 0;
        mSlice.hostValue = mSliceStart;
    }
}

void Rebufferizer::HandOut(const QuilvaneProcessData& source, bool consuming, std::uint32_t fromPosition,
                           std::uint32_t frames, QuilvaneProcessData& host, std::uint32_t hostOffset, ZeroRun& zeroRun)
{
    // The frames read lie within the outputs' leading +0 frames.
    const bool silent = fromPosition + frames <= mSilentOutputFrames;
    mBlockSilent = mBlockSilent && silent;
    if (silent)
    {
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
        TrapOnFalseSilence(mOutputs, mOutputCount, fromPosition, frames);
#endif
        // +0 written with the +0 portions next to it in one pass (each host frame is
        // written by one portion only, so the order of the passes changes nothing).
        if (hostOffset != zeroRun.mEnd)
        {
            WriteZeroRun(host, zeroRun);
            zeroRun.mStart = hostOffset;
        }
        zeroRun.mEnd = hostOffset + frames;
    }
    else
        CopyOutputs(fromPosition, frames, host, hostOffset);
    // +0 over host feedback frames already at +0 changes nothing (HandOutFeedback's own
    // skip, taken before the call: at rest, every portion).
    if (fromPosition + frames > mSilentFeedbackFrames || hostOffset + frames > mHostFeedbackZeroFrames)
        HandOutFeedback(fromPosition, frames, host, hostOffset);
    // Lists without entries hand out nothing and keep nothing (at rest, every slice).
    if (HoldsListEntries(source))
        HandOutLists(const_cast<QuilvaneProcessData&>(source), consuming, frames, host, hostOffset);
}

void Rebufferizer::CopyOutputs(std::uint32_t fromPosition, std::uint32_t frames, QuilvaneProcessData& host,
                               std::uint32_t hostOffset)
{
    if (host.outputs == nullptr)
        return;
    const std::uint32_t outputs = std::min(host.outputCount, mOutputCount);
    for (std::uint32_t channel = 0; channel < outputs; ++channel)
    {
        if (host.outputs[channel] != nullptr)
            std::memcpy(host.outputs[channel] + hostOffset, mOutputs[channel] + fromPosition, frames * sizeof(float));
    }
}

void Rebufferizer::WriteZeroRun(QuilvaneProcessData& host, ZeroRun& zeroRun)
{
    if (host.outputs != nullptr && zeroRun.mEnd > zeroRun.mStart)
    {
        const std::uint32_t outputs = std::min(host.outputCount, mOutputCount);
        const std::size_t bytes = static_cast<std::size_t>(zeroRun.mEnd - zeroRun.mStart) * sizeof(float);
        for (std::uint32_t channel = 0; channel < outputs; ++channel)
        {
            if (host.outputs[channel] != nullptr)
                std::memset(host.outputs[channel] + zeroRun.mStart, 0, bytes);
        }
    }
    zeroRun = ZeroRun{};
}

namespace
{
/** Hands the entries of a list that fall into the next `frames` frames to the
    host list (offsets moved by `hostOffset`); when consuming, the others stay
    with their offsets moved back by `frames`. */
template <class Entry, class Append>
std::uint32_t HandOutEntries(Entry* entries, std::uint32_t count, bool consuming, std::uint32_t frames,
                             std::uint32_t hostOffset, Append append)
{
    std::uint32_t kept = 0;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        Entry entry = entries[index];
        entry.sampleOffset = std::max<std::int32_t>(entry.sampleOffset, 0);
        if (entry.sampleOffset < static_cast<std::int64_t>(frames))
        {
            entry.sampleOffset += static_cast<std::int32_t>(hostOffset);
            append(entry);
        }
        else if (consuming)
        {
            entry.sampleOffset -= static_cast<std::int32_t>(frames);
            entries[kept++] = entry;
        }
    }
    return consuming ? kept : count;
}
} // namespace

void Rebufferizer::HandOutLists(QuilvaneProcessData& source, bool consuming, std::uint32_t frames,
                                QuilvaneProcessData& host, std::uint32_t hostOffset)
{
    if (source.midiOut.records != nullptr)
    {
        source.midiOut.count = HandOutEntries(
            const_cast<MidiRecord*>(source.midiOut.records), source.midiOut.count, consuming, frames, hostOffset,
            [&host](const MidiRecord& entry) { AppendMidi(host.midiOut, Capacity::kMidiOutput, entry); });
    }
    if (source.parametersOut.records != nullptr)
    {
        source.parametersOut.count =
            HandOutEntries(source.parametersOut.records, source.parametersOut.count, consuming, frames, hostOffset,
                           [&host](const ParameterChange& entry) {
                               AppendParameter(host.parametersOut, Capacity::kParameterOutput, entry);
                           });
    }
    if (source.parts == nullptr)
        return;
    for (std::uint32_t list = 0; list < source.partCount; ++list)
    {
        PartNotes* from = source.parts[list];
        if (from == nullptr || from->records == nullptr || from->count <= 0)
            continue;
        if (list >= host.partCount || host.parts == nullptr || host.parts[list] == nullptr)
        {
            mDiagnostics->Note(ProcessingDiagnostics::kUnknownMidiSlot);
            continue;
        }
        PartNotes& to = *host.parts[list];
        from->count = static_cast<std::int32_t>(HandOutEntries(
            const_cast<MidiRecord*>(from->records), static_cast<std::uint32_t>(from->count), consuming, frames,
            hostOffset, [&to](const MidiRecord& entry) { AppendSlotMidi(to, Capacity::kSlotMidiOutput, entry); }));
    }
}

void Rebufferizer::KeepRenderedLists()
{
    // No entry in any list (at rest, every slice) and no slot list beyond the carry's to
    // note: nothing is kept, and the carry's parameter list is left empty as KeepListEntries
    // leaves it. Its records need no setting: they are the carry's own storage from its
    // construction on (KeepListEntries is the only other writer and sets the same), and a
    // list of no entries is read nowhere.
    if (mSlice.partCount <= mCarryRecord.partCount && !HoldsListEntries(mSlice))
    {
        mCarryRecord.parametersOut.count = 0;
        return;
    }
    KeepListEntries();
}

void Rebufferizer::KeepListEntries()
{
    if (mSlice.midiOut.records != nullptr)
    {
        for (std::uint32_t index = 0; index < mSlice.midiOut.count; ++index)
        {
            if (!AppendMidi(mCarryRecord.midiOut, Capacity::kMidiOutput, mSlice.midiOut.records[index]))
                break;
        }
    }
    for (std::uint32_t list = 0; list < mSlice.partCount; ++list)
    {
        const PartNotes* from = mSlice.parts != nullptr ? mSlice.parts[list] : nullptr;
        if (from == nullptr || from->records == nullptr)
            continue;
        if (list >= mCarryRecord.partCount)
        {
            mDiagnostics->Note(ProcessingDiagnostics::kUnknownMidiSlot);
            continue;
        }
        PartNotes& to = *mCarryRecord.SlotMidiOutputList(list);
        for (std::int32_t index = 0; index < from->count; ++index)
        {
            if (!AppendSlotMidi(to, Capacity::kSlotMidiOutput, from->records[index]))
                break;
        }
    }
    const std::uint32_t parameters = std::min(mSlice.parametersOut.count, Capacity::kParameterOutput);
    if (mSlice.parametersOut.records != nullptr && parameters > 0)
        std::memcpy(mCarryRecord.ParameterOutputStorage(), mSlice.parametersOut.records,
                    parameters * sizeof(ParameterChange));
    mCarryRecord.parametersOut.records = mCarryRecord.ParameterOutputStorage();
    mCarryRecord.parametersOut.count = parameters;
}
} // namespace Quilvane::WrapperLib
