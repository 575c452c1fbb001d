#include "widgets/curves/PointDrag.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
SPointDragAttributes SPointDragAttributes::Read(const rapidxml::xml_node<>* element, const std::string& what,
                                                DeclarativeUI::SShared& shared)
{
    SPointDragAttributes attributes;
    attributes.mStyle =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto precision = [&](const char* name, int& value) {
        if (const auto* text = XMLUtils::FindAttributeWithFallback(name, element, attributes.mStyle))
            value = std::atoi(text->value());
        // The drag divides the pointer's travel by the precision.
        if (value == 0)
            QUILVANE_THROW(what + ": " + name + " must not be 0.");
    };
    precision("mouse-precision", attributes.mMousePrecision);
    precision("mouse-precision-finetune", attributes.mFineMousePrecision);
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("line-color", element, attributes.mStyle))
        attributes.mLineColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("hl-line-color", element, attributes.mStyle))
        attributes.mHighlightLineColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
    return attributes;
}

int SPointDragAttributes::PrecisionFor(const juce::ModifierKeys& modifiers) const
{
    return modifiers.isPopupMenu() || modifiers.isCtrlDown() ? mFineMousePrecision : mMousePrecision;
}

void PointDrag::Press(int point, juce::Point<float> start, juce::Point<float> at, const juce::ModifierKeys& modifiers,
                      std::initializer_list<std::size_t> entries)
{
    mPoint = point;
    mStart = start;
    mPressed = at;
    mPrecision = mAttributes.PrecisionFor(modifiers);
    mGesture.BeginFor(entries);
}

juce::Point<float> PointDrag::Moved(juce::Point<float> now) const
{
    return {DraggedValue(mStart.x, mPressed.x, now.x, mPrecision),
            DraggedValue(mStart.y, mPressed.y, now.y, mPrecision)};
}

bool PointDrag::Release()
{
    mPressed = {};
    if (mPoint < 0)
        return false;
    mGesture.End();
    mPoint = -1;
    return true;
}

std::vector<unsigned> RequireParams(const rapidxml::xml_node<>* element, const std::string& what,
                                    DeclarativeUI::SShared& shared, std::size_t least)
{
    std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.size() < least)
        QUILVANE_THROW(what + ": needs " + std::to_string(least) + " parameters, not " + std::to_string(ids.size()) +
                       ".");
    return ids;
}

int NearestPoint(const juce::Point<float>* points, std::size_t count, juce::Point<float> at, float reach2)
{
    int nearest = -1;
    float best = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const juce::Point<float> d = points[i] - at;
        const float d2 = d.x * d.x + d.y * d.y;
        if (nearest < 0 || d2 < best)
        {
            nearest = static_cast<int>(i);
            best = d2;
        }
    }
    // A press at the edge of the reach is taken: the squares of float
    // distances lie a rounding above the square of the reach.
    return nearest >= 0 && best <= reach2 * (1.0f + 1e-5f) ? nearest : -1;
}

float DraggedValue(float start, float pressed, float now, int precision)
{
    const float value = start + (pressed - now) / static_cast<float>(precision);
    return std::max(0.0f, std::min(1.0f, value));
}

float BoundValue(const DeclarativeUI::IViewControlled& binding, std::size_t entry)
{
    const DeclarativeUI::IParameterController* controller = binding.GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

bool TakesMouse(const juce::Component& component, bool reactWhenDisabled)
{
    return reactWhenDisabled || component.isEnabled();
}
} // namespace Quilvane::JuceQuilvaneLib
