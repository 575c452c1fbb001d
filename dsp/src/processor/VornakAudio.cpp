// The audio body of a block and the voice hooks of the top-level processor.
// Everything here runs on the audio thread: no allocation, lock or log.

#include "DenormalFlush.h"
#include "modsources/FastMath.h"
#include "primitives/GainRamp.h"
#include "processor/Vornak.h"

#include "MTSClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** The multi-sample voice player's frequency parameter. */
constexpr std::uint32_t kPlayerFrequency = 7;
/** The voice killer's state parameter: 1 while it fades its voice out. */
constexpr std::uint32_t kVoiceKillerState = 0;

/** An event that carries a MIDI message (kinds 1 and 2). */
bool IsMidiEntry(const EventEntry& entry)
{
    return entry.kind == 1 || entry.kind == 2;
}

std::array<float, 128> MakeNoteFrequencies()
{
    std::array<float, 128> table{};
    for (std::uint32_t note = 0; note < table.size(); ++note)
        table[note] = static_cast<float>(440.0 * std::exp2((static_cast<double>(note) - 69.0) / 12.0));
    return table;
}

const std::array<float, 128> kNoteFrequencies = MakeNoteFrequencies();

float MakeOutputScale()
{
    // One step below 10.0.
    const std::uint32_t bits = 0x411FFFFFu;
    float scale = 0.0f;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

const float kOutputScale = MakeOutputScale();

dsp::ModDestinationSet MakeLayerAndBusDestinations()
{
    dsp::ModDestinationSet set;
    AddLayerAndBusDestinations(set);
    return set;
}

/** The destinations the layers' and the bus's modulation inputs read. */
const dsp::ModDestinationSet kLayerAndBusDestinations = MakeLayerAndBusDestinations();

/** The write counts of the four parts' engines (the containers the layers
    hand their tuning to). */
std::array<std::uint32_t, 4> PartEngineWriteCounts(Vornak& engine)
{
    return {engine.GetSynth1().GetEngine().GetWriteCount(), engine.GetSynth2().GetEngine().GetWriteCount(),
            engine.GetMultiSample1().GetEngine().GetWriteCount(), engine.GetMultiSample2().GetEngine().GetWriteCount()};
}
} // namespace

float Vornak::OutputScale()
{
    return kOutputScale;
}

float Vornak::NoteFrequency(std::uint32_t note)
{
    return kNoteFrequencies[std::min<std::uint32_t>(note, 127)];
}

bool Vornak::ProcessAudioImpl(const dsp::ProcessContext& context)
{
    // The host's audio thread renders the slices the workers don't take, with
    // denormals flushed: a host that already runs the block so says.
    std::optional<ScopedDenormalFlush> flushDenormals;
    if (!mEnvironmentSet)
        flushDenormals.emplace();
    const std::uint32_t frames = context.frameCount;
    if (OwnValue(kPanicId) > 0.0f)
    {
        mBlockRest.armed = false;
        mQuietInputsHeld = false;
        mRestTuningHeld.held = false;
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            if (float* output = context.Output(channel))
                std::memset(output, 0, sizeof(float) * frames);
        }
        return true;
    }
    WakeRenderWorkers();
    mFeedbackGate = context.offline != 1 && !mPresetLoading && mPresetLoaded && mMetersEnabled;

    engine::CpuUsageLimiter& limiter = GetCpuLimiter();
    if (limiter.IsEnabled())
        limiter.BeginBlock();
    const bool commandsIdle = RunPendingCommands();
    if (context.offline == 1)
        WaitForLoads();

    // A block that finds what the last one left at rest: the note modules
    // and the glide would change nothing and send nothing.
    const bool resting = BlockStillRests(context);
    mBlockRest.armed = false;
    mChordOutput.count = 0;
    mArpOutput.count = 0;
    if (!resting)
    {
        dsp::ProcessContext notes = context.WithChannels(nullptr, 0, nullptr, 0);
        notes.midiOut = &mChordOutput;
        RunNoteModule(GetChordGenerator(), notes);
        dsp::ProcessContext arpeggio = context.WithChannels(mArpInputs.data(), 2, nullptr, 0);
        arpeggio.midiIn = &mChordOutput;
        arpeggio.midiOut = &mArpOutput;
        RunNoteModule(GetArpSeq(), arpeggio);
    }

    FilterPlayableKeys();
    BeginBlock();
    // A resting block with no voice sounding (the started ones have just
    // joined the active list) and no note waiting leaves the note side as
    // it found it; each call skipped below would change nothing:
    // - HandleNoteEvents: no note-off for all notes is pending (BlockStillRests
    //   refuses a block with one) and the arpeggiator's list was emptied above
    //   with no note module run, so it handles no note; its PostEventPass frees,
    //   starts or replays nothing with no active voice and no deferred note.
    // - ProcessExpression: the host's list holds no event (a resting block
    //   has none), so only its AdvanceBlock is left, which runs here.
    // - RetuneVoices: it retunes each active voice, and there is none.
    // A resting block has no voice and no waiting note in any case (its
    // record is kept only with none, and voices start only from the note
    // lists, empty since); the two tests are PostEventPass's own condition,
    // so the skip stays exact even without that.
    const bool notesStill = resting && GetActiveList().Size() == 0 && GetDeferredCount() == 0;
    if (!notesStill)
        HandleNoteEvents(frames);

    // The block's fields with the arpeggiator's notes in and no channel:
    // what the sources run on, and the base every later context takes its
    // fields from (each replaces the channels).
    dsp::ProcessContext notesIn = context.WithChannels(nullptr, 0, nullptr, 0);
    notesIn.midiIn = &mArpOutput;
    if (notesStill)
        AdvanceBlock(GetActiveList().begin(), 0);
    else
        ProcessExpression(context);
    // Switched off, the limiter times no stage (EndMeasure returns at
    // once, and is not called); its budget is set only in the control pass,
    // before this one, so a block that has it on starts the stage here
    // before it ends it.
    const bool timed = limiter.IsEnabled();
    if (timed)
        limiter.StartMeasure(engine::CpuUsageLimiter::kVoicesProcess);
    if (!notesStill)
        RetuneVoices();
    if (!resting)
        dsp::RunModule(GetGlider(), notesIn.WithChannels(mGliderInputs.data(), 1, nullptr, 0));
    for (const std::uint8_t voice : GetActiveList())
        UpdateVoicePitch(voice, true);
    const VoiceList& sounding = GetActiveList();
    // The editor's feedback reads the sources' published values.
    GetModulations().SetDisplaysRead(mFeedbackGate);
    GetModulations().RunSources(notesIn, sounding.begin(), static_cast<std::uint32_t>(sounding.Size()));
    const bool quiet = resting && LayersAndBusStayQuiet(notesIn);
    mQuietInputsHeld = quiet;
    if (!quiet)
        RenderLayers(notesIn.WithChannels(context.inputs, context.inputCount, context.outputs, context.outputCount));
    if (timed)
        limiter.EndMeasure(engine::CpuUsageLimiter::kVoicesProcess);

    if (quiet)
    {
        // Both layers' resting blocks, and the bus's: the outputs keep their
        // +0 (nothing in this block wrote them).
        ResendRestTuning();
        GetMasterFX().RepeatQuietPhases(context);
        ApplyProductGain(context, true, mOutputsCleared);
        ++mRestingBlocks;
        // What a further slice leaves out (RepeatQuietSlices) must have
        // changed nothing in this one:
        // - the expression at rest: its block advance moves nothing, and only
        //   a message could move it again;
        // - the limiter off: it times nothing, and FinishLimiterBlock answers
        //   no display while nothing sheds and its countdown stands at 0;
        // - not offline: WaitForLoads waits for no load;
        // - the pending commands idle, the parts' tuning held (ResendRestTuning
        //   returns at once) and the product gain settled at a value that
        //   keeps +0 with the outputs cleared (ApplyProductGain writes nothing).
        mQuietSliceRepeats = notesStill && SharedSmoothersRest() && !limiter.IsEnabled() && !IsShedding() &&
                             GetDisplayCountdown() <= 0 && context.offline != 1 && commandsIdle &&
                             mRestTuningHeld.held && mOutputsZero && mOutputsCleared && !mFeedbackGate;
    }
    else
    {
        mRestTuningHeld.held = false;
        // Layers that repeat their resting block wrote +0.
        GetMasterFX().SetLayersSilent(GetLayerA().IsResting(context.frameCount) &&
                                      GetLayerB().IsResting(context.frameCount));
        dsp::RunModule(GetMasterFX(), notesIn.WithChannels(mMasterEffectsInputs.data(),
                                                           static_cast<std::uint32_t>(mMasterEffectsInputs.size()),
                                                           mMasterOutputs, 2));
        ApplyProductGain(context, GetMasterFX().TakeSilentOutput());
    }
    if (mFeedbackGate)
    {
        float* left[1] = {context.Output(0)};
        float* right[1] = {context.Output(1)};
        dsp::RunModule(GetMasterVuL(), notesIn.WithChannels(left, 1, nullptr, 0));
        dsp::RunModule(GetMasterVuR(), notesIn.WithChannels(right, 1, nullptr, 0));
        if (mEditorFeedback.Produce(context))
            mAuxiliaryWritten.store(true, std::memory_order_relaxed);
    }
    FinishLimiterBlock();
    ReportArpeggiatorChanges();
    // A repeated block leaves everything KeepRestingBlock reads as it found
    // it: the same record holds for the next one.
    if (quiet)
        mBlockRest.armed = true;
    else
        KeepRestingBlock(context);
    return true;
}

std::uint32_t Vornak::RepeatQuietSlices(std::uint32_t count, bool environmentSet)
{
    // The slice before was quiet (see ProcessAudioImpl), its record brought no
    // value and no MIDI, and it handed back +0 and nothing else; nothing has
    // run since but the processor's copies of its empty lists. A further
    // slice with the same record then takes the plain slice's quiet path
    // again, and of it only these steps change anything:
    // - the walk's repeat (its resting clocks, batches included, and its
    //   running nodes) and the plate's modulation phases;
    // - the voice manager's block count (BeginBlock) and the key windows'
    //   refresh (which reads a flag the loaders set): the plain slice runs
    //   them before the walk, but neither reads nor writes what the walk's
    //   checks and repeat do, so they run after it here, once the repeat is
    //   sure;
    // - the resting-block count, and the arpeggiator's report (nothing to
    //   report unless a lane was rewritten).
    // What is left out, and why each answer stands:
    // - the control pass: its flags were cleared after the slice before and
    //   only values set them (none come); the curves rebuild only after a
    //   value; no non-finite output was met (the outputs were cleared whole);
    //   the context is filled from the same record. The tuning master's
    //   presence is read from another process: a change within this call is
    //   seen by the next call's first slice, as one coming just after this
    //   call would be.
    // - the pending commands: idle in the slice before, so nothing of this
    //   thread's is asked or under way; a request another thread queues
    //   meanwhile is taken by the next call's first slice, as one queued just
    //   after this call would be.
    // - the expression's block advance (at rest, see ProcessAudioImpl);
    // - the workers (no voice), the limiter (off), the note modules and the
    //   glide (BlockStillRests holds, checked below), the notes (no voice, no
    //   waiting note, no list), the pitch (no voice).
    // - LayersAndBusStayQuiet: it held in the slice before and the inputs it
    //   reads stay: a repeat of the same walk drives the same destinations
    //   (the routes move only with values or pending routes, which stop the
    //   repeat) and writes no marker.
    // - the tuning hand-over (held: no part's engine was written since), the
    //   product gain (settled, the outputs given at +0), the master stage
    //   (settled, as the slice's +0 report says, so its ramp keeps no state;
    //   no meter with the feedback closed), the non-finite check (nothing was
    //   written), the limiter's block (nothing sheds, the countdown at 0), the
    //   end pass (no flag set since).
    if (!std::exchange(mQuietSliceRepeats, false))
        return 0;
    std::optional<ScopedDenormalFlush> flushDenormals;
    if (!environmentSet)
        flushDenormals.emplace();
    const dsp::ProcessContext& context = mContext;
    dsp::ProcessContext notesIn = context.WithChannels(nullptr, 0, nullptr, 0);
    notesIn.midiIn = &mArpOutput;
    // A walk of resting clocks alone, and no lane of the arpeggiator
    // rewritten: the checks once for the whole run. The resting block's
    // record stands through it: no slice of the run writes through the
    // container, binds, changes the frame count, tempo, transport, feedback
    // or all-notes-off, brings MIDI, or writes the marker of the
    // arpeggiator's transpose input (only a full walk does). Its other steps
    // (the key windows, the block count, the plate) neither read nor write
    // the walk's state, and the arpeggiator's report finds nothing in any
    // slice: so the walk takes all the run's slices first.
    if (count > 1 && !GetArpSeq().AnyLaneChanged() && BlockStillRests(context) &&
        GetModulations().RepeatClockWalks(notesIn, count))
    {
        // The out-of-range mode is a value, which no slice of the run brings:
        // its test holds for all of them. The key windows read a flag the
        // loaders set, so each slice refreshes them, as a plain one does.
        if (OwnValue(kOutRangeVoicesModeId) > 0.0f)
        {
            for (std::uint32_t k = 0; k < count; ++k)
                FilterKeysInRange();
        }
        BeginBlocks(count);
        GetMasterFX().RepeatQuietPhases(context, count);
        mRestingBlocks += count;
        mQuietSliceRepeats = true;
        return count;
    }
    std::uint32_t repeated = 0;
    // The checks the plain slice makes that a repeat may answer otherwise:
    // the resting block's record, then the walk's.
    while (repeated < count && BlockStillRests(context) && GetModulations().RepeatWalkIfResting(notesIn))
    {
        FilterPlayableKeys();
        BeginBlock();
        GetMasterFX().RepeatQuietPhases(context);
        ++mRestingBlocks;
        ReportArpeggiatorChanges();
        ++repeated;
        // A slice that reports a value ends the host's run of further slices.
        if (HoldsParameterChanges())
            return repeated;
    }
    mQuietSliceRepeats = repeated == count;
    return repeated;
}

void Vornak::ResendRestTuning()
{
    // Between two quiet blocks no part runs: only a write through a part's
    // engine (which its count shows) could leave a record the hand-over
    // would set again.
    const std::array<std::uint32_t, 4> before = PartEngineWriteCounts(*this);
    if (mRestTuningHeld.held && before == mRestTuningHeld.writes)
        return;
    GetLayerA().ResendRestTuning();
    GetLayerB().ResendRestTuning();
    const std::array<std::uint32_t, 4> after = PartEngineWriteCounts(*this);
    mRestTuningHeld = {after == before, after};
}

bool Vornak::BlockStillRests(const dsp::ProcessContext& context)
{
    const BlockRest& rest = mBlockRest;
    if (!rest.armed || rest.writes != mWrites || rest.bindings != mBindingGeneration ||
        rest.frames != context.frameCount || !(rest.tempo == context.tempo) || rest.playing != context.playing ||
        mFeedbackGate || mAllNotesOffPending)
        return false;
    if (context.midiIn != nullptr && context.midiIn->count > 0)
        return false;
    // The arpeggiator's transpose reads a destination the last block's walk
    // left.
    return !context.WithChannels(mArpInputs.data(), 1, nullptr, 0).AnyInputLiveFrom(0);
}

bool Vornak::LayersAndBusStayQuiet(const dsp::ProcessContext& layerBase)
{
    // After a block that found none of these inputs live, a walk that
    // repeated its rest without computing a destination they read left
    // them so. A marker (the leading float AnyInputLiveFrom reads) is
    // written only when the matrix marks its destinations, in its Prepare
    // and in its own pass, which runs in a full walk and never in a repeat:
    // so no repeated walk can move one, and the condition on the repeat's
    // destinations is kept as a margin, not as what makes the skip exact.
    if (mQuietInputsHeld && GetModulations().RepeatedWalkLeft(kLayerAndBusDestinations))
        return true;
    for (const dsp::ProcessContext& layer : mLayerContexts)
    {
        if (layer.AnyInputLiveFrom(LayerModule::kVoices))
            return false;
    }
    return !layerBase
                .WithChannels(mMasterEffectsInputs.data(), static_cast<std::uint32_t>(mMasterEffectsInputs.size()),
                              mMasterOutputs, 2)
                .AnyInputLiveFrom(4);
}

void Vornak::KeepRestingBlock(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    const bool noMidi = context.midiIn == nullptr || context.midiIn->count <= 0;
    const bool noVoice = GetActiveList().Size() == 0 && GetStartedList().Size() == 0 && GetDeferredCount() == 0;
    if (!noMidi || !noVoice || mFeedbackGate || mParallelBlock || mAllNotesOffPending || !mOutputsZero ||
        mChordOutput.count != 0 || mArpOutput.count != 0 || !GetArpSeq().RestsIdle(context.playing) ||
        !GetGlider().IsStill() || !GetLayerA().RestsStill(frames) || !GetLayerB().RestsStill(frames) ||
        !GetMasterFX().RestsQuietly(frames, context.tempo))
        return;
    mBlockRest = {true, mWrites, mBindingGeneration, frames, context.tempo, context.playing};
}

template <class TModule>
void Vornak::RunNoteModule(TModule& module, const dsp::ProcessContext& context)
{
    // Each note module writes its own outgoing list.
    dsp::RunModule(module, context);
}

void Vornak::WakeRenderWorkers()
{
    const std::size_t active = GetActiveList().Size();
    mParallelBlock = IsMulticore() && active >= 2;
    if (mParallelBlock)
        WakeWorkers(std::min<std::size_t>({active - 1, GetWorkerCount(), kRenderWorkerCount}));
}

// ---------------------------------------------------------------------------
// Notes

void Vornak::FilterPlayableKeys()
{
    if (OwnValue(kOutRangeVoicesModeId) > 0.0f)
        FilterKeysInRange();
}

void Vornak::FilterKeysInRange()
{
    using KeyWindow = VornakKeyWindows::KeyWindow;
    const std::array<KeyWindow, 2>& updated = mKeyWindows.Update();
    if (mArpOutput.count <= 0)
        return;
    const std::array<bool, 2> excluded = {GetMultiSample1().GetBypassState().first,
                                          GetMultiSample2().GetBypassState().first};
    if (excluded[0] && excluded[1])
        return;
    std::array<KeyWindow, 2> windows = updated;
    for (std::uint32_t part = 0; part < 2; ++part)
    {
        const float shift = MultiSampleKeyShift(part);
        if (shift == 0.0f)
            continue;
        for (std::uint8_t* key : {&windows[part].low, &windows[part].high})
            *key = static_cast<std::uint8_t>(std::clamp(static_cast<float>(*key) - shift, 0.0f, 127.0f));
    }
    KeyWindow window;
    if (!excluded[0] && !excluded[1])
        window = {std::min(windows[0].low, windows[1].low), std::max(windows[0].high, windows[1].high),
                  windows[0].valid && windows[1].valid};
    else
        window = excluded[0] ? windows[1] : windows[0];
    if (!window.valid)
        return;
    const std::int32_t count = std::min(mArpOutput.count, EventList::kCapacity);
    for (std::int32_t i = 0; i < count; ++i)
    {
        EventEntry& entry = mArpOutput.entries[i];
        const bool noteOn = (entry.bytes[0] & 0xF0) == 0x90 && entry.bytes[2] != 0;
        if (IsMidiEntry(entry) && noteOn && (entry.bytes[1] < window.low || entry.bytes[1] > window.high))
            entry.kind = EventEntry::kEmpty;
    }
}

float Vornak::MultiSampleKeyShift(std::uint32_t part)
{
    return (part == 0 ? GetMultiSample1() : GetMultiSample2()).GetEngine().GetKeyboardOffset();
}

void Vornak::HandleNoteEvents(std::uint32_t frames)
{
    if (mAllNotesOffPending)
    {
        // Every held note gets its note-off, newest first, as if each key
        // were let go; the counts of keys held twice go with them.
        mAllNotesOffPending = false;
        for (std::uint64_t left = GetHeldNoteCount(); left > 0 && GetHeldNoteCount() > 0; --left)
        {
            const engine::NoteInfo note = GetHeldNote(static_cast<std::size_t>(GetHeldNoteCount() - 1));
            for (std::uint32_t count = GetHeldKeyCount(note.note); count > 1; --count)
                HandleNoteOff(note);
            HandleNoteOff(note);
        }
        ClearHeldNotes();
    }
    const std::int32_t count = std::min(mArpOutput.count, EventList::kCapacity);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const EventEntry& entry = mArpOutput.entries[i];
        const std::uint8_t status = entry.bytes[0];
        if (!IsMidiEntry(entry) || (status & 0xE0) != 0x80)
            continue;
        const engine::NoteInfo note{entry.bytes[1], entry.bytes[2], static_cast<std::uint8_t>(status & 0x0F), 0};
        if ((status & 0xF0) == 0x90 && note.velocity != 0)
        {
            mtsesp::MTSClient* client = GetTuningClient();
            if (client != nullptr && client == mMtsClient &&
                mtsesp::MTS_ShouldFilterNote(client, static_cast<char>(note.note & 0x7F),
                                             static_cast<char>(note.channel)))
                continue;
            const std::int32_t last = static_cast<std::int32_t>(frames) - 1;
            mNoteOnFrame = static_cast<std::uint32_t>(std::clamp(entry.sampleOffset, 0, std::max(last, 0)));
            ProcessNoteOn(note);
            mNoteOnFrame = 0;
        }
        else
        {
            HandleNoteOff(note);
        }
    }
    PostEventPass();
}

void Vornak::HandleNoteOff(const engine::NoteInfo& note)
{
    mVoiceReleased = false;
    ProcessNoteOff(note);
    if (!mVoiceReleased && mHoldNoteOffs == 0)
        GetModulations().KeyReleased(CountHeldKeys());
}

// ---------------------------------------------------------------------------
// Expression, tuning and pitch

void Vornak::ProcessExpression(const dsp::ProcessContext& context)
{
    const EventList* input = context.midiIn;
    if (!IsMpeEnabled() && input != nullptr)
    {
        // Polyphonic key pressure of the host's own input, whatever its kind.
        const std::int32_t count = std::clamp(input->count, 0, EventList::kCapacity);
        for (std::int32_t i = 0; i < count; ++i)
        {
            const EventEntry& entry = input->entries[i];
            if ((entry.bytes[0] & 0xF0) == 0xA0)
                OnPolyPressure(entry.bytes[1], static_cast<std::uint8_t>(entry.bytes[0] & 0x0F), entry.bytes[2]);
        }
    }
    const VoiceList& active = GetActiveList();
    AdvanceBlock(active.begin(), active.Size());
}

void Vornak::SetPressureShared(bool shared)
{
    // The values already written are kept.
    GetModulations().GetMatrix().SetSourceGlobal(kPressureSource, shared, false);
    GetModulations().WakeWalk();
}

void Vornak::CollectVoicesForNote(std::uint8_t note, std::uint8_t channel, engine::VoiceIndexList& voices)
{
    for (std::uint32_t voice = 0; voice < kVoiceCount; ++voice)
    {
        const engine::VoiceInfoT<engine::NoteInfo>& record = GetVoice(voice);
        if (record.state == 1 && record.note.note == note && record.note.channel == channel)
            voices.Append(voice);
    }
}

void Vornak::SetVoicePressure(std::uint32_t voice, float value)
{
    if (voice >= kVoiceCount)
        return;
    ModulationsModule& modulations = GetModulations();
    WritePerformanceSource(modulations.GetMatrix().GetVoiceSourceBuffer(voice, kPressureSource), kPressureSource,
                           modulations.Child<Modulations::kAtCurve>().Evaluate(value, -1.0f), false);
}

void Vornak::SetGlobalPressure(float value)
{
    ModulationsModule& modulations = GetModulations();
    WritePerformanceSource(modulations.GetMatrix().GetSourceBuffer(kPressureSource), kPressureSource,
                           modulations.Child<Modulations::kAtCurve>().Evaluate(value, -1.0f), false);
}

void Vornak::SetVoiceBrightness(std::uint32_t voice, float value)
{
    if (voice >= kVoiceCount)
        return;
    ModulationsModule& modulations = GetModulations();
    WritePerformanceSource(modulations.GetMatrix().GetVoiceSourceBuffer(voice, kMpeSource), kMpeSource,
                           modulations.Child<Modulations::kMpeCurve>().Evaluate(value, -1.0f), false);
}

void Vornak::WritePerformanceSource(float* cell, std::uint32_t source, float value, bool onlyIfChanged)
{
    if (onlyIfChanged && *cell == value)
        return;
    *cell = value;
    GetModulations().GetMatrix().MarkSourceChanged(source);
}

void Vornak::RetuneVoices()
{
    if (mMtsClient == nullptr || !(GetGlider().GetParameterValue(kGliderContinuousTuning) > 0.5f))
        return;
    for (const std::uint8_t voice : GetActiveList())
    {
        const double retuning = mtsesp::MTS_RetuningInSemitones(mMtsClient, static_cast<char>(mVoiceNote[voice]),
                                                                static_cast<char>(mVoiceChannel[voice]));
        const float target = std::clamp(static_cast<float>(mVoiceNote[voice] + retuning), 0.0f, 127.0f);
        mGlide[voice].target = target;
        GetGlider().SetVoiceTarget(voice, target);
    }
}

void Vornak::UpdateVoicePitch(std::uint32_t voice, bool onlyIfChanged)
{
    if (voice >= kVoiceCount)
        return;
    // The glider sounds the voice's glide (or its target with glide off);
    // a voice that never started has no pitch there.
    float note = mGlide[voice].target == -1.0f ? -1.0f : GetGlider().GetVoicePitch(voice);
    if (note == -1.0f)
        note = GetVoice(voice).note.note;
    note = std::clamp(note, 0.0f, 127.0f);
    const auto whole = static_cast<std::uint32_t>(note);
    const float frequency = OwnValue(kMasterTuneId) *
                            std::exp2((GetPitchOffset(voice) + note - static_cast<float>(whole)) / 12.0f) *
                            NoteFrequency(whole);
    if (onlyIfChanged && frequency == mLastVoiceFrequency[voice])
        return;
    mLastVoiceFrequency[voice] = frequency;
    const float playerFrequency = std::clamp(frequency, 0.01f, 40000.0f);
    GetMultiSample1().GetEngine().GetPlayers().Clone(voice).SetParameterValue(kPlayerFrequency, playerFrequency);
    GetMultiSample2().GetEngine().GetPlayers().Clone(voice).SetParameterValue(kPlayerFrequency, playerFrequency);
    // Each synth engine writes it into the engine its voice plays (clamped there).
    GetSynth1().GetEngine().SetVoiceFrequency(voice, frequency);
    GetSynth2().GetEngine().SetVoiceFrequency(voice, frequency);

    // The keyboard source: the pitch as a note 0-120 over 120, through the
    // keyboard curve.
    const float pitch = std::clamp(12.0f * dsp::FastLog2(frequency * 0.003822256f) + 60.0f, 0.0f, 120.0f) / 120.0f;
    ModulationsModule& modulations = GetModulations();
    WritePerformanceSource(modulations.GetMatrix().GetVoiceSourceBuffer(voice, kKeyboardSource), kKeyboardSource,
                           modulations.Child<Modulations::kKbdCurve>().Evaluate(pitch, -1.0f), true);
}

// ---------------------------------------------------------------------------
// Layers, master gain and the limiter

void Vornak::RenderLayers(const dsp::ProcessContext& layerBase)
{
    std::array<std::uint32_t, kVoiceCount> active{};
    std::uint32_t activeCount = 0;
    for (const std::uint8_t voice : GetActiveList())
        if (activeCount < kVoiceCount)
            active[activeCount++] = voice;
    const VoiceIndexList activeList{active.data(), activeCount};
    for (std::uint32_t layer = 0; layer < 2; ++layer)
    {
        mLayerVoiceCount[layer] = LayerAt(layer).SelectVoices(activeList, mLayerVoices[layer].data());
        mLayerContexts[layer].TakeChannels(layerBase, mLayerInputs[layer].data(), kLayerInputCount,
                                           mLayerOutputs[layer], 2);
    }
    if (!mParallelBlock)
    {
        for (std::uint32_t layer = 0; layer < 2; ++layer)
            LayerAt(layer).ProcessBlock(mLayerContexts[layer], LayerVoiceList(layer));
        return;
    }
    const bool feedback = mFeedbackGate;
    RenderBlock(layerBase, [this, feedback](engine::EngineRenderer& renderer) {
        std::array<engine::EngineRenderer::Job*, 2> starts{};
        for (std::uint32_t layer = 0; layer < 2; ++layer)
            starts[layer] = renderer.PostJob([this, layer] { RunLayerStartJob(layer); });
        std::array<std::array<engine::EngineRenderer::Job*, kVoiceCount>, 2> voiceJobs{};
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            for (std::uint32_t i = 0; i < mLayerVoiceCount[layer]; ++i)
            {
                const std::uint32_t voice = mLayerVoices[layer][i];
                voiceJobs[layer][i] = renderer.PostJob([this, layer, voice] { RunLayerVoiceJob(layer, voice); });
                renderer.AddDependency(voiceJobs[layer][i], starts[layer]);
            }
        }
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            engine::EngineRenderer::Job* finish =
                renderer.PostJob([this, layer, feedback] { RunLayerFinishJob(layer, feedback); });
            // The voice jobs wait for the start job; a layer without voices
            // still finishes after it started.
            if (mLayerVoiceCount[layer] == 0)
                renderer.AddDependency(finish, starts[layer]);
            for (std::uint32_t i = 0; i < mLayerVoiceCount[layer]; ++i)
                renderer.AddDependency(finish, voiceJobs[layer][i]);
        }
    });
}

LayerModule& Vornak::LayerAt(std::uint32_t layer)
{
    return layer == 0 ? GetLayerA() : GetLayerB();
}

VoiceIndexList Vornak::LayerVoiceList(std::uint32_t layer) const
{
    return VoiceIndexList{mLayerVoices[layer].data(), mLayerVoiceCount[layer]};
}

void Vornak::RunLayerStartJob(std::uint32_t layer)
{
    LayerAt(layer).RenderModuleJob(mLayerContexts[layer], LayerVoiceList(layer));
}

void Vornak::RunLayerVoiceJob(std::uint32_t layer, std::uint32_t voice)
{
    LayerAt(layer).RenderVoiceJob(mLayerContexts[layer], voice);
}

void Vornak::RunLayerFinishJob(std::uint32_t layer, bool feedback)
{
    LayerAt(layer).FinishParallelBlock(mLayerContexts[layer], LayerVoiceList(layer), feedback);
}

void Vornak::ApplyProductGain(const dsp::ProcessContext& context, bool silentMaster, bool cleared)
{
    const std::uint32_t frames =
        std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mProductGainBuffer.size()));
    // +0 through a settled, finite gain of +0 or more (and the positive
    // output scale) stays +0: the outputs are cleared and known to be so.
    if (silentMaster && SettledGainKeepsZero(mProductGain))
    {
        mOutputsZero = true;
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            float* output = context.Output(channel);
            if (output != nullptr && mMasterOutputs[channel] != nullptr)
            {
                if (!cleared)
                    std::fill(output, output + frames, 0.0f);
            }
            else if (output != nullptr)
                mOutputsZero = false;
        }
        return;
    }
    float* gains = mProductGainBuffer.data();
    FillGainRamp(mProductGain, gains, frames);
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        float* output = context.Output(channel);
        const float* master = mMasterOutputs[channel];
        if (output == nullptr || master == nullptr)
            continue;
        for (std::uint32_t i = 0; i < frames; ++i)
            output[i] = gains[i] * master[i] * kOutputScale;
    }
}

void Vornak::FinishLimiterBlock()
{
    // Off, the limiter's EndMeasure would return at once.
    engine::CpuUsageLimiter& limiter = GetCpuLimiter();
    if (limiter.IsEnabled())
        limiter.EndMeasure(engine::CpuUsageLimiter::kFullProcess);
    const std::optional<std::uint32_t> display = FinishLoadBlock();
    if (!display || static_cast<float>(*display) == OwnValue(kLimitedPolyphonyDisplayId))
        return;
    SetParameterValue(kLimitedPolyphonyDisplayId, static_cast<float>(*display));
    ReportParameter(kLimitedPolyphonyDisplayId, GetParameter(kLimitedPolyphonyDisplayId));
}

void Vornak::ReportArpeggiatorChanges()
{
    // Nothing is reported while a preset or a sequence is being loaded.
    using engine::ArpSeq;
    // Nor is anything while no lane was rewritten (the loop below would
    // find none, and clear nothing).
    ArpSeqModule& arp = GetArpSeq();
    if (mPresetLoading || !arp.AnyLaneChanged())
        return;
    if (arp.GetParameter(ArpSeq::Position(ArpSeq::kSequenceLoading)) != 0.0f)
        return;
    const auto report = [this](std::uint32_t firstOwn, std::uint32_t lastOwn) {
        for (std::uint32_t own = firstOwn; own <= lastOwn; ++own)
        {
            const std::uint32_t id = ModuleParameterId(kArpSeqModule, ArpSeq::Position(own));
            ReportParameter(id, GetParameter(id));
        }
    };
    // The random amounts of the velocity and gate lanes, and those lanes'
    // steps with their deviations.
    constexpr std::uint32_t kVelocityRandomAmount = std::uint32_t{ArpSeq::kRandomAmount1} + ArpSeq::kVelocityLane - 1;
    constexpr std::uint32_t kGateRandomAmount = std::uint32_t{ArpSeq::kRandomAmount1} + ArpSeq::kGateLane - 1;
    constexpr std::uint32_t kLaneParameterCount = ArpSeq::kStepCount + ArpSeq::kDeviationOffset;
    for (std::uint32_t lane = 1; lane <= ArpSeq::kLaneCount; ++lane)
    {
        if (!arp.IsLaneChanged(lane))
            continue;
        arp.ClearLaneChanged(lane);
        report(kVelocityRandomAmount, kVelocityRandomAmount);
        report(kGateRandomAmount, kGateRandomAmount);
        if (lane == ArpSeq::kVelocityLane)
        {
            const std::uint32_t first = ArpSeq::LaneStepIndex(ArpSeq::kVelocityLane, 1);
            report(first, first + kLaneParameterCount - 1);
        }
        if (lane == ArpSeq::kGateLane)
        {
            const std::uint32_t first = ArpSeq::LaneStepIndex(ArpSeq::kGateLane, 1);
            report(first, first + kLaneParameterCount - 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Voice hooks

VCF& Vornak::LayerVoiceFilter(std::uint32_t layer, std::uint32_t voice)
{
    return LayerAt(layer).GetVoiceFilters().Clone(voice);
}

engine::VoiceKiller& Vornak::LayerVoiceKiller(std::uint32_t layer, std::uint32_t voice)
{
    return LayerAt(layer).GetVoiceKillers().Clone(voice);
}

void Vornak::StartVoice(std::uint32_t voice, const engine::NoteInfo* note, bool legato)
{
    engine::CpuUsageLimiter& limiter = GetCpuLimiter();
    if (limiter.IsEnabled())
        limiter.BeginVoiceStart();
    if (voice >= kVoiceCount || note == nullptr)
    {
        limiter.EndMeasure(engine::CpuUsageLimiter::kStartVoice);
        return;
    }
    mHeldKeys = CountHeldKeys();
    ModulationsModule& modulations = GetModulations();
    modulations.NoteOn(voice, mHeldKeys, legato);

    // Velocity through its curve: source 3, and 1 minus it as source 27.
    dsp::PolyModulations& matrix = modulations.GetMatrix();
    const float shapedVelocity =
        modulations.Child<Modulations::kVeloCurve>().Evaluate(static_cast<float>(note->velocity) / 127.0f, -1.0f);
    float* velocitySource = matrix.GetVoiceSourceBuffer(voice, kVelocitySource);
    if (*velocitySource != shapedVelocity)
    {
        *velocitySource = shapedVelocity;
        *matrix.GetVoiceSourceBuffer(voice, kInvertedVelocitySource) = 1.0f - shapedVelocity;
        matrix.MarkSourceChanged(kVelocitySource);
        matrix.MarkSourceChanged(kInvertedVelocitySource);
    }

    // Glide memory: a note played with no other key held starts a new
    // phrase; otherwise the voice glides from the last note.
    const auto glideMode = static_cast<std::int32_t>(OwnValue(kGliderModeId));
    if (glideMode == 0 && mHeldKeys <= 1)
    {
        GetGlider().ResetImpl(false);
        GetGlider().ClearChanged(true);
    }
    else if (mLastNoteValid)
    {
        mGlideStart[voice] = mLastNote;
    }
    mLastNote = note->note;
    mLastNoteValid = true;
    mHeldKeys = CountHeldKeys();

    mVoiceNote[voice] = note->note;
    mVoiceChannel[voice] = note->channel;
    const double retuning = mMtsClient != nullptr
                                ? mtsesp::MTS_RetuningInSemitones(mMtsClient, static_cast<char>(note->note),
                                                                  static_cast<char>(note->channel))
                                : 0.0;
    const float target = std::clamp(static_cast<float>(note->note + retuning), 0.0f, 127.0f);
    if (mGlideStart[voice] == -1.0f)
        mGlideStart.fill(target);
    mGlide[voice] = {target, target};
    GetGlider().StartVoice(voice, target, static_cast<std::int8_t>(note->note),
                           static_cast<std::int8_t>(note->channel));

    NoteExpression expression;
    expression.pitchBend = OwnValue(kPitchBendId);
    expression.pitchBendRange = OwnValue(kPitchBendRangeId);
    const std::uint32_t channel = note->channel & 0x0F;
    expression.channelPitchBend = OwnValue(kMpePitchBendFirstId + channel);
    expression.channelPitchRange = OwnValue(kMpePitchRangeId);
    expression.channelAftertouch = OwnValue(kMpeAftertouchFirstId + channel);
    expression.globalBrightness = OwnValue(kMpeGlobalBrightnessId);
    expression.channelBrightness = OwnValue(kMpeBrightnessFirstId + channel);
    OnVoiceStart(voice, note->channel, legato, expression);

    // Each layer's velocity, humanised from the effective velocity.
    const auto effectiveVelocity = static_cast<std::int32_t>(
        OwnValue(kVeloAmpCurveOnId) > 0.0f ? static_cast<float>(static_cast<std::int32_t>(127.0f * *velocitySource))
                                           : static_cast<float>(note->velocity));
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        mLayerVelocity[layer][voice] =
            static_cast<std::uint8_t>(modulations.HumaniseVelocity(effectiveVelocity, layer));

    // Each layer's parts start the voice with that layer's velocity; then,
    // for a new note, the layer's filter and killer of the voice restart.
    for (std::uint32_t layer = 0; layer < 2; ++layer)
    {
        ForEachLayerPart(
            layer, [&](ILayerPart& part) { part.StartVoice(voice, note->note, mLayerVelocity[layer][voice], legato); });
        if (legato)
            continue;
        // A voice that starts from silence is heard from its note's own frame; one that
        // sounds on (a retrigger) keeps its timing, so its sound goes on without a step.
        if (!mVoiceSounding[voice])
            LayerAt(layer).StartVoiceAt(voice, mNoteOnFrame);
        LayerVoiceFilter(layer, voice).Reset(false);
        engine::VoiceKiller& killer = LayerVoiceKiller(layer, voice);
        killer.ResetImpl(false);
        killer.resetPending = true;
        killer.ClearChanged(true);
    }
    mVoiceSounding[voice] = true;
    UpdateVoicePitch(voice, false);
    limiter.EndMeasure(engine::CpuUsageLimiter::kStartVoice);
}

bool Vornak::IsVoiceFinished(std::uint32_t voice)
{
    if (voice >= kVoiceCount)
        return true;
    // Finished when both layers are done with it; the layer that held it
    // last is asked first, as the one that most likely holds it still (a
    // layer's answer reads its parts and changes nothing, so the order
    // leaves the answer as it is and saves the other layer's questions).
    std::uint8_t& heldBy = mVoiceHeldBy[voice];
    if (!LayerAt(heldBy).IsVoiceFinished(voice))
        return false;
    if (LayerAt(heldBy ^ 1u).IsVoiceFinished(voice))
        return true;
    heldBy ^= 1u;
    return false;
}

void Vornak::ReleaseVoice(std::uint32_t voice)
{
    mVoiceReleased = true;
    mHeldKeys = CountHeldKeys();
    if (voice >= kVoiceCount)
        return;
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        ForEachLayerPart(layer, [voice](ILayerPart& part) { part.ReleaseVoice(voice); });
    GetModulations().NoteOff(voice, mHeldKeys);
}

void Vornak::KillVoice(std::uint32_t voice)
{
    if (voice >= kVoiceCount)
        return;
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        LayerVoiceKiller(layer, voice).SetParameterValue(kVoiceKillerState, 1.0f);
}

void Vornak::OnVoiceFreed(std::uint32_t voice)
{
    engine::IAftertouchAndMPEManager<16>::OnVoiceFreed(voice);
    if (voice >= kVoiceCount)
        return;
    mVoiceSounding[voice] = false;
    GetModulations().VoiceEnded(voice);
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        ForEachLayerPart(layer, [voice](ILayerPart& part) { part.EndVoice(voice); });
}

std::uint32_t Vornak::CountFadingVoices() const
{
    auto& self = const_cast<Vornak&>(*this);
    std::uint32_t fading = 0;
    for (const std::uint8_t voice : GetActiveList())
    {
        if (self.LayerVoiceKiller(0, voice).GetParameterValue(kVoiceKillerState) == 1.0f)
            ++fading;
    }
    return fading;
}

std::uint8_t Vornak::CountVoicesForNote(std::uint8_t note) const
{
    std::uint8_t count = 0;
    for (std::uint32_t voice = 0; voice < kVoiceCount; ++voice)
    {
        const engine::VoiceInfoT<engine::NoteInfo>& record = GetVoice(voice);
        if (record.state == 1 && record.note.note == note)
            ++count;
    }
    auto& self = const_cast<Vornak&>(*this);
    if (count != 0 || static_cast<std::int32_t>(self.OwnValue(kPolyphonyId)) >= 2)
        return count;
    for (std::uint64_t i = 0; i < GetHeldNoteCount(); ++i)
    {
        if (GetHeldNote(i).note == note)
            return 1;
    }
    return 0;
}

std::uint8_t Vornak::ArpNoteHelper::CountVoicesForNote(std::uint8_t note) const
{
    return mOwner.CountVoicesForNote(note);
}
} // namespace Processor
} // namespace Quilvane
