#pragma once
// Stand-in for `Quilvane::dsp::PolyModulations`, the modulation matrix of 30
// sources x 172 destinations x 16 voices, named "Modulations": the route
// parameters are the real ones of the matrix base; the stand-in computes no
// modulation.

#include "modulation/ModulationsBase.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in matrix: routes are kept and reported to listeners, nothing is
    computed. */
class StandInModulationMatrix : public dsp::ModulationsBase<30, 172>
{
public:
    StandInModulationMatrix();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;
};
} // namespace Processor
} // namespace Quilvane
