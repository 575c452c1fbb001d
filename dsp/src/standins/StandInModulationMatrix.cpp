#include "standins/StandInModulationMatrix.h"

namespace Quilvane
{
namespace Processor
{
StandInModulationMatrix::StandInModulationMatrix() : dsp::ModulationsBase<30, 172>("Modulations", 0, 0)
{
}

void StandInModulationMatrix::PrepareImpl(std::uint32_t, float)
{
}

void StandInModulationMatrix::ResetImpl(bool)
{
}

bool StandInModulationMatrix::ControlPass(const dsp::ProcessContext&)
{
    return true;
}

bool StandInModulationMatrix::AudioPass(const dsp::ProcessContext&)
{
    return true;
}
} // namespace Processor
} // namespace Quilvane
