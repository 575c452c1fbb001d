#include "DeclarativeUI/ShadowEffect.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
void ShadowEffect::ParseFromXML(ShadowEffect& shadow, const rapidxml::xml_node<>* element,
                                const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared,
                                const std::string& prefix)
{
    shadow.mEnabled = XMLUtils::GetBoolAttribute(prefix + "shadow", element, style, shared, false);
    const std::string colour = XMLUtils::GetExpandedAttribute(element, "shadow-color", shared, "", style, prefix);
    if (!colour.empty())
        shadow.mColour = AColour::ParseColour(shared, colour);
    shadow.mRadius = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax(prefix + "shadow-radius", element, style, shared, shadow.mRadius, FLT_MAX));
    const std::string offset = XMLUtils::GetExpandedAttribute(element, "shadow-offset", shared, "", style, prefix);
    if (offset.empty())
        return;
    const std::size_t comma = offset.find(',');
    if (comma == std::string::npos || offset.find(',', comma + 1) != std::string::npos)
        throw CException("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + offset + "\".",
                         "jucequilvanelib/src/graphics/ShadowEffect", __LINE__);
    shadow.mOffset = {static_cast<int>(XMLUtils::GetDoubleConstant(offset.substr(0, comma), shared)),
                      static_cast<int>(XMLUtils::GetDoubleConstant(offset.substr(comma + 1), shared))};
}

namespace ShadowRenderer
{
void DrawPath(juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
              bool inside)
{
    const juce::DropShadow shadow(colour, radius, offset);
    if (!inside)
    {
        shadow.drawForPath(g, path);
        return;
    }
    // Inside: the shadow of everything around the shape, seen through it.
    juce::Path around;
    around.addRectangle(
        path.getBounds().expanded(static_cast<float>(radius + std::abs(offset.x) + std::abs(offset.y) + 2)));
    around.addPath(path);
    around.setUsingNonZeroWinding(false);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(path);
    shadow.drawForPath(g, around);
}

void DrawRectangle(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, int radius,
                   juce::Point<int> offset, bool inside)
{
    if (!inside)
    {
        juce::DropShadow(colour, radius, offset).drawForRectangle(g, area.toNearestInt());
        return;
    }
    juce::Path path;
    path.addRectangle(area);
    DrawPath(g, path, colour, radius, offset, true);
}

void DrawEllipse(juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, int radius,
                 juce::Point<int> offset, bool inside)
{
    juce::Path path;
    path.addEllipse(area);
    DrawPath(g, path, colour, radius, offset, inside);
}
} // namespace ShadowRenderer
} // namespace Quilvane::JuceQuilvaneLib
