#include "LinearPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
float LinearPotardMapping::Map(float position) const
{
    return position;
}

float LinearPotardMapping::InverseMap(float value) const
{
    return value;
}

void LinearPotardMapping::MapBlock(float*, unsigned) const
{
}
} // namespace MappingTools
} // namespace Quilvane
