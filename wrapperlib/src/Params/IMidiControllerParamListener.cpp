#include "Params/IMidiControllerParamListener.h"

#include "Params/NumberText.h"

namespace Quilvane::WrapperLib
{
std::string IMidiControllerParamListener::GetValueText(std::uint32_t id, const ParamValue& value, bool withUnit) const
{
    return DescriptorValueText(GetParamDescriptor(id), value, withUnit);
}

std::string DescriptorValueText(const ParameterDescriptor& descriptor, const ParamValue& value, bool withUnit)
{
    const std::string unit = withUnit && !descriptor.mUnit.empty() ? " " + descriptor.mUnit : std::string();
    const std::size_t count = descriptor.GetItemCount();
    const float position = value.GetFloat();
    if (count < 1)
    {
        const MappingTools::PotardMapping& mapping = descriptor.mMapping;
        return FormatValue(mapping.GetValue(position), mapping.GetFirstUserValue()) + unit;
    }
    // Items are chosen without flipping.
    const float scaled = position * static_cast<float>(count);
    std::size_t index = 0;
    if (scaled > 0.0f)
        index = scaled >= static_cast<float>(count) ? count - 1 : static_cast<std::size_t>(scaled);
    return descriptor.mItemList->mTexts[index] + unit;
}
} // namespace Quilvane::WrapperLib
