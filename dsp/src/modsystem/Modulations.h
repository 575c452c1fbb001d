#pragma once
// The modulation system as one module of the processor: every modulation
// source (LFOs, random generators, function envelopes, amplitude and filter
// envelopes), the five controller curves, the polyphonic matrix and the
// scheduler that orders the sources, 16783 parameters in all, with the instrument-level
// settings that switch sources between shared and per-voice operation and
// the voice events that gate and retrigger them.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/WithAmp.h"
#include "modsources/Turing.h"
#include "modsystem/DspScheduler.h"
#include "modsystem/FunctionTool.h"
#include "modsystem/PolyModulations.h"
#include "modsystem/SourceCloners.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::Processor
{
/** The random-sequence source with its output amplitude. */
using TuringSource = WithAmp<dsp::Turing>;
/** The scheduler that orders the source modules from the matrix's routes. */
using SchedulerSlot = dsp::ModulationsScheduler30x172;
} // namespace Quilvane::Processor

/** The children of the modulation system, in parameter order. */
#define QUILVANE_MODULATIONS_CHILDREN                                                                                  \
    ::Quilvane::Processor::LfoCloner, ::Quilvane::Processor::LfoCloner, ::Quilvane::Processor::LfoCloner,              \
        ::Quilvane::Processor::LfoCloner, ::Quilvane::Processor::TuringSource, ::Quilvane::Processor::TuringSource,    \
        ::Quilvane::Processor::SampleAndHoldCloner, ::Quilvane::Processor::SampleAndHoldCloner,                        \
        ::Quilvane::Processor::FunctionEnvelopeCloner, ::Quilvane::Processor::FunctionEnvelopeCloner,                  \
        ::Quilvane::Processor::AmpEnvelopeCloner, ::Quilvane::Processor::AmpEnvelopeCloner,                            \
        ::Quilvane::Processor::AmpEnvelopeCloner, ::Quilvane::Processor::AmpEnvelopeCloner,                            \
        ::Quilvane::Processor::FilterEnvelopeCloner, ::Quilvane::Processor::FilterEnvelopeCloner,                      \
        ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::FunctionTool,                   \
        ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::PolyModulations,                \
        ::Quilvane::Processor::SchedulerSlot

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::Turing>;
extern template class ::Quilvane::dsp::ModuleContainer<QUILVANE_MODULATIONS_CHILDREN>;

namespace Quilvane::Processor
{
/** Sources 0-29 of the matrix, destinations 0-171; see the constructor for
    the routes it makes. Everything runs on the audio thread, one call at a
    time, never while the sources are evaluated. */
class Modulations : public dsp::ModuleContainer<QUILVANE_MODULATIONS_CHILDREN>
{
public:
    using Container = dsp::ModuleContainer<QUILVANE_MODULATIONS_CHILDREN>;

    static constexpr std::uint32_t kOwnParameterCount = 61;
    /** Where the own parameters start. */
    static constexpr std::uint32_t kFirstOwnPosition = 16722;
    static constexpr std::uint32_t kVoices = 16;

    /** Child indices. */
    enum ChildIndex : std::uint32_t
    {
        kVibrato = 0,
        kTremolo,
        kLfo1,
        kLfo2,
        kRandom1Turing,
        kRandom2Turing,
        kRandom1SampleAndHold,
        kRandom2SampleAndHold,
        kFunction1,
        kFunction2,
        kSynth1Envelope,
        kSynth2Envelope,
        kMultiSample1Envelope,
        kMultiSample2Envelope,
        kLayerAFilterEnvelope,
        kLayerBFilterEnvelope,
        kVeloCurve,
        kAtCurve,
        kMwCurve,
        kKbdCurve,
        kMpeCurve,
        kMatrix,
        kScheduler
    };

    /** Own parameters (position = kFirstOwnPosition + index). */
    enum Own : std::uint32_t
    {
        kModwheel = 0,
        kMorph,
        kColour,
        kTime,
        kMovement,
        kFxA,
        kFxB,
        kDelay,
        kReverb,
        kVibratoPoly,
        kTremoloPoly,
        kVibratoRetrig,
        kTremoloRetrig,
        kLfo1Shape,
        kLfo2Shape,
        kLfo1Poly,
        kLfo2Poly,
        kLfo1TrigMode,
        kLfo2TrigMode,
        kLfo1FadeInternal,
        kLfo2FadeInternal,
        kRandom1ModuleType,
        kRandom2ModuleType,
        kRandom1TrigMode,
        kRandom2TrigMode,
        kRandom1RateUnSynced,
        kRandom2RateUnSynced,
        kRandom1RateSynced,
        kRandom2RateSynced,
        kRandom1AllRateSynced,
        kRandom2AllRateSynced,
        kRandom1Amp,
        kRandom2Amp,
        kRandom1RateType,
        kRandom2RateType,
        kRandom1Poly,
        kRandom2Poly,
        kFunction1Poly,
        kFunction2Poly,
        kFunction1TrigMode,
        kFunction2TrigMode,
        kMultiSample1Velocity,
        kLayerBFilterVelocity = 46,
        kLayerAVcfPoly,
        kLayerBVcfPoly,
        kLayerAHumanise,
        kLayerBHumanise,
        kHumaniseFilterCutoff,
        kHumaniseFilterResonance,
        kHumaniseDelay,
        kHumaniseAttack,
        kHumaniseDecay,
        kHumaniseRelease,
        kHumaniseFine,
        kHumaniseVelocity,
        kHumanisePanning,
        kHumaniseAttackMinDelay
    };

    /** One source module's input and output pointer lists, as its run
        hands them to it (one block per clone, then the shared block). */
    struct Binding
    {
        std::vector<float*> inputs;
        std::vector<float*> outputs;
    };

    Modulations();

    /** Builds the binding rows and the envelope buffers for the block size. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** No held voice; voice 0 current; every envelope gate closed. */
    void ResetImpl(bool hard) override;
    /** Rebuilds the changed curves, then applies the changed own parameters
        to the sources and the layout. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Nothing: the sources and the matrix run in RunSources. True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** One block of every modulation source, on the audio thread before the
        layers render: the container's and the matrix's passes, the
        scheduler's pass and order hand-over, then each source module once
        in the scheduler's order for the given voices (the last started
        voice when none), each followed by its destinations; the macros,
        then vibrato and tremolo. `context` carries no channels. True. */
    bool RunSources(const dsp::ProcessContext& context, const std::uint8_t* voices, std::uint32_t voiceCount);

    /** Whether a display reads the sources' published values and first
        output values in the blocks from now on (then every clock runs its
        block; else a resting clock nobody reads may move on by its resting
        block alone). Read from the start of a block's RunSources. */
    void SetDisplaysRead(bool read) { mDisplaysRead = read; }
    /** Ends a walk at rest (see GetRestingWalkCount): whoever writes to a
        source, the matrix or a curve other than through the container's
        own setters calls this before the next block. */
    void WakeWalk() { mWalkRests = false; }
    /** Blocks whose walk repeated the last one's at rest: a block without
        a sounding voice or a display reading the sources, after one in
        which every source node either rested (its clocks moved on by their
        resting blocks alone, its envelopes and macros only repeated
        themselves) or ran a block whose destinations no source node reads
        (a routed clock's: only the voices and buses read them), with
        nothing since that reaches the walk (no parameter written or
        re-formed, reset or prepare, note event, performance or other source
        marked changed, route pending, order from the scheduler, change of
        frame count or tempo, start or stop of the transport or a jump
        back): only the resting clocks' arithmetic and the running nodes'
        blocks with their destinations run, in the walk's order. */
    std::uint64_t GetRestingWalkCount() const { return mRestingWalks; }
    /** The nodes the recorded resting walk runs in full in each of its
        repeats (the steps that are not a clock's resting block). Meant while
        the walk repeats (GetRestingWalkCount moving): every full walk starts
        the record again. */
    std::uint32_t GetRestingWalkRunningNodes() const
    {
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < mRestingClockCount; ++i)
            count += mRestingClocks[i].clock == nullptr ? 1 : 0;
        return count;
    }
    /** RunSources for a block with no voice where it would repeat the last walk at rest:
        the repeat, answering true; otherwise nothing changes and the answer is false. */
    bool RepeatWalkIfResting(const dsp::ProcessContext& context)
    {
        if (!WalkStillRests(context, 0))
            return false;
        mWalkRepeated = true;
        RepeatRestingWalk(context.WithChannels(nullptr, 0, nullptr, 0));
        return true;
    }
    /** `count` blocks in a row of RepeatWalkIfResting for a walk whose every step is a
        resting clock (no running node): where the first would repeat the walk, each clock
        takes the blocks its batches take at once and runs in full only those where a batch
        ends, and the answer is true. Otherwise nothing changes and the answer is false.
        The blocks must bring what the first brings (the same context, nothing written,
        no event), with nothing run between them but what reads and writes none of the
        walk's state. */
    bool RepeatClockWalks(const dsp::ProcessContext& context, std::uint32_t count);
    /** Whether this block's RunSources repeated the last walk at rest (see
        GetRestingWalkCount) with no running node driving any of `watched`:
        then those destinations hold what the block before left in them. */
    bool RepeatedWalkLeft(const dsp::ModDestinationSet& watched) const
    {
        return mWalkRepeated && !(mRepeatDriven & watched).Any();
    }

    /** A voice starts; `heldCount` includes it; a legato note continues a
        held phrase. */
    void NoteOn(std::uint32_t voice, std::uint32_t heldCount, bool legato);
    /** A voice is released; `heldCount` is the count after the release. */
    void NoteOff(std::uint32_t voice, std::uint32_t heldCount);
    /** A key was let go that no voice plays any more (its voice was taken
        away while the key was held): the shared sources hear it as NoteOff
        tells them, and close once no key is held; no voice's own sources
        change. `heldCount` is the count after the release. */
    void KeyReleased(std::uint32_t heldCount);
    /** A voice has finished sounding. */
    void VoiceEnded(std::uint32_t voice);
    /** The velocity spread by the layer's humanise depth, 0-127. */
    std::int32_t HumaniseVelocity(std::int32_t velocity, std::uint32_t layer);
    /** Rebuilds the point tables of the curves whose parameters changed. */
    void UpdateCurves();
    /** Sets the 24 humanise route amounts of source 28 (layer A) or 29
        (layer B) from the humanise parameters. */
    void ApplyHumaniseRoutes(std::uint32_t source);
    /** Gives a parameter of the container (and every parameter connected
        to it) the exponential rate mapping, 0.01 to 200; ids past the own
        parameters change nothing. */
    void SetExponentialRateMapping(std::uint32_t id);

    /** A block of floats handed out one stride at a time. */
    struct VoiceBufferPool
    {
        float* data = nullptr;
        std::uint32_t counter = 0;
        std::uint32_t stride = 0;
    };
    /** Points table entries 0-15 at 16 consecutive buffers of the pool. */
    static void AssignVoiceBuffers(float** table, VoiceBufferPool& pool);

    /** The normalised position a random slot's destination (kind 0-3: rate,
        amplitude, then two that depend on the module type) stands for. */
    float GetRandomDestinationPosition(std::uint32_t slot, std::uint32_t kind, SampleAndHoldCloner& hold,
                                       TuringSource& turing);
    /** The same for a function source (9 or 10; kind 0 rate, 1 "Scale"). */
    float GetFunctionDestinationPosition(std::uint32_t source, std::uint32_t kind);
    /** The same for an envelope source (11-16; kinds 0-5: delay, attack,
        decay, sustain, release, out state). */
    float GetEnvelopeDestinationPosition(std::uint32_t source, std::uint32_t kind);
    /** What destination d (75-122) stands for, by the three operations
        above; 0 for other destinations. */
    float GetModuleDestinationPosition(std::uint32_t destination);

    dsp::PolyModulations& GetMatrix() { return Child<kMatrix>(); }
    SchedulerSlot& GetScheduler() { return Child<kScheduler>(); }
    /** The last started voice (see NoteOn and VoiceEnded). */
    std::uint32_t GetLastStartedVoice() const { return mNewestVoice; }
    /** The amplitude-envelope cloner of a part (0 "MultiSample1",
        1 "MultiSample2", 2 "Synth1", 3 "Synth2"). */
    AmpEnvelopeCloner& GetPartAmpEnvelope(std::uint32_t part);
    /** Envelope set k (0-3 the amplitude envelopes in child order, 4-5 the
        filter envelopes), voice v's block. Null before PrepareImpl. */
    float* GetEnvelopeOutput(std::uint32_t set, std::uint32_t voice) const;
    const Binding& GetBinding(std::uint32_t row) const { return mBindings[row]; }
    const std::vector<std::uint32_t>& GetHeldVoices() const { return mHeldVoices; }
    float OwnValue(std::uint32_t own) { return GetOwnParam(own).GetValue(); }

protected:
    /** The part of a block before the source modules run: the container's,
        the matrix's and the scheduler's passes, the voices to run, the
        performance sources' destinations, and an order handed over (the
        walk then rebuilt). Answers the block's context without channels. */
    dsp::ProcessContext StartSources(const dsp::ProcessContext& context, const std::uint8_t* voices,
                                     std::uint32_t voiceCount);
    /** Runs the source modules of the listed nodes (5-24), in list order,
        each followed by the destinations it drives. */
    void RunModuleNodes(const std::uint8_t* nodes, std::uint32_t count, const dsp::ProcessContext& block);
    /** The part of a block after the source modules: vibrato and tremolo,
        then the destinations of the late sources. */
    void FinishSources(const dsp::ProcessContext& block);

private:
    static constexpr std::uint32_t Pos(std::uint32_t own) { return kFirstOwnPosition + own; }
    bool OwnChanged(std::uint32_t own) const { return IsOwnChanged(own); }
    void BuildOwnParameters();
    void ConfigureChildren();
    void MakeVoiceCurrent(std::uint32_t voice);
    void ClearVoice(std::uint32_t voice);
    /** The gates a release closes, with `heldCount` keys still held: those
        of voice `voice`'s own sources (none when it is negative) and, once
        no key is held, those of the shared sources. */
    void CloseGates(std::int32_t voice, std::uint32_t heldCount);
    bool IsShared(std::uint32_t source) const { return Child<kMatrix>().IsSourceGlobal(source); }
    void SetShared(std::uint32_t source, bool shared, const dsp::ModDestinationSet& destinations);
    std::uint32_t NextHumanise();
    void SetVelocityRoute(std::uint32_t own, std::uint32_t destination);
    void BuildBindings(std::uint32_t blockFrames);
    /** Module k's block context: the block's with binding row k. */
    dsp::ProcessContext RowContext(const dsp::ProcessContext& block, std::uint32_t row);
    /** Takes the module nodes (5-24) of the scheduler's active order into
        the walk, in that order. */
    void BuildWalk();
    /** Runs one module node (5-24) for the block's voices, then the
        destinations it drives when its source changed. */
    void RunScheduledNode(std::uint32_t node, const dsp::ProcessContext& block);
    /** Runs the module of one scheduled source node (5-16) for the voices. */
    void RunNode(std::uint32_t node, const dsp::ProcessContext& block, const std::uint32_t* voices,
                 std::uint32_t voiceCount);
    /** The cloner's RunCloneAlone on binding row `row` of the block. */
    template <class Cloner, class Run>
    bool RunRowCloneAlone(Cloner& cloner, std::uint32_t row, const dsp::ProcessContext& block, std::uint32_t voice,
                          Run&& run);
    /** Stands for the cloner's block on the channel lists given, for the
        voices, by its clones alone when the cloner has nothing pending: a
        shared cloner's one clone once (when a voice is listed), a per-voice
        cloner's listed clones in list order. `shared` is the cloner's
        `RunsShared()`. False, with nothing run, otherwise. */
    template <class Cloner>
    bool RunListedClonesAlone(Cloner& cloner, bool shared, const dsp::ProcessContext& block, float** inputs,
                              std::uint32_t inputCount, float** outputs, std::uint32_t outputCount,
                              const std::uint32_t* voices, std::uint32_t voiceCount);
    /** Runs a cloner's block on binding row `row` for the voices: its
        clones alone (RunListedClonesAlone) when the cloner has nothing
        pending, else the cloner's block. */
    template <class Cloner>
    void RunClones(Cloner& cloner, std::uint32_t row, const dsp::ProcessContext& block, const std::uint32_t* voices,
                   std::uint32_t voiceCount);
    /** Runs envelope set `set` (0-5) for the voices, telling the clones that
        run when the matrix marks none of the set's destinations. */
    template <class Cloner>
    void RunEnvelopeSet(Cloner& cloner, std::uint32_t set, const dsp::ProcessContext& block,
                        const std::uint32_t* voices, std::uint32_t voiceCount);
    /** A macro source (17-24) from its own parameter and its destination. */
    void RunMacro(std::uint32_t source);
    /** Recomputes the destinations of the sources in `mask`; answers them. */
    dsp::ModDestinationSet ComputeSourceDestinations(std::uint64_t mask);
    /** In a block without a sounding voice, tells the clock-driven module
        of a source that drives no destination that nothing reads its
        outputs past their first value (the value the display shows), and
        runs it; a mark its run did not take is dropped. */
    template <class Run>
    void RunMarkedAtRest(dsp::IGenerator& generator, std::uint32_t source, Run&& run);
    template <class Cloner>
    void RunMarkedAtRest(Cloner& cloner, std::uint32_t source, const dsp::ProcessContext& context,
                         const std::uint32_t* voices, std::uint32_t count);
    /** A clock of the node being run took its resting block on `group`. */
    void NoteRestingClock(dsp::IGenerator& clock, const dsp::ProcessContext& group);
    /** The node being run took a resting form. Repeating the walk, a node
        the walk ran in full has come to rest: the next block records the
        walk anew, without it. */
    void NoteNodeRested();
    /** After a node ran (5-16, 25, 26): a step of the walk unless it rested. */
    void NoteNodeRun(std::uint32_t node);
    /** Runs vibrato and tremolo (sources 25 and 26). */
    void RunVibratoAndTremolo(const dsp::ProcessContext& block, bool vibrato, bool tremolo, bool repeating);
    /** Whether this block may repeat the last one's resting walk. */
    bool WalkStillRests(const dsp::ProcessContext& context, std::uint32_t voiceCount);
    /** The resting walk's clocks, each on its own channels. */
    void RepeatRestingWalk(const dsp::ProcessContext& block);
    /** Stores what the last resting walk's clocks left (IGenerator::SettleRest). */
    void SettleRestingClocks();
    /** After a block's walk: whether it rested whole, and what the next
        block must find unchanged to repeat it. */
    void KeepRestingWalk(const dsp::ProcessContext& block);

    std::vector<std::uint32_t> mHeldVoices;
    std::uint32_t mNewestVoice = 0;
    std::uint32_t mHumaniseState = 123456;
    std::int32_t mLastHeldCount = 0;
    std::array<Binding, 16> mBindings;
    dsp::AlignedFloatVector mEnvelopeStorage;
    std::uint32_t mEnvelopeStride = 0;
    /** Six sets of 16 per-voice envelope buffers, handed out from the pool. */
    std::array<std::array<float*, kVoices>, 6> mEnvelopeOutputs{};
    /** The voices of the block being run. */
    std::array<std::uint32_t, kVoices> mRunVoices{};
    std::uint32_t mRunCount = 0;
    /** No voice sounds in the block being run. */
    bool mResting = false;
    /** See SetDisplaysRead; read until told otherwise. */
    bool mDisplaysRead = true;
    /** The module nodes of the scheduler's active order, in order (an
        order holds each node once). */
    std::array<std::uint8_t, SchedulerSlot::kNodeCount> mWalk{};
    std::uint32_t mWalkLength = 0;

    /** A step of a resting walk: a clock and the channels its resting
        block ran on, or a node (5-16, 25, 26) that ran its block. */
    struct RestingClock
    {
        dsp::IGenerator* clock = nullptr;
        std::uint32_t node = 0;
        float** inputs = nullptr;
        float** outputs = nullptr;
        std::uint32_t inputCount = 0;
        std::uint32_t outputCount = 0;
    };
    /** A resting walk's clock whose batch does not take the block: the
        block repeated on the clock's own channels. */
    void RepeatClockInFull(const RestingClock& entry, const dsp::ProcessContext& block);
    /** The steps of the last resting walk, in its order. */
    std::array<RestingClock, 24> mRestingClocks{};
    std::uint32_t mRestingClockCount = 0;
    /** The node being run took a resting form (set by the form). */
    bool mNodeRested = false;
    /** The walk's steps are being recorded (a block run in full). */
    bool mRecordingWalk = false;
    /** Destinations no node of a resting walk's running steps may drive:
        the macros', vibrato's and tremolo's, and the source modules'. */
    dsp::ModDestinationSet mNodeDestinations;
    /** The block being run did something beyond resting forms. */
    bool mWalkAwake = true;
    /** The last block's walk rested whole; cleared by WakeWalk and by
        every event the walk hears of directly. */
    bool mWalkRests = false;
    /** What the last resting walk found, for the next block's check. */
    std::uint32_t mRestWrites = 0;
    std::uint64_t mRestChangedSources = 0;
    std::uint32_t mRestFrames = 0;
    float mRestTempo = 0.0f;
    float mRestPosition = 0.0f;
    bool mRestPlaying = false;
    /** The destinations the last repeat of the resting walk computed (its
        running nodes'). */
    dsp::ModDestinationSet mRepeatDriven;
    /** The last RunSources repeated the resting walk. */
    bool mWalkRepeated = false;
    std::uint64_t mRestingWalks = 0;
    /** A per-voice envelope set's last block in which every listed clone
        repeated its block alone (RunEnvelopeSet): its frame count and voice
        list. Valid while the cloner stays untouched since that block. */
    struct HeldEnvelopeSet
    {
        bool valid = false;
        std::uint32_t frames = 0;
        std::uint32_t count = 0;
        std::array<std::uint32_t, kVoices> voices{};
    };
    std::array<HeldEnvelopeSet, 6> mHeldSets{};
};
} // namespace Quilvane::Processor
