#pragma once
// The host's unit tree of a controller: the host-visible parameters grouped by
// their unit and group texts, and the ids those units receive when published.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class ParameterDescriptors;

struct UnitListEntry
{
    std::uint32_t mParamIndex;
    std::string mParamName;
};

struct UnitListGroup
{
    std::string mName;
    std::vector<UnitListEntry> mEntries;
};

struct UnitListUnit
{
    std::string mName;
    std::vector<UnitListGroup> mGroups;
};

/** The host-visible descriptors grouped by unit text, then group text ("Master"
    and "Main" when empty), each in order of first appearance. MIDI controller
    helpers and descriptors that are neither automatable nor read-only are not placed. */
std::vector<UnitListUnit> BuildUnitList(const ParameterDescriptors& descriptors);

/** Where published units go. */
struct UnitSink
{
    /** Adds a unit (id, parent, program list, name). */
    std::function<void(std::int32_t, std::int32_t, std::int32_t, const std::string&)> mAddUnit;
    /** Sets the unit of a host parameter by index. */
    std::function<void(std::uint32_t, std::int32_t)> mSetParameterUnit;
};

/** Publishes the units with ids from `firstId` upward: a unit, then one
    sub-unit per group when it has two or more; returns the next free id. */
std::int32_t PublishUnitList(const std::vector<UnitListUnit>& units, std::int32_t firstId, const UnitSink& sink);
} // namespace Quilvane::WrapperLib
