#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** A frequency ratio from 1/a through 1 (at the middle) to a: the lower half
    follows 1 / (linear), the upper half rises linearly. Its values are final
    (raw), never scaled into a range. */
class HarmonicMapping final : public IPotardMapping
{
public:
    explicit HarmonicMapping(float order);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    float GetOrder() const override;
    void MapBlock(float* block, unsigned count) const override;
    bool IsRaw() const override;

private:
    float mOrder; // a
};
} // namespace MappingTools
} // namespace Quilvane
