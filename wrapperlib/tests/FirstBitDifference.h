#pragma once
// Where two runs of samples first differ in their bits, for the tests that compare
// renders sample for sample.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport
{
/** The first index where the two runs differ in their bits (or where the shorter one
    ends), or -1 where they hold the same bits. */
inline std::int64_t FirstBitDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return static_cast<std::int64_t>(std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
            return static_cast<std::int64_t>(k);
    }
    return -1;
}
} // namespace testsupport
