#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** A meter scale: the value y stands for a level of -60 y dB and the position
    is how far down the meter that level sits (0 at 0 dB, 1 at -70 dB and
    below). The scale is made of straight segments in dB, with breaks every 10 dB from
    -20 dB down. */
class VuMeterMapping final : public IPotardMapping
{
public:
    /** Position to value; the exact inverse of InverseMap, reaching 7/6
        (-70 dB) at position 1. */
    float Map(float position) const override;
    float InverseMap(float value) const override;
};
} // namespace MappingTools
} // namespace Quilvane
