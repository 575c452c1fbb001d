#pragma once
// The synthesizer views bind their parameters by the titles of the element's
// declarations: each title names one role of the view's fixed table.

#include "CException.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
/** Per role, the index of the declaration titled with its name (-1 when
    none); the declarations from `first` on must all name a role, else
    CException `prefix` + title + " not found." from `source`. */
template <std::size_t N>
std::array<int, N> MatchRoles(const std::vector<std::string>& titles, const std::array<const char*, N>& roles,
                              const std::string& prefix, const char* source, int line, std::size_t first = 0)
{
    std::array<int, N> matched;
    matched.fill(-1);
    for (std::size_t i = first; i < titles.size(); ++i)
    {
        const auto found =
            std::find_if(roles.begin(), roles.end(), [&](const char* role) { return titles[i] == role; });
        if (found == roles.end())
            throw CException(prefix + titles[i] + " not found.", source, line);
        matched[std::size_t(found - roles.begin())] = static_cast<int>(i);
    }
    return matched;
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
