#include "primitives/ScaleQuantizer.h"

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kAbsent = 13;
} // namespace

void ScaleQuantizer::SetScale(std::uint32_t mask)
{
    const std::uint32_t bits = (mask >= 1 && mask <= 4095) ? mask : 1;
    map[0] = 0;
    for (std::uint32_t p = 1; p < 12; ++p)
        map[p] = (bits >> p) & 1u ? p : kAbsent;

    // Each pitch class outside the scale takes the nearer scale note within
    // the octave ring; a tie goes down.
    for (std::uint32_t p = 0; p < 12; ++p)
    {
        if (map[p] == p)
            continue;
        std::uint32_t up = 1;
        while (map[(p + up) % 12] != (p + up) % 12)
            ++up;
        std::uint32_t down = 1;
        while (map[(p + 12 - down) % 12] != (p + 12 - down) % 12)
            ++down;
        map[p] = up < down ? (p + up) % 12 : (p + 12 - down) % 12;
    }
    // A pitch class that snapped up past the octave reads as the next root.
    for (std::uint32_t p = 1; p < 12; ++p)
        if (map[p] < map[p - 1])
            map[p] += 12;

    lowest = static_cast<float>(map[0]);
    highest = 0.0f;
    for (std::uint32_t p = 0; p < 12; ++p)
        if (map[p] <= 11)
            highest = static_cast<float>(map[p]);

    degrees[0] = 0;
    degreeCount = 1;
    for (std::uint32_t p = 1; p < 12; ++p)
        if (map[p] <= 11 && map[p] != degrees[degreeCount - 1])
            degrees[degreeCount++] = map[p];
    for (std::uint32_t i = degreeCount; i < 12; ++i)
        degrees[i] = kAbsent;
}

void ScaleQuantizer::BuildDegreeWeights()
{
    static const float kTwo[] = {0.5f, 1.0f};
    static const float kFive[] = {0.3f, 0.5f, 0.7f, 0.9f, 1.0f};
    static const float kSix[] = {0.22222222f, 0.44444445f, 0.5555556f, 0.6666667f, 0.8888889f, 1.0f};
    static const float kSeven[] = {0.27272728f, 0.36363637f, 0.54545456f, 0.6363636f, 0.8181818f, 0.90909094f, 1.0f};
    const float* fixed = nullptr;
    switch (degreeCount)
    {
    case 2:
        fixed = kTwo;
        break;
    case 5:
        fixed = kFive;
        break;
    case 6:
        fixed = kSix;
        break;
    case 7:
        fixed = kSeven;
        break;
    default:
        break;
    }
    const std::uint32_t count = degreeCount < 12 ? degreeCount : 12;
    const float step = 1.0f / static_cast<float>(count == 0 ? 1 : count);
    for (std::uint32_t i = 0; i < count; ++i)
        weights[i] = fixed != nullptr ? fixed[i] : static_cast<float>(i + 1) * step;
}
} // namespace Quilvane::dsp
