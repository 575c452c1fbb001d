#pragma once

// The interface through which a host learns which earlier plug-ins a
// module's classes replace: the object writes a JSON description of the
// replacements into the given stream.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg {

class IPluginCompatibility : public FUnknown
{
public:
    // Writes the compatibility JSON (UTF-8) into `stream`.
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace Steinberg
