#include "widgets/sliders/common/SliderAttributeMaps.h"

namespace Quilvane::JuceQuilvaneLib::SliderMaps
{
AttributesMap CopyOf(const AttributesMap& base, const std::string& typeName)
{
    AttributesMap copy(typeName);
    base.ForEachEntry(
        [&copy](const std::string& name, const AttributesMap::Entry& entry) { copy.GetOrAddEntry(name) = entry; });
    return copy;
}

void Constant(AttributesMap& map, const std::string& name, const std::string& text)
{
    AttributesMap::Entry& entry = map.GetOrAddEntry(name);
    entry.mKind = AttributesMap::Kind::kText;
    entry.mDefault = AttributeValue(text);
    entry.mGetter = [text](const AttributesHolder&) { return AttributeValue(text); };
    entry.mSetter = [](AttributesHolder&, const AttributeValue&) {};
}
} // namespace Quilvane::JuceQuilvaneLib::SliderMaps
