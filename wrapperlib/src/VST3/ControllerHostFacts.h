#pragma once
// What the controller's initialisation learns of its host and its contents:
// written by ControllerLifecycle, read by the controller and its parts.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
struct ControllerHostFacts
{
    /** The host application's name (IHostApplication::getName). */
    std::string mHostName;
    /** HostDetection's code and coarse kind of that host. */
    std::int32_t mHostCode = 0;
    std::int32_t mHostKind = 0;
    /** The hardware controller chosen from the connected devices and the preference. */
    std::string mChosenControllerName;
    /** Beside the preferences of slot 0 (or the user's temporary folder). */
    std::string mTemporaryFolder;
    /** The product instrument's content version ("major.minor.bugfix") and generated version. */
    std::string mContentVersion;
    std::string mResourcesVersion;
    /** The controllers the controllers description names. */
    std::vector<std::string> mControllerNames;
    /** The parameter "Panic" of the product instrument; all bits set when there is none. */
    std::uint32_t mPanicParamId = 0xFFFFFFFFu;

    /** True inside the maker's AAX wrapper. */
    bool IsAAXHost() const { return mHostName == "Quilvane AAX Wrapper"; }
};
} // namespace Quilvane::WrapperLib
