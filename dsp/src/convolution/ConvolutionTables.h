#pragma once
// The fixed tables of the convolution unit, read by the convolution reverb
// when it configures its engine, and the handle of the impulse resampler.

#include <libresample.h>

#include <cstdint>

namespace Quilvane::dsp
{
/** One partition size of the engine's plan. */
struct ConvolutionPartitionSize
{
    std::uint32_t length;
    /** The most partitions of that length. */
    std::uint32_t maxCount;
    /** The worker group that computes them. */
    std::int32_t workerGroup;
};

inline constexpr ConvolutionPartitionSize kConvolutionPartitionSizes[4] = {
    {1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 8, 1}};

/** The convolution reverb's parameter names, in order. */
inline constexpr const char* kConvolutionReverbParameterNames[10] = {"Wet",
                                                                     "IRGain",
                                                                     "PreDelayMs",
                                                                     "Decay",
                                                                     "Stretch",
                                                                     "LengthFactor",
                                                                     "EngineCrossfadeDuration",
                                                                     "ImpulseUpdateBehaviour",
                                                                     "ImpulseUpdatePollingTime",
                                                                     "ImpulseFadeBehaviour"};

/** Owns a libresample handle and closes it on destruction (a user links
    libresample). */
struct ResamplerHandle
{
    void* handle = nullptr;

    ResamplerHandle() = default;
    explicit ResamplerHandle(void* h) : handle(h) {}
    ResamplerHandle(const ResamplerHandle&) = delete;
    ResamplerHandle& operator=(const ResamplerHandle&) = delete;
    ~ResamplerHandle()
    {
        if (handle != nullptr)
            resample_close(handle);
    }
};
} // namespace Quilvane::dsp
