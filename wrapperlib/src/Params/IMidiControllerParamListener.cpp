#include "Params/IMidiControllerParamListener.h"

#include "Params/MusicalText.h"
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
        // The host's text of the value (its automation lane, the editor's label): a
        // frequency, time, pitch or pan carries its unit, a share or level keeps it apart.
        const MappingTools::PotardMapping& mapping = descriptor.mMapping;
        const std::string& name =
            descriptor.mDisplayName.str().empty() ? descriptor.mName.str() : descriptor.mDisplayName.str();
        const MusicalKind kind =
            descriptor.mUnit.str().empty()
                ? MusicalKind::kPlain
                : MusicalKindOf(descriptor.mUnit.str(), name, mapping.GetMinimum(), mapping.GetMaximum());
        if (kind == MusicalKind::kPlain)
            return FormatValue(mapping.GetValue(position), mapping.GetFirstUserValue()) + unit;
        const std::string text = MusicalText(kind, static_cast<double>(mapping.GetValue(position)));
        return TextCarriesUnit(kind) ? text : text + unit;
    }
    // Items are chosen without flipping.
    const float scaled = position * static_cast<float>(count);
    std::size_t index = 0;
    if (scaled > 0.0f)
        index = scaled >= static_cast<float>(count) ? count - 1 : static_cast<std::size_t>(scaled);
    return descriptor.mItemList->mTexts[index] + unit;
}
} // namespace Quilvane::WrapperLib
