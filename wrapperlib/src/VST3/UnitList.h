#pragma once
// The host's unit tree of a controller: the parameter groups published as
// units (one per group, one child unit per page when a group has several).

#include "VST3/ParameterGroups.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** Where published units go. */
struct UnitSink
{
    /** Adds a unit (id, parent, program list, name). */
    std::function<void(std::int32_t, std::int32_t, std::int32_t, const std::string&)> mAddUnit;
    /** Sets the unit of a host parameter by index. */
    std::function<void(std::uint32_t, std::int32_t)> mSetParameterUnit;
};

/** Publishes the groups with ids from `firstId` upward in creation order: a unit per
    group (parent: the root unit), then one child unit per page when the group has two
    or more pages; every entry's parameter goes to its page's unit (its group's unit
    when the group has a single page). Returns the next free id. */
std::int32_t PublishUnitList(const std::vector<ParameterGroup>& groups, std::int32_t firstId, const UnitSink& sink);
} // namespace Quilvane::WrapperLib
