#pragma once
// The controller's process-wide identifiers: the NKS interfaces it answers or
// asks its host for, the processor class it reports and the title of the
// unsupported-sample-rate notice.

#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace Steinberg
{
class IBStream;
}

namespace nks
{
/** The NKS face a host asks the plug-in for: the host's vendor requests. */
class INKS1Plugin : public Steinberg::FUnknown
{
public:
    /** 1 when the request (index, value, data) was handled, else 0. */
    virtual Steinberg::int32 PLUGIN_API HandleVendorRequest(Steinberg::int32 index, Steinberg::int64 value,
                                                            void* ptr) = 0;
    static const Steinberg::FUID iid;
};

/** The NKS metadata face a host asks the plug-in for. */
class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    /** Writes the parameter metadata document (MessagePack) to the stream. */
    virtual Steinberg::tresult PLUGIN_API getNKSMetadata(Steinberg::IBStream* stream) = 0;
    static const Steinberg::FUID iid;
};
} // namespace nks

namespace Quilvane::WrapperLib
{
/** The interface the controller asks an NKS host's context for. */
extern const Steinberg::FUID kNKSHostNotificationIid;

/** The NKS host's notification face: (index, value, data, float) → non-zero when accepted. */
class INKSHostNotification : public Steinberg::FUnknown
{
public:
    virtual std::intptr_t PLUGIN_API Notify(Steinberg::int32 index, Steinberg::int64 value, void* ptr, float opt) = 0;
};
/** The processor class the compatibility answer reports ("Qlvn", "DUZI", "ZQRT", "Proc"). */
extern const Steinberg::FUID kProcessorClassId;
/** The title of the notice shown when the host's rate lies outside the processor's range. */
inline constexpr const char* kUnsupportedSampleRateTitle = "Unsupported Sample Rate";
} // namespace Quilvane::WrapperLib
