#include "tables/SharedDspTables.h"

#include "tables/FilterTableData.h"

namespace Quilvane::dsp
{
namespace
{
struct SharedTables
{
    IIRTable mReverbIIR;
    IIRTable mOversamplerIIR;
    FIRTable mOversamplerFIR;
    IIRDesign mFallbackIIR;
    FIRKernel mFallbackFIR{1.0f};

    SharedTables()
    {
        using namespace FilterTableData;
        Fill(mReverbIIR, kReverbIIR, kReverbIIRCount);
        Fill(mOversamplerIIR, kOversamplerIIR, kOversamplerIIRCount);
        for (std::size_t i = 0; i < kOversamplerFIRCount; ++i)
        {
            const FIRKernelData& data = kOversamplerFIR[i];
            mOversamplerFIR.emplace(data.mFactor, FIRKernel(data.mTaps, data.mTaps + data.mTapCount));
        }

        mFallbackIIR.mNumerator = {0.0f};
        mFallbackIIR.mDenominator = {0.0f, 0.0f};
        mFallbackIIR.mSectionCount = 1;
    }

    static void Fill(IIRTable& table, const FilterTableData::IIRDesignData* data, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const FilterTableData::IIRDesignData& row = data[i];
            IIRDesign design;
            design.mGain = row.mGain;
            design.mNumerator.assign(row.mNumerator, row.mNumerator + row.mSectionCount);
            design.mDenominator.assign(row.mDenominator, row.mDenominator + 2 * row.mSectionCount);
            design.mLatency = row.mLatency;
            design.mSectionCount = row.mSectionCount;
            table.emplace(row.mFactor, std::move(design));
        }
    }
};

// Built once, under the one-time guard of a function-local static, by the
// first caller, which is this file's load-time initialiser below, so that no
// audio thread ever builds (allocates) it.
const SharedTables& Tables()
{
    static const SharedTables tables;
    return tables;
}

[[maybe_unused]] const SharedTables& gBuiltAtLoad = Tables();
} // namespace

const IIRTable& ReverbIIRTable()
{
    return Tables().mReverbIIR;
}

const IIRTable& OversamplerIIRTable()
{
    return Tables().mOversamplerIIR;
}

const FIRTable& OversamplerFIRTable()
{
    return Tables().mOversamplerFIR;
}

const IIRDesign& FindIIRDesign(const IIRTable& table, int factor)
{
    const auto found = table.find(factor);
    return found != table.end() ? found->second : Tables().mFallbackIIR;
}

const FIRKernel& FindFIRKernel(const FIRTable& table, int factor)
{
    const auto found = table.find(factor);
    return found != table.end() ? found->second : Tables().mFallbackFIR;
}
} // namespace Quilvane::dsp
