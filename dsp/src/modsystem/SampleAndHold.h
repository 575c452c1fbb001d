#pragma once
// The stepped random source of a random slot: an LFO set up as a random-step
// generator that runs once per block at full amplitude, with "RiseTime" as
// the time its output takes to move from one held value to the next.

#include "framework/ModuleContainer.h"
#include "modsources/LFO.h"

#include <cstdint>
#include <string>

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::LFO>;

namespace Quilvane::Processor
{
/** A container of one LFO (ids 0-24) and the own parameter "RiseTime"
    (id 25, exponential 0 to 4). Inputs 0-2 are the LFO's; input 3
    modulates "RiseTime". Outputs 0 and 1 are the LFO's. Runs on the thread
    of its voice; allocates nothing after preparation. */
class SampleAndHold : public dsp::ModuleContainer<dsp::LFO>
{
    using Container = dsp::ModuleContainer<dsp::LFO>;

public:
    static constexpr std::uint32_t kRiseTime = 25;
    static constexpr std::uint32_t kRiseTimeInput = 3;

    explicit SampleAndHold(std::string moduleName);

    dsp::LFO& Lfo() { return Child<0>(); }

    void PrepareImpl(std::uint32_t, float) override {}
    void ResetImpl(bool) override {}
    /** "RiseTime" (modulated by input 3) becomes the LFO's "Smooth". True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Runs the LFO on inputs 0-2; its audio-pass result, false when it did
        not run. */
    bool AudioPass(const dsp::ProcessContext& context) override;
};
} // namespace Quilvane::Processor
