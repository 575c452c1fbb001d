#include "VST3/ParameterGroups.h"

#include "Params/ParameterDescriptors.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kBlanks = " \t\n\v\f\r";
constexpr const char* kMasterGroup = "Master";
constexpr const char* kMainPage = "Main";

/** The named item of a list; a new one goes to the front when it bears the leading name. */
template <class T>
T& FindOrInsert(std::vector<T>& list, const std::string& name, const char* leadingName)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.mName == name; });
    if (found != list.end())
        return *found;
    T created;
    created.mName = name;
    if (name == leadingName)
        return *list.insert(list.begin(), std::move(created));
    list.push_back(std::move(created));
    return list.back();
}

/** The group name without its trailing decimal digits. */
std::string BaseOf(const std::string& group)
{
    std::size_t end = group.size();
    while (end > 0 && group[end - 1] >= '0' && group[end - 1] <= '9')
        --end;
    return group.substr(0, end);
}
} // namespace

std::string RemoveNamePrefix(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return name;
    const std::string rest = name.substr(prefix.size());
    const std::size_t first = rest.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    return rest.substr(first, rest.find_last_not_of(kBlanks) - first + 1);
}

std::vector<ParameterGroup> GetParameterGroups(const ParameterDescriptors& descriptors, std::size_t count)
{
    std::vector<ParameterGroup> groups;
    count = std::min(count, descriptors.mVstParamDescriptors.size());
    for (std::size_t index = 0; index < count; ++index)
    {
        const ParameterDescriptor& descriptor = descriptors.mVstParamDescriptors[index];
        if (descriptor.mVstFlags == ParameterDescriptor::kVstMidiCCHelper ||
            (descriptor.mFlags & (ParameterDescriptor::kSavedInState | ParameterDescriptor::kSavedInPreset)) == 0)
            continue;
        const std::string group = descriptor.mParentGroupName.empty() ? kMasterGroup : descriptor.mParentGroupName;
        const std::string page = descriptor.mGroupName.empty() ? kMainPage : descriptor.mGroupName;
        const std::string base = BaseOf(group);
        std::string name = descriptor.mName;
        name = RemoveNamePrefix(name, group + " " + page);
        if (!base.empty())
            name = RemoveNamePrefix(name, base + " " + page);
        name = RemoveNamePrefix(name, page);
        name = RemoveNamePrefix(name, group);
        if (!base.empty())
            name = RemoveNamePrefix(name, base);
        ParameterGroup& target = FindOrInsert(groups, group, kMasterGroup);
        FindOrInsert(target.mPages, RemoveNamePrefix(page, group), kMainPage)
            .mEntries.emplace_back(static_cast<std::uint32_t>(index), name);
    }
    return groups;
}
} // namespace Quilvane::WrapperLib
