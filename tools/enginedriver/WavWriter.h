#pragma once
// Writes interleaved 32-bit float audio as a RIFF/WAVE file (format 3, IEEE
// float, with the "fact" chunk such files carry).

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane
{
namespace EngineDriver
{
/** Writes `interleaved` (channels × frames floats) to `path`. False, with the
    reason in `error`, when the file cannot be written or is too large for a
    RIFF file. */
bool WriteFloatWav(const std::string& path, const std::vector<float>& interleaved, uint32_t channels,
                   uint32_t sampleRate, std::string& error);
} // namespace EngineDriver
} // namespace Quilvane
