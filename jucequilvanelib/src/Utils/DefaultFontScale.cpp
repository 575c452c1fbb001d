#include "Utils/DefaultFontScale.h"

#include <algorithm>
#include <atomic>

namespace Quilvane::JuceQuilvaneLib::DefaultFontScale
{
namespace
{
std::atomic<float> sScale{1.0f};
}

void Set(float scale)
{
    sScale.store(scale);
}

float Get()
{
    return sScale.load();
}

float ScaledHeight(float configuredHeight)
{
    return std::clamp(configuredHeight * Get(), 0.1f, 10000.0f);
}
} // namespace Quilvane::JuceQuilvaneLib::DefaultFontScale
