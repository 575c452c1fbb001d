#pragma once
// The product's sample manager: plain sample files decode as every sample
// manager does; the maker's ".vexx" sample files are read whole and decoded
// from memory.

#include "samples/SampleManager.h"

namespace Quilvane
{
namespace Processor
{
class VornakSampleManager final : public engine::EngineSampleManager
{
public:
    VornakSampleManager() = default;
    /** Stops the worker before this class's part of the object goes: a load it runs calls
        LoadSample, which the base's destructor would otherwise see change under it. */
    ~VornakSampleManager() override { StopWorker(); }
    VornakSampleManager(const VornakSampleManager&) = delete;
    VornakSampleManager& operator=(const VornakSampleManager&) = delete;

    /** A path containing ".vexx" is decoded from memory, at most 60 s; a
        file that cannot be decoded, or that holds samples that are not
        finite, empties the slot (logged). Any other path loads as a plain
        file. Never throws. */
    void LoadSample(std::uint32_t slot, const std::string& path) override;

private:
    /** Decodes the file image; null when it holds less than 1 ms of audio.
        Throws when the file cannot be read or decoded. */
    SamplePtr DecodeFromMemory(const std::string& path);
};
} // namespace Processor
} // namespace Quilvane
