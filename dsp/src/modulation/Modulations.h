#pragma once
// The modulation system as one module of the processor: every modulation
// source (LFOs, random generators, function envelopes, amplitude and filter
// envelopes), the five controller curves, the polyphonic matrix and the
// scheduler slot, 16783 parameters in all, with the instrument-level
// settings that switch sources between shared and per-voice operation and
// the voice events that gate and retrigger them.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/WithAmp.h"
#include "modulation/FunctionTool.h"
#include "modulation/PolyModulations.h"
#include "modulation/SourceCloners.h"
#include "modulators/Turing.h"
#include "standins/StandInModule.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::Processor
{
/** The random-sequence source with its output amplitude. */
using TuringSource = WithAmp<dsp::Turing>;
/** The sample-and-hold sources and the 64-point function envelopes keep
    their parameter layout in generic per-voice stand-ins until their own
    modules exist; the scheduler slot has no parameters. */
using SampleAndHoldCloner = StandInSourceCloner;
using FunctionEnvelopeCloner = StandInSourceCloner;
using SchedulerSlot = StandInModule;
} // namespace Quilvane::Processor

/** The children of the modulation system, in parameter order. */
#define QUILVANE_MODULATIONS_CHILDREN                                                                         \
    ::Quilvane::Processor::LfoCloner, ::Quilvane::Processor::LfoCloner, ::Quilvane::Processor::LfoCloner,     \
        ::Quilvane::Processor::LfoCloner, ::Quilvane::Processor::TuringSource,                                \
        ::Quilvane::Processor::TuringSource, ::Quilvane::Processor::SampleAndHoldCloner,                      \
        ::Quilvane::Processor::SampleAndHoldCloner, ::Quilvane::Processor::FunctionEnvelopeCloner,            \
        ::Quilvane::Processor::FunctionEnvelopeCloner, ::Quilvane::Processor::AmpEnvelopeCloner,              \
        ::Quilvane::Processor::AmpEnvelopeCloner, ::Quilvane::Processor::AmpEnvelopeCloner,                   \
        ::Quilvane::Processor::AmpEnvelopeCloner, ::Quilvane::Processor::FilterEnvelopeCloner,                \
        ::Quilvane::Processor::FilterEnvelopeCloner, ::Quilvane::dsp::FunctionTool,                           \
        ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::FunctionTool,          \
        ::Quilvane::dsp::FunctionTool, ::Quilvane::dsp::PolyModulations, ::Quilvane::Processor::SchedulerSlot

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
        kVibratoPoly = 9,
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
        kRandom1Poly = 35,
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
        kHumaniseFine = 57,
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
    /** Runs the matrix over the block's changed routes and sources (the
        source modules themselves run in the block run). True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** A voice starts; `heldCount` includes it; a legato note continues a
        held phrase. */
    void NoteOn(std::uint32_t voice, std::uint32_t heldCount, bool legato);
    /** A voice is released; `heldCount` is the count after the release. */
    void NoteOff(std::uint32_t voice, std::uint32_t heldCount);
    /** A voice has finished sounding. */
    void VoiceEnded(std::uint32_t voice);
    /** The velocity spread by the layer's humanise depth, 0-127. */
    std::int32_t HumaniseVelocity(std::int32_t velocity, std::uint32_t layer);
    /** Rebuilds the point tables of the curves whose parameters changed. */
    void UpdateCurves();
    /** The humanise routes of source 28 (layer A) or 29 (layer B). */
    void RebuildHumaniseRoutes(std::uint32_t source);

    dsp::PolyModulations& GetMatrix() { return Child<kMatrix>(); }
    /** The amplitude-envelope cloner of a part (0 "MultiSample1",
        1 "MultiSample2", 2 "Synth1", 3 "Synth2"). */
    AmpEnvelopeCloner& GetPartAmpEnvelope(std::uint32_t part);
    /** Envelope set k (0-3 the amplitude envelopes in child order, 4-5 the
        filter envelopes), voice v's block. Null before PrepareImpl. */
    float* GetEnvelopeOutput(std::uint32_t set, std::uint32_t voice) const;
    const Binding& GetBinding(std::uint32_t row) const { return mBindings[row]; }
    const std::vector<std::uint32_t>& GetHeldVoices() const { return mHeldVoices; }
    float OwnValue(std::uint32_t own) { return GetOwnParam(own).GetValue(); }

private:
    static constexpr std::uint32_t Pos(std::uint32_t own) { return kFirstOwnPosition + own; }
    bool OwnChanged(std::uint32_t own) const { return IsOwnChanged(own); }
    void BuildOwnParameters();
    void ConfigureChildren();
    void MakeVoiceCurrent(std::uint32_t voice);
    void ClearVoice(std::uint32_t voice);
    bool IsShared(std::uint32_t source) const { return Child<kMatrix>().IsSourceGlobal(source); }
    void SetShared(std::uint32_t source, bool shared, const dsp::ModDestinationSet& destinations);
    std::uint32_t NextHumanise();
    void SetVelocityRoute(std::uint32_t own, std::uint32_t destination);
    void BuildBindings(std::uint32_t blockFrames);

    std::vector<std::uint32_t> mHeldVoices;
    std::uint32_t mNewestVoice = 0;
    std::uint32_t mHumaniseState = 123456;
    std::int32_t mLastHeldCount = 0;
    std::array<Binding, 16> mBindings;
    dsp::AlignedFloatVector mEnvelopeStorage;
    std::uint32_t mEnvelopeStride = 0;
};
} // namespace Quilvane::Processor
