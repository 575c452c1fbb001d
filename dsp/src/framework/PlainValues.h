#pragma once
// Plain parameter values read by position in any module subtree. Engine code
// that knows a parameter only by its position (a top-level id, a position
// inside a layer, a synth voice's oscillator parameter) reads its current
// value in the parameter's own unit with these.

#include "framework/ModuleParam.h"

#include <cstdint>

namespace Quilvane::dsp
{
namespace detail
{
/** Writes the plain value at `position` when it is below `limit`: the
    record's value (converting a newer position and caching it), or 0 when
    the leaf that owns the position keeps no record for it. */
template <class TModule>
void ReadPlainValueBelow(TModule& module, std::uint32_t position, std::uint32_t limit, float* out)
{
    if (position >= limit)
        return;
    ModuleParam* record = module.FindParam(position);
    *out = record != nullptr ? record->GetValue() : 0.0f;
}
} // namespace detail

/** The plain value of the parameter at `position` of a module: a container's
    children in parameter order, then its own parameters. Writes nothing
    beyond the module's parameters, so callers set *out first. Audio thread. */
template <class TModule>
void ReadPlainValue(TModule& module, std::uint32_t position, float* out)
{
    detail::ReadPlainValueBelow(module, position, module.GetNumParameters(), out);
}

/** As ReadPlainValue over a container's children only: positions of the
    container's own parameters write nothing. */
template <class TContainer>
void ReadChildPlainValue(TContainer& container, std::uint32_t position, float* out)
{
    detail::ReadPlainValueBelow(container, position, container.GetChildParameterCount(), out);
}
} // namespace Quilvane::dsp
