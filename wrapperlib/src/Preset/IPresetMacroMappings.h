#pragma once
// What the preset manager asks of the macro mappings (the mapping manager
// answers): the rows a loaded preset brought, their repair, the generated
// macros and a macro's default rows.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class IPresetMacroMappings
{
public:
    /** Rebuilds the macros' mappings from the preset just loaded into the part (0: the whole
        preset; nothing for a negative part); called from the loading thread, the rebuild runs
        on the message thread. */
    virtual void ApplyLoadedPresetMappings(std::int32_t part) = 0;
    /** Repairs the macro rows of the running instrument whose range lies outside 0 to 1
        (message thread); true when one was repaired. */
    virtual bool RepairRowRanges() = 0;
    /** Generates macro `index` (with `single`) or every macro after part `loadedPart` was
        loaded (message thread); false when nothing is generated. */
    virtual bool GenerateMacro(std::int32_t loadedPart, std::uint64_t index, bool single) = 0;
    /** Rebuilds macro `macroFilter` of part `slot` (with `hasMacroFilter`) from the mapping
        description's defaults (message thread); nothing for a negative part. */
    virtual void LoadSlotMacroDefaults(std::int32_t slot, std::uint64_t macroFilter, bool hasMacroFilter) = 0;

protected:
    ~IPresetMacroMappings() = default;
};
} // namespace Quilvane::WrapperLib
