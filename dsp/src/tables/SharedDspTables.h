#pragma once
// Lookup tables that several engine parts share, built once when the
// processor library is loaded and never changed: the anti-aliasing filters of
// the oversampler and of the convolution reverb, keyed by the integer factor
// between two sample rates, and two small constants.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quilvane::dsp
{
/** An IIR low-pass as a cascade of second-order sections:
    gain × Π (1 + b z⁻¹ + z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²), with a gain of 1 at
    DC. */
struct IIRDesign
{
    /** Overall scale of the cascade. */
    float mGain = 0.0f;
    /** One b per section. */
    std::vector<float> mNumerator;
    /** (a1, a2) for each section in order. */
    std::vector<float> mDenominator;
    /** The delay in samples that the user compensates. */
    std::int32_t mLatency = 0;
    std::int32_t mSectionCount = 0;
};

/** A symmetric FIR low-pass kernel whose taps sum to 1. */
using FIRKernel = std::vector<float>;

using IIRTable = std::unordered_map<int, IIRDesign>;
using FIRTable = std::unordered_map<int, FIRKernel>;

/** The convolution reverb's filters, for factors 2, 4, 6 and 8. */
const IIRTable& ReverbIIRTable();
/** The oversampler's IIR-mode filters, for factors 2, 4, 6, 8, 16 and 32. */
const IIRTable& OversamplerIIRTable();
/** The oversampler's FIR-mode kernels (48 × factor + 1 taps), for factors 2,
    4, 6, 8, 16 and 32. */
const FIRTable& OversamplerFIRTable();

/** The design of a factor, or the fallback for a factor without one: a single
    section with gain 0 and all coefficients 0 (silence), latency 0. */
const IIRDesign& FindIIRDesign(const IIRTable& table, int factor);
/** The kernel of a factor, or the fallback {1.0} (the signal passes
    unchanged) for a factor without one. */
const FIRKernel& FindFIRKernel(const FIRTable& table, int factor);

/** Note divisions handed to the tempo-synced generators of the insert
    effects: 8, 4, 2, 1, 0.5, ... 0.03125, each half the one before. */
inline constexpr std::array<float, 9> kNoteDivisions = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

/** The curve factor of the segment shaping of the 64-point function
    envelopes. */
inline constexpr float kEnvelopeCurveFactor = 0.2872169f;
} // namespace Quilvane::dsp
