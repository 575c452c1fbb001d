#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** The mirrored power curve: value = 1 - (1 - position)^p, steep at the start. */
class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float order);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    float GetOrder() const override;
    void MapBlock(float* block, unsigned count) const override;

protected:
    float mOrder;
};
} // namespace MappingTools
} // namespace Quilvane
