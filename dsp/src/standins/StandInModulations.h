#pragma once
// Stand-in for `Quilvane::Processor::Modulations`, the modulation system: an
// unnamed container of 23 children (16722 parameters) and 61 own parameters
// (positions 16722 to 16782), 16783 in all.
//
// Children in parameter order: the LFO cloners "Vibrato", "Tremolo", "LFO1",
// "LFO2" (25 each, 0-99); the random sources "Random1_Turing",
// "Random2_Turing" (18 each, 100-135); the sample-and-hold cloners
// "Random1_RandSnH", "Random2_RandSnH" (26 each, 136-187); the 64-point
// envelope cloners "Function1", "Function2" (351 each, 188-889); the ADSR
// envelope cloners "Synth1_VCAEnv", "Synth2_VCAEnv", "MultiSample1_VCAEnv",
// "MultiSample2_VCAEnv" (per voice) and "LayerA_Filter_Env",
// "LayerB_Filter_Env" (37 each, 890-1111); the curves "Velo_Curve",
// "AT_Curve", "MW_Curve", "KBD_Curve", "MPE_Curve" (26 each, 1112-1241); the
// matrix "Modulations" (15480, 1242-16721); the scheduler (none).

#include "standins/StandInModulationMatrix.h"
#include "standins/StandInModule.h"

/** The children of the stand-in modulation system, in parameter order. */
#define QUILVANE_STANDIN_MODULATIONS_CHILDREN                                                   \
    ::Quilvane::Processor::StandInSourceCloner, ::Quilvane::Processor::StandInSourceCloner,     \
        ::Quilvane::Processor::StandInSourceCloner, ::Quilvane::Processor::StandInSourceCloner, \
        ::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInModule,             \
        ::Quilvane::Processor::StandInSourceCloner, ::Quilvane::Processor::StandInSourceCloner, \
        ::Quilvane::Processor::StandInSourceCloner, ::Quilvane::Processor::StandInSourceCloner, \
        ::Quilvane::Processor::StandInVoiceCloner, ::Quilvane::Processor::StandInVoiceCloner,   \
        ::Quilvane::Processor::StandInVoiceCloner, ::Quilvane::Processor::StandInVoiceCloner,   \
        ::Quilvane::Processor::StandInSourceCloner, ::Quilvane::Processor::StandInSourceCloner, \
        ::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInModule,             \
        ::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInModule,             \
        ::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInModulationMatrix,   \
        ::Quilvane::Processor::StandInModule

QUILVANE_EXTERN_STANDIN_CONTAINER(QUILVANE_STANDIN_MODULATIONS_CHILDREN);

namespace Quilvane
{
namespace Processor
{
using StandInModulationsContainer = StandInContainer<QUILVANE_STANDIN_MODULATIONS_CHILDREN>;

/** Stand-in modulation system: its parameters, clones and matrix routes are
    kept; no source runs. */
class StandInModulations : public StandInModulationsContainer
{
public:
    static constexpr std::uint32_t kOwnParameterCount = 61;
    /** Where the own parameters start. */
    static constexpr std::uint32_t kFirstOwnPosition = 16722;

    StandInModulations();

    /** The amplitude-envelope cloner of an engine part, by part index
        (0 "MultiSample1", 1 "MultiSample2", 2 "Synth1", 3 "Synth2"). */
    StandInVoiceCloner& GetPartAmpEnvelope(std::uint32_t part);
    /** The modulation matrix. */
    StandInModulationMatrix& GetMatrix() { return Child<21>(); }
};
} // namespace Processor

} // namespace Quilvane
