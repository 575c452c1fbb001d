#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
void IPotardMapping::MapBlock(float* block, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        block[i] = Map(block[i]);
}
} // namespace MappingTools
} // namespace Quilvane
