#include "VST3/UnsupportedRateNotice.h"

#include "VST3/NKSInterfaces.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
UnsupportedRateNotice MakeUnsupportedRateNotice(float minimumRate, float maximumRate)
{
    UnsupportedRateNotice notice;
    notice.mTitle = kUnsupportedSampleRateTitle;
    notice.mText = "This sample rate is not supported. Please select a sample rate between " +
                   std::to_string(static_cast<std::int64_t>(minimumRate)) + " Hz and " +
                   std::to_string(static_cast<std::int64_t>(maximumRate)) + " Hz.";
    notice.mOk = [] { return true; };
    notice.mVisible = true;
    return notice;
}
} // namespace Quilvane::WrapperLib
