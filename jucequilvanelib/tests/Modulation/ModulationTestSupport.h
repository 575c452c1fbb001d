#pragma once
// What the modulation widgets' tests share: the recorded parameters' ids
// and the values the widgets wrote.

#include "../Widgets/ParamFixture.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace modulationtest
{
/** The id of "Param<n>" of the recorded parameters. */
constexpr unsigned Param(unsigned n)
{
    return widgetstest::kFirstNumbered + n;
}

/** The values the widgets performed on parameters since call `from`, as (id, value). */
inline std::vector<std::pair<unsigned, float>> PerformedSince(const std::vector<widgetstest::Call>& calls,
                                                              std::size_t from)
{
    std::vector<std::pair<unsigned, float>> writes;
    for (std::size_t k = from; k < calls.size(); ++k)
        if (calls[k].mWhat == "perform")
            writes.emplace_back(calls[k].mParamId, calls[k].mValue);
    return writes;
}
} // namespace modulationtest
