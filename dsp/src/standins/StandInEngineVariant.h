#pragma once
// Stand-in for `Quilvane::Processor::EngineVariant`, the oscillator engine of
// one synth voice, named "Engine": the framework's module variant over four
// alternatives, virtual-analog (49 parameters, 0-48), wavetable (41, 49-89),
// sample/granular (168, 90-257) and harmonic (54, 258-311), followed by the
// variant's 23 own parameters (312-334, "ModuleType" first). The first two
// alternatives hold one generator of 8 parameters before their own table,
// the sample/granular one two generators of 8 and 14; the harmonic one is a
// single generator.

#include "framework/ModuleVariant.h"
#include "standins/StandInModule.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in oscillator made of one generator and an own table. */
class StandInOscillator : public StandInSingleLeafContainer
{
public:
    StandInOscillator(std::string moduleName, std::uint32_t inputCount, std::uint32_t ownCount);
};

/** Stand-in sample/granular oscillator: two generators and an own table. */
class StandInGranularOscillator : public StandInTwoLeafContainer
{
public:
    StandInGranularOscillator();
};
} // namespace Processor
} // namespace Quilvane

#define QUILVANE_STANDIN_ENGINE_ALTERNATIVES                                                    \
    ::Quilvane::Processor::StandInOscillator, ::Quilvane::Processor::StandInOscillator,         \
        ::Quilvane::Processor::StandInGranularOscillator, ::Quilvane::Processor::StandInModule

extern template class ::Quilvane::dsp::ModuleContainer<QUILVANE_STANDIN_ENGINE_ALTERNATIVES>;
extern template class ::Quilvane::engine::ModuleVariant<0, 2, QUILVANE_STANDIN_ENGINE_ALTERNATIVES>;

namespace Quilvane
{
namespace Processor
{
/** Stand-in engine variant of one voice: the alternatives keep their
    parameters and render silence. */
class StandInEngineVariant : public engine::ModuleVariant<0, 2, QUILVANE_STANDIN_ENGINE_ALTERNATIVES>
{
public:
    /** Own parameters after the variant's five switches. */
    static constexpr std::uint32_t kExtraOwnParameterCount = 18;

    StandInEngineVariant();
};

/** Sixteen engine variants, one per voice. */
using StandInEngineVariantCloner = engine::ModuleCloner<StandInEngineVariant, 16, engine::ClonerMode::kPerVoice>;
} // namespace Processor
} // namespace Quilvane

extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::StandInEngineVariant, 16,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice>;
