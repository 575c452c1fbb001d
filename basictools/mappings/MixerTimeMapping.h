#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** The travel of a mixer time knob: a fixed 10-point curve from 0 to 1, read
    by linear interpolation. */
class MixerTimeMapping final : public IPotardMapping
{
public:
    float Map(float position) const override;
    float InverseMap(float value) const override;
};
} // namespace MappingTools
} // namespace Quilvane
