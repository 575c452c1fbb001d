#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** The travel of an envelope time knob: a fixed 21-point curve from 0 to 1,
    read by linear interpolation, fine at short times. */
class EnveloppeTimeMapping final : public IPotardMapping
{
public:
    float Map(float position) const override;
    float InverseMap(float value) const override;
};
} // namespace MappingTools
} // namespace Quilvane
