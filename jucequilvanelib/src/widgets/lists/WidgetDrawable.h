#pragma once
// Small helpers the list and overlay widgets share: the drawable of a widget
// that has one, and the strict boolean reading of their attributes.

#include <string>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class ADrawable;

/** The normal-look drawable of a drawn component or a button; null for any
    other component (and for null). */
ADrawable* DrawableOf(juce::Component* component);

/** "1" and "true" are true, "0" and "false" false; any other text throws
    CException "Invalid boolean value <text> for attribute <attribute>". */
bool ParseStrictBool(const std::string& text, const std::string& attribute);
} // namespace Quilvane::JuceQuilvaneLib
