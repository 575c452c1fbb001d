#include "VST3/ParameterGroups.h"

#include "Params/ParameterDescriptors.h"

#include <algorithm>
#include <string_view>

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

/** The rest of the name after its first `length` characters, blanks stripped
    from both ends. */
std::string_view RestAfter(std::string_view name, std::size_t length)
{
    const std::string_view rest = name.substr(length);
    const std::size_t first = rest.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return rest.substr(first, rest.find_last_not_of(kBlanks) - first + 1);
}

std::string_view WithoutPrefix(std::string_view name, std::string_view prefix)
{
    return name.compare(0, prefix.size(), prefix) == 0 ? RestAfter(name, prefix.size()) : name;
}

/** The name without the prefix "<first> <second>". */
std::string_view WithoutPrefix(std::string_view name, std::string_view first, std::string_view second)
{
    const std::size_t length = first.size() + 1 + second.size();
    if (name.size() < length || name.compare(0, first.size(), first) != 0 || name[first.size()] != ' ' ||
        name.compare(first.size() + 1, second.size(), second) != 0)
        return name;
    return RestAfter(name, length);
}

/** The index of the named item, tried first where the last search ended
    (neighbouring parameters mostly share their group and page); a hint that
    does not name the item is only a miss. */
template <class T>
std::size_t GroupOrPageIndex(std::vector<T>& list, std::string_view name, const char* leadingName, std::size_t& last)
{
    if (last < list.size() && list[last].mName == name)
        return last;
    const T& found = FindOrInsert(list, std::string(name), leadingName);
    last = static_cast<std::size_t>(&found - list.data());
    return last;
}
} // namespace

std::string RemoveNamePrefix(const std::string& name, const std::string& prefix)
{
    return std::string(WithoutPrefix(name, prefix));
}

std::vector<ParameterGroup> GetParameterGroups(const ParameterDescriptors& descriptors, std::size_t count)
{
    std::vector<ParameterGroup> groups;
    count = std::min(count, descriptors.mVstParamDescriptors.size());
    std::size_t lastGroup = 0;
    std::size_t lastPage = 0;
    for (std::size_t index = 0; index < count; ++index)
    {
        const ParameterDescriptor& descriptor = descriptors.mVstParamDescriptors[index];
        if (descriptor.mVstFlags == ParameterDescriptor::kVstMidiCCHelper ||
            (descriptor.mFlags & (ParameterDescriptor::kSavedInState | ParameterDescriptor::kSavedInPreset)) == 0)
            continue;
        const std::string_view group =
            descriptor.mParentGroupName.empty() ? std::string_view(kMasterGroup) : descriptor.mParentGroupName.str();
        const std::string_view page =
            descriptor.mGroupName.empty() ? std::string_view(kMainPage) : descriptor.mGroupName.str();
        std::string_view base = group;
        while (!base.empty() && base.back() >= '0' && base.back() <= '9')
            base.remove_suffix(1);
        std::string_view name = WithoutPrefix(descriptor.mName, group, page);
        if (!base.empty())
            name = WithoutPrefix(name, base, page);
        name = WithoutPrefix(name, page);
        name = WithoutPrefix(name, group);
        if (!base.empty())
            name = WithoutPrefix(name, base);
        const std::size_t groupIndex = GroupOrPageIndex(groups, group, kMasterGroup, lastGroup);
        ParameterGroup& target = groups[groupIndex];
        const std::size_t pageIndex = GroupOrPageIndex(target.mPages, WithoutPrefix(page, group), kMainPage, lastPage);
        target.mPages[pageIndex].mEntries.emplace_back(static_cast<std::uint32_t>(index), std::string(name));
    }
    return groups;
}
} // namespace Quilvane::WrapperLib
