#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** A power curve: value = position^p. */
class PolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float order);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    float GetOrder() const override;
    void MapBlock(float* block, unsigned count) const override;

private:
    float mOrder;
};
} // namespace MappingTools
} // namespace Quilvane
