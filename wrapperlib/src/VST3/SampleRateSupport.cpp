#include "VST3/SampleRateSupport.h"

#include "VST3/NKSInterfaces.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::WrapperLib
{
void SampleRateSupport::Adopt(float minimum, float maximum)
{
    if (minimum > 0.0f && maximum >= minimum)
    {
        mMinimum = minimum;
        mMaximum = maximum;
    }
}

float SampleRateSupport::Clamp(float rate) const
{
    return std::isnan(rate) ? mMinimum : std::clamp(rate, mMinimum, mMaximum);
}

void SampleRateSupport::ShowNotice()
{
    mNotice = MakeUnsupportedRateNotice(mMinimum, mMaximum);
    ++mRestartRequests;
}

void SampleRateSupport::HideNotice()
{
    if (mNotice.mTitle == kUnsupportedSampleRateTitle)
        mNotice.mVisible = false;
}
} // namespace Quilvane::WrapperLib
