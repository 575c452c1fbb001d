#include "standins/StandInArpSeq.h"

namespace Quilvane
{
namespace Processor
{
StandInArpSeq::StandInArpSeq()
    : StandInSingleLeafContainer("ArpSeq", 2, 0,
                                      std::make_tuple(std::string(), 1u, 0u, GeneratorParameterNames()))
{
    AddOwnParameters(StandInParameterNames(kOwnParameterCount));
}
} // namespace Processor
} // namespace Quilvane
