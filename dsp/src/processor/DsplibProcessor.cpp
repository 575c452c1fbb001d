#include "processor/DsplibProcessor.h"

#include "CLog.h"
#include "Resources.h"

#include <cmath>
#include <cstdio>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** The float nearest 11/44100: 11 frames per 44100 Hz, i.e. slices of about
    1 ms counted in groups of four frames. */
constexpr float kSliceGroupsPerHertz = 11.0f / 44100.0f;
/** Keeps the rounding below within the range of a long even for a host that
    has written an absurd maximum rate into the record. */
constexpr float kMaxSliceGroups = 1.0e9f;

/** The library's process-wide objects (the resource lookup and the logger,
    made on first use) go with the library: a host that loads and unloads it
    keeps nothing of it allocated. */
__attribute__((destructor)) void ReleaseLibrarySingletons()
{
    CSingleton<Quilvane::Resources>::DestroyInstance();
    CSingleton<CLog>::DestroyInstance();
}
} // namespace

float ClampSampleRate(float sampleRate, float minRate, float maxRate)
{
    if (!(sampleRate >= minRate))
        return minRate;
    return sampleRate > maxRate ? maxRate : sampleRate;
}

uint32_t ComputeSliceSize(float sampleRate, float minRate, float maxRate)
{
    float groups = ClampSampleRate(sampleRate, minRate, maxRate) * kSliceGroupsPerHertz;
    if (!(groups < kMaxSliceGroups))
        groups = std::isnan(groups) ? 0.0f : kMaxSliceGroups;
    // lroundf rounds halves away from zero.
    const long rounded = std::lround(groups);
    const long frames = rounded * 4;
    return frames < 5 ? 4u : static_cast<uint32_t>(frames);
}

void ReportProcessorException(IProcessorHandler* handler, const char* operation, const char* what) noexcept
{
    char text[512];
    std::snprintf(text, sizeof(text), "%s: exception caught: %s", operation, what != nullptr ? what : "");
    try
    {
        if (handler != nullptr)
            handler->Log(text, IProcessorHandler::kLogError);
        else
            CLog::LogParts("external", CLog::kError, static_cast<const char*>(text));
    }
    catch (...)
    {
        // Reporting must not let anything escape the library either.
    }
}
} // namespace Processor
} // namespace Quilvane
