#pragma once
// The grouping of the host parameters that hosts show as units and NKS hosts
// as pages: each shown parameter goes into a group and a page, and its display
// name loses the group and page words it starts with.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors;

struct ParameterPage
{
    /** The page name without the group name it started with. */
    std::string mName;
    /** (host parameter index, shortened display name). */
    std::vector<std::pair<std::uint32_t, std::string>> mEntries;
};

struct ParameterGroup
{
    std::string mName;
    std::vector<ParameterPage> mPages;
};

/** Groups the first `count` host parameters of a descriptor set. Parameters whose host flag
    word is 1024 (MIDI controller helpers) or that are neither saved in the state nor in presets
    are left out. Group "Master" and page "Main" (the names of empty texts) come first. */
std::vector<ParameterGroup> GetParameterGroups(const ParameterDescriptors& descriptors, std::size_t count);

/** The name without a leading prefix, blanks stripped from both ends; unchanged when the
    name does not start with the prefix. */
std::string RemoveNamePrefix(const std::string& name, const std::string& prefix);
} // namespace Quilvane::WrapperLib
