#pragma once
// Counts and sizes read from GUI XML bounded at creation, so that a hostile
// or mistaken value is refused while the editor is built instead of
// overflowing a buffer size or driving a paint loop later.

#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
/** The attribute (style fallback) evaluated and rounded; the default when absent. A value outside
    minimum .. maximum throws "<owner>: <name> must be at least <minimum>." or "... at most <maximum>.". */
inline int GetBoundedIntAttribute(const std::string& owner, std::string_view name, const rapidxml::xml_node<>* element,
                                  const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared,
                                  int defaultValue, int minimum, int maximum)
{
    const double value =
        XMLUtils::GetDoubleAttributeMax(name, element, style, shared, defaultValue, std::numeric_limits<double>::max());
    const double rounded = std::round(value);
    if (!(rounded >= minimum))
        throw CException(owner + ": " + std::string(name) + " must be at least " + std::to_string(minimum) + ".",
                         "jucequilvanelib/src/widgets/analysis", __LINE__);
    if (!(rounded <= maximum))
        throw CException(owner + ": " + std::string(name) + " must be at most " + std::to_string(maximum) + ".",
                         "jucequilvanelib/src/widgets/analysis", __LINE__);
    return static_cast<int>(rounded);
}

/** The attributes of one element read with its style as fallback, as the tracers read them. */
struct ElementAttributes
{
    const rapidxml::xml_node<>* mElement;
    const rapidxml::xml_node<>* mStyle;
    const DeclarativeUI::SShared& mShared;

    juce::Colour Colour(const std::string& name, juce::Colour fallback) const
    {
        return AColour::FindColourAttribute(name, mElement, mStyle, mShared).value_or(fallback);
    }
    bool Flag(const std::string& name, bool fallback) const
    {
        return XMLUtils::GetBoolAttribute(name, mElement, mStyle, mShared, fallback);
    }
    /** A number up to the largest float. */
    double Number(const std::string& name, double fallback) const
    {
        return XMLUtils::GetDoubleAttributeMax(name, mElement, mStyle, mShared, fallback,
                                               std::numeric_limits<float>::max());
    }
};
} // namespace Quilvane::JuceQuilvaneLib
