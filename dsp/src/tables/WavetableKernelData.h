#pragma once
// The low-pass kernels that band-limit a wavetable frame into its mip-map
// levels 1 to 8, written by tools/gen_wavetable_kernels.py into
// WavetableKernelData.cpp. Each kernel is symmetric; only its half is
// stored, centre tap first.

#include <cstdint>

namespace Quilvane::dsp::WavetableKernelData
{
/** One kernel per band-limited level (levels 1 to 8). */
constexpr std::uint32_t kLevelKernelCount = 8;

/** Taps of each half kernel (centre included): the full kernel of level
    k + 1 has 2 * kHalfLengths[k] - 1 taps. */
extern const std::uint32_t kHalfLengths[kLevelKernelCount];
/** The half kernels, centre tap first, then the taps at distance 1, 2, ... */
extern const float* const kHalfKernels[kLevelKernelCount];
} // namespace Quilvane::dsp::WavetableKernelData
