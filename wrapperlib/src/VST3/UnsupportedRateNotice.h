#pragma once
// The notice shown when the host's sample rate lies outside the processor's
// range: its title, its text naming the range, and its single "Ok" action.

#include <functional>
#include <string>

namespace Quilvane::WrapperLib
{
struct UnsupportedRateNotice
{
    std::string mTitle;
    std::string mText;
    /** The "Ok" button: answers true, which closes the notice. */
    std::function<bool()> mOk;
    bool mVisible = false;
};

/** The notice for a range in Hz (whole numbers). */
UnsupportedRateNotice MakeUnsupportedRateNotice(float minimumRate, float maximumRate);
} // namespace Quilvane::WrapperLib
