#include "SemiToneToFreqMapping.h"

#include <cmath>

namespace Quilvane
{
namespace MappingTools
{
SemiToneToFreqMapping::SemiToneToFreqMapping(float base, float semitones)
    : mBase(base), mSpan(semitones), mTwelfth(0.083333336f), mInvBase(1.0f / base), mInvSpan(1.0f / semitones)
{
}

float SemiToneToFreqMapping::Map(float position) const
{
    return mBase * std::exp2(position * mSpan * mTwelfth);
}

float SemiToneToFreqMapping::InverseMap(float value) const
{
    return std::log2(value * mInvBase) * (mInvSpan * 12.0f);
}

float SemiToneToFreqMapping::GetOrder() const
{
    return mBase;
}

float SemiToneToFreqMapping::GetCenter() const
{
    return mSpan + 1.0f;
}

bool SemiToneToFreqMapping::IsRaw() const
{
    return true;
}
} // namespace MappingTools
} // namespace Quilvane
