#pragma once
// Building the sliders' attribute maps: a copy of the base class's map under
// the class's own type name, and read-write entries over plain members.

#include "Utils/AttributesMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <type_traits>

namespace Quilvane::JuceQuilvaneLib::SliderMaps
{
using DeclarativeUI::AttributesHolder;
using DeclarativeUI::AttributesMap;
using DeclarativeUI::AttributeValue;

/** The entries of `base` under another type name. */
AttributesMap CopyOf(const AttributesMap& base, const std::string& typeName);

template <class T>
constexpr AttributesMap::Kind KindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return AttributesMap::Kind::kBool;
    else if constexpr (std::is_same_v<T, int>)
        return AttributesMap::Kind::kInt;
    else if constexpr (std::is_same_v<T, unsigned>)
        return AttributesMap::Kind::kUnsigned;
    else if constexpr (std::is_same_v<T, float>)
        return AttributesMap::Kind::kFloat;
    else if constexpr (std::is_same_v<T, juce::Colour>)
        return AttributesMap::Kind::kColour;
    else
        return AttributesMap::Kind::kText;
}

template <class T>
AttributeValue ToValue(const T& value)
{
    if constexpr (std::is_same_v<T, juce::Colour>)
        return AttributeValue(AttributeValue::Colour{value.getARGB()});
    else
        return AttributeValue(value);
}

template <class T>
T FromValue(const AttributeValue& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value.ToBool();
    else if constexpr (std::is_same_v<T, int>)
        return value.ToInt();
    else if constexpr (std::is_same_v<T, unsigned>)
        return value.ToUnsigned();
    else if constexpr (std::is_same_v<T, float>)
        return value.ToFloat();
    else if constexpr (std::is_same_v<T, juce::Colour>)
        return juce::Colour(value.ToColour());
    else
        return value.ToString();
}

/** A read-only text entry: its value is always `text`, writes are ignored. */
void Constant(AttributesMap& map, const std::string& name, const std::string& text);

/** An entry over `member` of the holder's part H (reached by a cross-cast,
    so a holder that is not an H throws std::bad_cast); a written value that
    differs is stored and, with `repaint`, the component repaints. */
template <class H, class T>
void Field(AttributesMap& map, const std::string& name, T H::*member, T defaultValue, bool repaint)
{
    AttributesMap::Entry& entry = map.GetOrAddEntry(name);
    entry.mKind = KindOf<T>();
    entry.mDefault = ToValue(defaultValue);
    entry.mGetter = [member](const AttributesHolder& holder) {
        return ToValue(dynamic_cast<const H&>(holder).*member);
    };
    entry.mSetter = [member, repaint](AttributesHolder& holder, const AttributeValue& value) {
        H& part = dynamic_cast<H&>(holder);
        const T converted = FromValue<T>(value);
        if (part.*member == converted)
            return;
        part.*member = converted;
        if (auto* component = dynamic_cast<juce::Component*>(&holder); repaint && component != nullptr)
            component->repaint();
    };
}

/** An entry over one member of a record the holder's part H holds (a
    shadow, an outline); a written value that differs is stored and the
    component repaints. */
template <class H, class R, class B, class T>
void RecordField(AttributesMap& map, const std::string& name, R H::*record, T B::*member, T defaultValue)
{
    AttributesMap::Entry& entry = map.GetOrAddEntry(name);
    entry.mKind = KindOf<T>();
    entry.mDefault = ToValue(defaultValue);
    entry.mGetter = [record, member](const AttributesHolder& holder) {
        const B& part = dynamic_cast<const H&>(holder).*record;
        return ToValue(part.*member);
    };
    entry.mSetter = [record, member](AttributesHolder& holder, const AttributeValue& value) {
        B& part = dynamic_cast<H&>(holder).*record;
        const T converted = FromValue<T>(value);
        if (part.*member == converted)
            return;
        part.*member = converted;
        if (auto* component = dynamic_cast<juce::Component*>(&holder))
            component->repaint();
    };
}
} // namespace Quilvane::JuceQuilvaneLib::SliderMaps
