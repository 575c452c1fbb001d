#pragma once
// The attribute-map entries the slider features add beside the plain fields
// of SliderMaps: image keys of the slider, enumerations stored as unsigned
// numbers with a text parser, and 64-bit unsigned counts.

#include "widgets/sliders/common/SliderAttributeMaps.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib::FeatureMaps
{
using SliderMaps::AttributesHolder;
using SliderMaps::AttributesMap;
using SliderMaps::AttributeValue;
using SliderMaps::Field;

/** An entry over the slider's image key: the getter answers the key's file,
    the setter registers a file for it. */
void Image(AttributesMap& map, const std::string& key);

/** A field of an unsigned-like type (an enumeration, a 64-bit count) shown as
    an unsigned number. */
template <class H, class T>
AttributesMap::Entry& UnsignedField(AttributesMap& map, const std::string& name, T H::*member, T defaultValue)
{
    AttributesMap::Entry& entry = map.GetOrAddEntry(name);
    entry.mKind = AttributesMap::Kind::kUnsigned;
    entry.mDefault = AttributeValue(static_cast<unsigned>(defaultValue));
    entry.mGetter = [member](const AttributesHolder& holder) {
        return AttributeValue(static_cast<unsigned>(dynamic_cast<const H&>(holder).*member));
    };
    entry.mSetter = [member](AttributesHolder& holder, const AttributeValue& value) {
        H& part = dynamic_cast<H&>(holder);
        const T converted = static_cast<T>(value.ToUnsigned());
        if (part.*member != converted)
            part.*member = converted;
    };
    return entry;
}

/** An enumeration whose text is read by `parse` (text, component name),
    which throws for an unknown text. */
template <class H, class E>
void Enum(AttributesMap& map, const std::string& name, E H::*member, E defaultValue,
          E (*parse)(const std::string&, const std::string&))
{
    UnsignedField(map, name, member, defaultValue).mParser = [parse](const std::string& text) {
        return AttributeValue(static_cast<unsigned>(parse(text, "slider")));
    };
}

/** A 64-bit unsigned count. */
template <class H>
void Unsigned64(AttributesMap& map, const std::string& name, std::uint64_t H::*member, std::uint64_t defaultValue)
{
    UnsignedField(map, name, member, defaultValue);
}
} // namespace Quilvane::JuceQuilvaneLib::FeatureMaps
