#pragma once
// The grain clock of the sample/granular oscillator: the generator base with
// nothing of its own, configured for grain rates.

#include "modsources/IGenerator.h"

namespace Quilvane::dsp
{
/** A generator whose cycle starts are the grain triggers. Free rate 0.05 to
    250 grains per second (exponential, 25 to begin with) or a synced
    duration from 2 whole notes down to 1/256; free running and restarted by
    "GateIn" ("Mode" 1); input 0 modulates the rate once per block. No
    output: its owner reads the base's cycle-start and rate buffers after each
    audio pass. Audio thread only. */
class GranularPhaseHelper : public IGenerator
{
public:
    /** Named "GranularPhaseHelper", 1 input, 0 outputs, fully configured. */
    GranularPhaseHelper();

    /** Nothing to write. True. */
    bool Generate(const ProcessContext& context) override;

    /** 2, 1, 1/2, ... 1/256 whole notes. */
    static const std::vector<float>& GrainSyncedRates();
};
} // namespace Quilvane::dsp
