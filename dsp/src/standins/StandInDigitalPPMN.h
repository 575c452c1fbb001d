#pragma once
// Stand-in for `Quilvane::dsp::DigitalPPMN<1u>`, the one-channel peak meter:
// one input, no output, one parameter "Level" (the reading as a position).

#include "standins/StandInModule.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in one-channel peak meter; its reading stays 0. */
class StandInDigitalPPMN : public StandInModule
{
public:
    explicit StandInDigitalPPMN(std::string moduleName);
};
} // namespace Processor
} // namespace Quilvane
