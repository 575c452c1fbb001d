#include "processor/VornakKeyWindows.h"

namespace Quilvane
{
namespace Processor
{
const std::array<VornakKeyWindows::KeyWindow, 2>& VornakKeyWindows::Update()
{
    UpdateWindow(0);
    UpdateWindow(1);
    return mWindows;
}

void VornakKeyWindows::UpdateWindow(std::uint32_t part)
{
    KeyWindow& window = mWindows[part];
    if (mStale[part].exchange(false, std::memory_order_acq_rel))
        window.valid = false;
    if (window.valid)
        return;
    std::array<std::uint32_t, 128>& counts = mCounts[part];
    counts.fill(0);
    if (!CountLoadedInstrumentKeys(part, counts))
        return;
    window.low = 128;
    window.high = 255;
    for (std::uint32_t key = 0; key < counts.size(); ++key)
    {
        if (counts[key] == 0)
            continue;
        if (window.low == 128)
            window.low = static_cast<std::uint8_t>(key);
        window.high = static_cast<std::uint8_t>(key);
    }
    window.valid = true;
}

bool VornakKeyWindows::CountLoadedInstrumentKeys(std::uint32_t part, std::array<std::uint32_t, 128>& counts)
{
    MultiSampleEngine& engine = mParts[part]->GetEngine();
    bool any = false;
    for (std::uint32_t slot = 0; slot < engine.mInstrumentCount; ++slot)
    {
        const SfzPlayer::InstrumentInfo* info = engine.LoadedInstrumentInfo(slot);
        if (info == nullptr || info->keyMap == nullptr)
            continue;
        any = true;
        for (std::size_t key = 0; key < counts.size(); ++key)
            counts[key] += info->keyMap[key] == 1 ? 1u : 0u;
    }
    return any;
}
} // namespace Processor
} // namespace Quilvane
