#pragma once
// The question an engine part asks about one of its voices: has it finished
// sounding? The processor installs the answer in each part after building
// the module tree (it reads the part's amplitude envelope in the modulation
// system).

#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** A function of the voice index with its context. Calling it neither
    allocates nor locks; an empty test answers false. */
struct VoiceFinishedTest
{
    bool (*function)(void* context, std::uint32_t voice) = nullptr;
    void* context = nullptr;

    bool operator()(std::uint32_t voice) const { return function != nullptr && function(context, voice); }
};
} // namespace Processor
} // namespace Quilvane
