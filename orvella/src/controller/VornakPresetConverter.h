#pragma once
// The product's preset converter: brings presets of older versions of the
// product and of sibling instruments of the same framework up to the current
// parameter set. Stateless; one process-wide instance serves every controller.

#include "VST3/VersionnedPresetConverter.h"

namespace Quilvane
{
class VornakPresetConverter : public WrapperLib::VersionnedPresetConverter
{
public:
    /** True when the version-dependent steps or the engine clean-up changed something. */
    bool Convert(WrapperLib::PresetConversionContext& context) const override;

    /** The process-wide instance. */
    static VornakPresetConverter& Instance();
};
} // namespace Quilvane
