#pragma once
// The per-voice cloners of the modulation sources: sixteen instances of a
// source, one per voice, behind one parameter table. The LFO-type sources
// and the layer filter envelopes may also run once for all voices; the
// amplitude envelopes always run per voice.

#include "framework/ModuleCloner.h"
#include "modsources/LFO.h"
#include "modsystem/ADSREnvelope.h"
#include "modsystem/MultiPointEnvelope.h"
#include "modsystem/SampleAndHold.h"

namespace Quilvane::Processor
{
/** "Vibrato", "Tremolo", "LFO1", "LFO2": clones named "LFO"; 51 inputs,
    34 outputs (17 blocks of 3 and 2), 25 parameters. */
using LfoCloner = engine::ModuleCloner<dsp::LFO, 16, engine::ClonerMode::kPerVoiceOrShared>;
/** The amplitude envelopes of the four parts: unnamed clones; 208 inputs,
    32 outputs (16 blocks of 13 and 2), 37 parameters. */
using AmpEnvelopeCloner = engine::ModuleCloner<ADSREnvelope, 16, engine::ClonerMode::kPerVoice>;
/** The filter envelopes of the two layers: unnamed clones; 221 inputs,
    34 outputs (17 blocks), 37 parameters. */
using FilterEnvelopeCloner = engine::ModuleCloner<ADSREnvelope, 16, engine::ClonerMode::kPerVoiceOrShared>;
/** "Random1_RandSnH", "Random2_RandSnH": unnamed clones; 68 inputs, 34
    outputs (17 blocks of 4 and 2), 26 parameters. */
using SampleAndHoldCloner = engine::ModuleCloner<SampleAndHold, 16, engine::ClonerMode::kPerVoiceOrShared>;
/** "Function1", "Function2": clones named "MultiPointEnvelope"; 34 inputs,
    17 outputs (17 blocks of 2 and 1), 351 parameters. */
using FunctionEnvelopeCloner =
    engine::ModuleCloner<dsp::MultiPointEnvelope<64u>, 16, engine::ClonerMode::kPerVoiceOrShared>;

/** The clone arguments of each cloner kind (module name, then the clone's
    constructor arguments). */
inline LfoCloner MakeLfoCloner(std::string name)
{
    // Seed 0: each clone takes its random state from the clock.
    return LfoCloner(std::move(name), std::string("LFO"), std::uint32_t(0));
}
} // namespace Quilvane::Processor

namespace Quilvane::engine
{
extern template class ModuleCloner<dsp::LFO, 16, ClonerMode::kPerVoiceOrShared>;
extern template class ModuleCloner<Processor::ADSREnvelope, 16, ClonerMode::kPerVoice>;
extern template class ModuleCloner<Processor::ADSREnvelope, 16, ClonerMode::kPerVoiceOrShared>;
extern template class ModuleCloner<Processor::SampleAndHold, 16, ClonerMode::kPerVoiceOrShared>;
extern template class ModuleCloner<dsp::MultiPointEnvelope<64u>, 16, ClonerMode::kPerVoiceOrShared>;
} // namespace Quilvane::engine
