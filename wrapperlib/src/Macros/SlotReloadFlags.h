#pragma once
// What a preset's load rebuilds of each part slot's mappings, read from the preset's
// own values of the slot.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct PresetData;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
/** What a slot's load rebuilds from the description. */
struct SlotReloadFlags
{
    bool mLoadMappings = false;
    bool mLoadMacros = false;
    bool mLoadOddHardwareRows = false;
};
/** Which kinds of content the preset holds for `slot` after a load of `loadedPart` (0: the
    whole preset), so which the slot's load rebuilds; ORs the slot's macro content into
    `anyMacroContent`. `hardwareMappingChanged` is the slot's "HardwareMappingChanged". */
SlotReloadFlags ComputeSlotReloadFlags(const JuceQuilvaneLib::PresetData& preset, std::uint32_t loadedPart,
                                       std::uint32_t slot, float hardwareMappingChanged, bool& anyMacroContent);
/** The names of the values ComputeSlotReloadFlags reads of the slots, in the slots' order. */
std::vector<std::string> SlotReloadNames(const std::vector<std::uint32_t>& slots);
} // namespace Quilvane::WrapperLib
