#include "standins/StandInGlider.h"

namespace Quilvane
{
namespace Processor
{
StandInGlider::StandInGlider(std::vector<dsp::ModuleParam>&& parameters)
    : StandInModule("Glider", 1, 0, std::move(parameters))
{
}
} // namespace Processor
} // namespace Quilvane
