#pragma once
// The base of the oscillators that stack unison voices: a module container
// whose only child is the unison module. The unison's eight parameters come
// first in the parameter space, the oscillator's own follow; the oscillator
// runs the unison itself in its audio pass and reads the per-voice results
// through the accessors here.

#include "framework/ModuleContainer.h"
#include "oscillators/Unison.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
extern template class ModuleContainer<Unison>;

/** A ModuleContainer<Unison> built from the oscillator's own parameter
    names and the unison's maximum voice count. Positions 0 to 7 address the
    unison ("Mode", "Voices", "Detune", "Stereo", "Chord", "Mix", "On",
    "PhaseControl"), position 8 + i own parameter i. */
class OscUnisonContainer : public ModuleContainer<Unison>
{
public:
    /** The number of unison parameters, which precede the own ones. */
    static constexpr std::uint32_t kUnisonParameterCount = 8;

    OscUnisonContainer(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       const std::vector<std::string>& ownParameterNames, std::uint32_t maxUnisonVoices);
    /** The own parameters copied from records made once (for example by
        SharedContinuousRecords, kept by the oscillator for every voice). */
    OscUnisonContainer(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       const std::vector<ModuleParam>& ownRecords, std::uint32_t maxUnisonVoices);

    Unison& GetUnison() { return Child<0>(); }
    const Unison& GetUnison() const { return Child<0>(); }

    /** Voices that sound in the current block (at least 1, at most the
        unison's maximum). */
    std::uint32_t UnisonVoiceCount() const
    {
        const Unison& u = GetUnison();
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(u.activeVoices), 1,
                                         static_cast<std::uint32_t>(u.ratios.size()));
    }
    /** Frequency factor of voice k. */
    float UnisonRatio(std::uint32_t k) const { return GetUnison().ratios[k]; }
    /** Start phase (0..1) of voice k. */
    float UnisonStartPhase(std::uint32_t k) const
    {
        const Unison& u = GetUnison();
        return k < u.startPhases.size() ? u.startPhases[k] : 0.0f;
    }
    /** Per-sample left and right gains of voice k for the current block. */
    const float* UnisonLeftGains(std::uint32_t k) const { return GetUnison().leftGains[k]; }
    const float* UnisonRightGains(std::uint32_t k) const { return GetUnison().rightGains[k]; }
    /** The unison spreads its voices across the stereo field. */
    bool UnisonStereo() const { return GetUnison().stereoActive; }

    /** The container index of own parameter i. */
    static constexpr std::uint32_t OwnPosition(std::uint32_t own) { return kUnisonParameterCount + own; }
};
} // namespace Quilvane::dsp
