#pragma once
// Stand-in for `Quilvane::Processor::MasterFXBus`, the master effects bus
// named "MasterFX": the delay slot "Delay" (86 parameters, 0-85), the reverb
// slot "Reverb" (84, 86-169) and the bus's own "FX_Enable" (170).

#include "standins/StandInModule.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in master effects bus; it renders silence. */
class StandInMasterFXBus : public StandInTwoLeafContainer
{
public:
    StandInMasterFXBus();
};
} // namespace Processor
} // namespace Quilvane
