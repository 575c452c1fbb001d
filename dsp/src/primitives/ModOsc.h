#pragma once
// The small auxiliary oscillator that the synth engines use as a modulation
// source: five band-limited shapes or five noise types, plus the hard-sync
// information of its phase.

#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "primitives/NoiseGenerator.h"
#include "primitives/PolyBlepPhaseGenBase.h"
#include "primitives/PolyBlepSawBase.h"
#include "primitives/PolyBlepSineBase.h"
#include "primitives/PolyBlepSquareBase.h"
#include "primitives/PolyBlepTriangleBase.h"
#include "primitives/StartPhaseLeaf.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace Quilvane::dsp
{
/** A modulation oscillator. Parameters "Freq" (hertz), "Semitone" and
    "Finetune" (semitones, ranges set by the owner), "Phase" (start phase),
    "Waveform" (0..9, see Waveform) and "HardSyncMaster". Inputs 0 and 1
    modulate "Semitone" and "Finetune" once per block. Outputs: 0 the
    signal, 1 the phase's discontinuity flag, 2 the samples since the last
    discontinuity (the hard-sync information, real only while
    "HardSyncMaster" is on). Audio thread only. */
class ModOsc : public StartPhaseLeaf<3>
{
public:
    enum Param : std::uint32_t
    {
        kFreq = 0,
        kSemitone,
        kFinetune,
        kPhase,
        kWaveform,
        kHardSyncMaster,
        kNumParams
    };
    static_assert(kPhase == kStartPhaseIndex, "a store of \"Phase\" also gives the start phase");

    enum Waveform : std::int32_t
    {
        kSine = 0,
        kTriangle,
        kFallingSaw,
        kRisingSaw,
        kSquare,
        /** 5 to 9: noise of type 0 to 4. */
        kFirstNoise,
        kLastWaveform = 9
    };

    /** The shared frequency ratios that every owner's "ModOscRatio" indexes:
        0.25, 0.5, then 1 to 48 (built at compile time: no first-use guard on
        the audio thread). */
    static constexpr std::size_t kRatioCount = 50;
    static constexpr std::array<float, kRatioCount> kRatioTable = [] {
        std::array<float, kRatioCount> ratios{};
        ratios[0] = 0.25f;
        ratios[1] = 0.5f;
        for (std::size_t i = 2; i < kRatioCount; ++i)
            ratios[i] = float(i - 1);
        return ratios;
    }();
    /** The ratio at an index, the index held within the table. */
    static float Ratio(std::int64_t index);

    explicit ModOsc(std::string moduleName);
    /** A copy of `model` (an oscillator its owner keeps once per process,
        see ProcessModel) whose noise takes a seed of its own from the clock,
        as one built in place does. The only way to copy an oscillator: a
        plain copy would run the model's noise sequence in every voice. */
    static ModOsc CopyWithOwnNoise(const ModOsc& model);
    ModOsc(ModOsc&&) = default;
    /** The noise's random state (its next white value follows from it): the
        tests tell copies' seeds apart by it. */
    std::uint32_t NoiseState() const { return mNoise.RandomState(); }
    /** Every shape still reads the records of the one kept for the process
        (none of them took a copy of its own). */
    bool ShapesReadSharedRecords() const
    {
        return mSine.params.IsFrozen() && mSquare.params.IsFrozen() && mSaw.params.IsFrozen() &&
               mTriangle.params.IsFrozen();
    }

    // The stores and GetParameter are StartPhaseLeaf's: one of "Phase" also
    // gives the start phase, and "Phase" answers it.
    /** A store of "Phase" (the start phase, with its changed byte as the
        store sets it) that leaves the records as they are: an owner that
        gives every voice a start phase of its own at each reset leaves the
        records the voices copy from one oscillator shared. The records
        still hold the phase stored before: read the start phase through
        GetParameter, not through the records (GetParameterValue, FindParam). */
    void SetStartPhase(float phase)
    {
        if (!changed[kPhase] && phase != mStartPhase)
            changed[kPhase] = 1;
        if (changed[kPhase])
            anyChanged = 1;
        mStartPhase = phase;
    }
    /** For the one kept for the process (see ProcessModel): its records and
        its phase generator's frozen for copies that write
        (UnitModule::FreezeRecordsForCopiesThatWrite), the shapes' frozen as
        they are built. Not for the audio thread. It hides UnitModule's
        function, which is not virtual: call it on the ModOsc, since through
        a UnitModule& it freezes only the ModOsc's own records. */
    void FreezeRecordsForCopiesThatWrite();

    /** Its own records and its phase generator's still read those of the
        one kept for the process (neither took a copy of its own). */
    bool ReadsSharedRecords() const { return params.IsFrozen() && mPhaseGen.params.IsFrozen(); }

    /** Prepares the children (phase generator, sine, square, saw, triangle,
        noise) and sizes the four scratch buffers. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Resets every child with the same flag and clears the waveform buffer. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The frequency of the last control pass, before clamping. */
    float Frequency() const { return mFrequency; }
    /** The waveform selected by the last control pass. */
    std::int32_t WaveformIndex() const { return mWaveform; }

private:
    /** Copies the noise's state too: only CopyWithOwnNoise copies. */
    ModOsc(const ModOsc&) = default;

    /** Renders frames [start, start + count) of the block. */
    void RenderChunk(const ProcessContext& context, std::uint32_t start, std::uint32_t count);

    using PhaseGen = PolyBlepPhaseGenBase<true>;
    using Sine = PolyBlepSineBase<true>;
    using Square = PolyBlepSquareBase<true>;
    using Saw = PolyBlepSawBase<true>;
    using Triangle = PolyBlepTriangleBase<true>;

    /** Declared first: it fills the four bytes after StartPhaseLeaf's start
        phase, which the phase generator's alignment would leave empty, so
        the oscillator keeps its size. */
    std::int32_t mWaveform = kSine;
    // The shapes' modules are copies of ones built once per process (see
    // ProcessModel); the noise takes a seed of its own.
    PhaseGen mPhaseGen;
    Sine mSine;
    Square mSquare;
    Saw mSaw;
    Triangle mTriangle;
    NoiseGenerator mNoise{0};

    float mFrequency = 0.0f;
    std::uint32_t mMaxFrames = 0;
    /** Phase, increment, waveform and spare buffers, mCapacity floats each. */
    AlignedFloatVector mScratch;
    std::uint32_t mCapacity = 0;
    /** The wave row may hold samples: written since it was last zeroed. */
    bool mWaveRowUsed = false;
};
} // namespace Quilvane::dsp
