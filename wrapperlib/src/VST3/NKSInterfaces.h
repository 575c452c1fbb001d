#pragma once
// The controller's process-wide identifiers: the NKS interfaces it answers or
// asks its host for, the processor class it reports and the title of the
// unsupported-sample-rate notice.

#include "pluginterfaces/base/funknown.h"

namespace nks
{
/** The NKS face a host asks the plug-in for (its operations come with the NKS callbacks). */
class INKS1Plugin : public Steinberg::FUnknown
{
public:
    static const Steinberg::FUID iid;
};

/** The NKS metadata face a host asks the plug-in for. */
class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    static const Steinberg::FUID iid;
};
} // namespace nks

namespace Quilvane::WrapperLib
{
/** The interface the controller asks an NKS host's context for. */
extern const Steinberg::FUID kNKSHostNotificationIid;
/** The processor class the compatibility answer reports ("Qlvn", "DUZI", "ZQRT", "Proc"). */
extern const Steinberg::FUID kProcessorClassId;
/** The title of the notice shown when the host's rate lies outside the processor's range. */
inline constexpr const char* kUnsupportedSampleRateTitle = "Unsupported Sample Rate";
} // namespace Quilvane::WrapperLib
