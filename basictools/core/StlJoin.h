#pragma once
// Joining a range of strings with a separator.

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Quilvane::stlutils
{
/** The strings of [first, last) joined by `separator`; the text's storage is
    reserved once. A range whose end lies before its begin throws
    std::invalid_argument. */
template <class Iterator, class Separator>
std::string join(Iterator first, Iterator last, const Separator& separator)
{
    const std::string_view between(separator);
    const auto count = std::distance(first, last);
    if (count < 0)
        throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    if (count == 0)
        return {};
    std::size_t length = between.size() * static_cast<std::size_t>(count - 1);
    for (Iterator at = first; at != last; ++at)
        length += std::string_view(*at).size();
    std::string joined;
    joined.reserve(length);
    for (Iterator at = first; at != last; ++at)
    {
        if (at != first)
            joined.append(between);
        joined.append(std::string_view(*at));
    }
    return joined;
}
} // namespace Quilvane::stlutils
