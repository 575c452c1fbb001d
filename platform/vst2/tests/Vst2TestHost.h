#pragma once
// The least a VST2 host answers for the entry's tests: its version, nothing else.

#include "vst2platform/Vst2Wrapper.h"

#include <cstdint>

namespace vst2test
{
inline std::intptr_t AnswerOnlyTheVersion(Quilvane::Vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                                          void*, float)
{
    return opcode == Quilvane::Vst2::kHostVersion ? Quilvane::Vst2::kInterfaceVersion : 0;
}
} // namespace vst2test
