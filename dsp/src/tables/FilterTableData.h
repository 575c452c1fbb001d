#pragma once
// The raw coefficients of the engine's anti-aliasing filters, written by
// tools/gen_filter_tables.py into FilterTableData.cpp. SharedDspTables builds
// its lookup tables from these arrays.

#include <cstddef>

namespace Quilvane::dsp::FilterTableData
{
/** One IIR cascade: gain × Π (1 + b z⁻¹ + z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²). */
struct IIRDesignData
{
    int mFactor;
    float mGain;
    int mLatency;
    int mSectionCount;
    /** One b per section. */
    const float* mNumerator;
    /** (a1, a2) per section. */
    const float* mDenominator;
};

/** One symmetric FIR kernel. */
struct FIRKernelData
{
    int mFactor;
    int mTapCount;
    const float* mTaps;
};

extern const IIRDesignData* const kReverbIIR;
extern const std::size_t kReverbIIRCount;
extern const IIRDesignData* const kOversamplerIIR;
extern const std::size_t kOversamplerIIRCount;
extern const FIRKernelData* const kOversamplerFIR;
extern const std::size_t kOversamplerFIRCount;
} // namespace Quilvane::dsp::FilterTableData
