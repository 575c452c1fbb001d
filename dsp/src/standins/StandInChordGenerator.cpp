#include "standins/StandInChordGenerator.h"

namespace Quilvane
{
namespace Processor
{
StandInChordGenerator::StandInChordGenerator()
    : StandInModule("ChordGenerator", 0, 0, StandInParameterNames(kParameterCount))
{
}
} // namespace Processor
} // namespace Quilvane
