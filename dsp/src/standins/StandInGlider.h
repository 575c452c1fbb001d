#pragma once
// Stand-in for `Quilvane::engine::Glider<16ul, Quilvane::dsp::SmootherSRL>`,
// the per-voice glide: a module named "Glider" with one input (the glide-time
// modulation), no output, and the six parameters the processor gives it.

#include "standins/StandInModule.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in glide module; it keeps its parameters and glides nothing. */
class StandInGlider : public StandInModule
{
public:
    explicit StandInGlider(std::vector<dsp::ModuleParam>&& parameters);
};
} // namespace Processor
} // namespace Quilvane
