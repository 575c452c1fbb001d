#include "VST3/UnitList.h"
#include "VST3/ParameterGroups.h"

namespace Quilvane::WrapperLib
{
std::int32_t PublishUnitList(const std::vector<ParameterGroup>& groups, std::int32_t firstId, const UnitSink& sink)
{
    std::int32_t next = firstId;
    for (const ParameterGroup& group : groups)
    {
        const std::int32_t groupUnit = next++;
        sink.mAddUnit(groupUnit, 0, -1, group.mName);
        for (const ParameterPage& page : group.mPages)
        {
            std::int32_t target = groupUnit;
            if (group.mPages.size() >= 2)
            {
                target = next++;
                sink.mAddUnit(target, groupUnit, -1, page.mName);
            }
            for (const auto& entry : page.mEntries)
                sink.mSetParameterUnit(entry.first, target);
        }
    }
    return next;
}
} // namespace Quilvane::WrapperLib
