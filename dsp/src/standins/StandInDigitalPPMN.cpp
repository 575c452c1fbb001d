#include "standins/StandInDigitalPPMN.h"

namespace Quilvane
{
namespace Processor
{
StandInDigitalPPMN::StandInDigitalPPMN(std::string moduleName)
    : StandInModule(std::move(moduleName), 1, 0, std::vector<std::string>{"Level"})
{
}
} // namespace Processor
} // namespace Quilvane
