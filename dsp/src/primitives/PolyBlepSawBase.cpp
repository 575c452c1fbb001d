#include "primitives/PolyBlepSawBase.h"

namespace Quilvane::dsp
{
using namespace polyblep;

template <bool FourLanes>
PolyBlepSawBase<FourLanes>::PolyBlepSawBase(std::string moduleName) : SyncedWave(std::move(moduleName))
{
}

template <bool FourLanes>
bool PolyBlepSawBase<FourLanes>::ControlPass(const ProcessContext&)
{
    ReadSwitches();
    return true;
}

template <bool FourLanes>
bool PolyBlepSawBase<FourLanes>::AudioPass(const ProcessContext& context)
{
    return DrawWave(context, [](const WaveInputs&, auto&& render) {
        const SawShape saw;
        render([&](std::uint32_t) { return saw; }, [](std::uint32_t) { return 0; },
               [](__m128 phi, int, __m128 d, __m128 invD) { return SawLanes(phi, d, invD); });
    });
}

template class PolyBlepSawBase<true>;
} // namespace Quilvane::dsp
