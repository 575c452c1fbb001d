#pragma once
// The placement rule of a component relative to a reference component: an
// explicit position, or an alignment of the component's edges to the
// reference's edges (outside or inside, or centred) with paddings. Placing
// stores the position as fractions of the parent's size, so it follows the
// parent's resizes.

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

struct ReferencePosition
{
    /** The alignment code of no alignment. */
    static constexpr int kNoAlignment = 128;

    virtual ~ReferencePosition() = default;

    bool mChangeComponentPosition = true;
    std::unordered_map<std::string, juce::Component*> mReferences;
    std::string mReferenceName;
    int mAlignment = kNoAlignment;
    int mPaddingX = 0;
    int mPaddingY = 0;
    /** Explicit pixels as read; fractions of the parent's size once placed; -1 unset. */
    float mPositionX = -1.0f;
    float mPositionY = -1.0f;
    std::vector<std::string> mContainerNames;
    bool mExplicitPositions = false;
};

/** The code of an alignment text: "0" none, "C" centred, else up to two
    parts, "C" or a side letter T, B, L, R followed by O (outside) or another
    letter (inside). Throws CException "bad alignment syntax for reference
    position: "<text>"" for an empty or malformed text. */
int ParseReferenceAlignment(const std::string& text);

/** Reads "rf-x", "rf-y", "rf-alignment", "rf-padding-alignment",
    "rf-change-comp-pos" and their older names into the rule. */
void ReadReferencePosition(ReferencePosition& rule, const rapidxml::xml_node<>* element,
                           const rapidxml::xml_node<>* style, const std::string& componentName, SShared& shared);

/** Places the component by the rule inside its parent and stores the
    position as fractions of the parent's size; nothing without a reference
    component. Throws CException when the component would leave its parent. */
void InitRefPosition(ReferencePosition& rule, juce::Component& component);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
