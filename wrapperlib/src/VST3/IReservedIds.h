#pragma once
// The ids the slots' reserved names resolve to, for the collaborators that look
// them up by kind (the MIDI control, the lifecycle's start-up, the editor, the
// state store, the key colours).

#include <cstdint>
#include <optional>

namespace Quilvane::WrapperLib
{
/** The reserved ids of the general (A), host (B) and internal (C) tables in the set the
    calling thread works on, of kind `kind` in slot `slot` (0-2). The bool forms set `id`
    and answer true when the slot holds one; the others answer none when it does not. */
class IReservedIds
{
public:
    virtual bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual std::optional<std::uint32_t> GetGeneralParamId(std::int32_t kind, std::int32_t slot) const = 0;
    virtual std::optional<std::uint32_t> GetReservedVstParamId(std::int32_t kind, std::int32_t slot) const = 0;
    virtual std::optional<std::uint32_t> GetReservedInternalParamId(std::int32_t kind, std::int32_t slot) const = 0;

protected:
    ~IReservedIds() = default;
};
} // namespace Quilvane::WrapperLib
