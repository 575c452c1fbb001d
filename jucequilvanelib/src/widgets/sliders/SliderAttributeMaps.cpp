#include "widgets/sliders/SliderAttributeMaps.h"

namespace Quilvane::JuceQuilvaneLib::SliderMaps
{
AttributesMap CopyOf(const AttributesMap& base, const std::string& typeName)
{
    AttributesMap copy(typeName);
    base.ForEachEntry(
        [&copy](const std::string& name, const AttributesMap::Entry& entry) { copy.GetOrAddEntry(name) = entry; });
    return copy;
}
} // namespace Quilvane::JuceQuilvaneLib::SliderMaps
