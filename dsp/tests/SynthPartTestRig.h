// The synth part tests' channel buffers: one block of a part's channel with its marker,
// output channels with the pointer list a context takes, a buffer as the measuring
// helpers take it.
#pragma once

#include "framework/AlignedAllocator.h"

#include <cstdint>
#include <vector>

namespace synthparttest
{
using Quilvane::dsp::AlignedFloatVector;

/** One block of a channel, with the float before it (the channel's marker)
    addressable. */
struct PartChannel
{
    explicit PartChannel(std::uint32_t frames, float value = 0.0f, float marker = 0.0f) : storage(frames + 4, value)
    {
        storage[3] = marker;
    }
    float* data() { return storage.data() + 4; }
    AlignedFloatVector storage;
};

/** Output channel buffers and the pointer list a context takes. */
struct Outputs
{
    Outputs(std::uint32_t count, std::uint32_t frames) : buffers(count, AlignedFloatVector(frames, 0.0f))
    {
        for (auto& b : buffers)
            pointers.push_back(b.data());
    }
    std::vector<AlignedFloatVector> buffers;
    std::vector<float*> pointers;
};

/** A buffer as the measuring helpers take it. */
inline std::vector<float> Vec(const AlignedFloatVector& x)
{
    return std::vector<float>(x.begin(), x.end());
}
} // namespace synthparttest
