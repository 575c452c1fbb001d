#pragma once
// The built-in wavetable's band-limited levels, made at build time by
// dsp_wavetable_records_generator (dsp/tools) with the engine's own
// band-limiting code and FFT set-ups, and built into the engine as data, so
// that no process spends its start-up computing them.

#include "oscillators/WavetableBandLimit.h"
#include "dsp/WavetableShapes.h"

#include <cstddef>
#include <cstdint>

namespace Quilvane::ChromalyShared::BuiltInWavetableRecords
{
/** Floats of one frame's nine levels. */
constexpr std::size_t kFloatsPerFrame = std::size_t(dsp::kWavetableLevelCount) * dsp::kWavetableFrameSize;
/** Floats of all the built-in frames' levels. */
constexpr std::size_t kFloatCount = std::size_t(dsp::WavetableShapes::kBuiltInFrameCount) * kFloatsPerFrame;

/** The bits of every level's floats: frame after frame, each frame's levels 0 to 8, each level's 2048 samples. */
extern const std::uint32_t kLevelBits[kFloatCount];

/** What the levels were made with on the build machine: the fingerprint
    (dsp::BandLimitFingerprint, dsp/tools) of the built-in frames' band-limiting there.
    A machine whose fingerprint differs (another CPU's FFT code) band-limits
    the same frames to levels that may differ in their last bits. */
extern const std::uint64_t kMadeWith;
/** The build machine as FFTW and the C library's maths pick their code by it
    (dsp::BandLimitMachine there). A machine alike here must band-limit with
    the fingerprint kMadeWith. */
extern const char kMadeOn[];
} // namespace Quilvane::ChromalyShared::BuiltInWavetableRecords
