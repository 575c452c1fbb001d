#include "VST3/UnitList.h"

#include "Params/ParameterDescriptors.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
namespace
{
template <class T>
T& FindOrAppend(std::vector<T>& list, const std::string& name)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.mName == name; });
    if (found != list.end())
        return *found;
    list.push_back(T{name, {}});
    return list.back();
}
} // namespace

std::vector<UnitListUnit> BuildUnitList(const ParameterDescriptors& descriptors)
{
    std::vector<UnitListUnit> units;
    for (std::size_t index = 0; index < descriptors.mVstParamDescriptors.size(); ++index)
    {
        const ParameterDescriptor& descriptor = descriptors.mVstParamDescriptors[index];
        if (descriptor.mVstFlags == ParameterDescriptor::kVstMidiCCHelper || descriptor.mIsMidiCCHelper)
            continue;
        if ((descriptor.mVstFlags & (ParameterDescriptor::kVstCanAutomate | ParameterDescriptor::kVstIsReadOnly)) == 0)
            continue;
        const std::string unit = descriptor.mParentGroupName.empty() ? "Master" : descriptor.mParentGroupName;
        const std::string group = descriptor.mGroupName.empty() ? "Main" : descriptor.mGroupName;
        FindOrAppend(FindOrAppend(units, unit).mGroups, group)
            .mEntries.push_back({static_cast<std::uint32_t>(index), descriptor.mName});
    }
    return units;
}

std::int32_t PublishUnitList(const std::vector<UnitListUnit>& units, std::int32_t firstId, const UnitSink& sink)
{
    std::int32_t next = firstId;
    for (const UnitListUnit& unit : units)
    {
        const std::int32_t unitId = next++;
        sink.mAddUnit(unitId, 0, -1, unit.mName);
        for (const UnitListGroup& group : unit.mGroups)
        {
            std::int32_t target = unitId;
            if (unit.mGroups.size() >= 2)
            {
                target = next++;
                sink.mAddUnit(target, unitId, -1, group.mName);
            }
            for (const UnitListEntry& entry : group.mEntries)
                sink.mSetParameterUnit(entry.mParamIndex, target);
        }
    }
    return next;
}
} // namespace Quilvane::WrapperLib
