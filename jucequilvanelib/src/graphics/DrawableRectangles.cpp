#include "graphics/DrawableRectangles.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
bool PaintLookAsRectangles(const ADrawable& look, juce::Graphics& g, const juce::AffineTransform& transform)
{
    if (transform.mat01 != 0.0f || transform.mat10 != 0.0f)
        return false;
    const FilledDrawable& background = look.GetBackground();
    const FilledDrawable& foreground = look.GetForeground();
    const StrokeDrawable& border = look.GetBorder();
    const DrawableShape fill = look.GetDrawBounds({});
    if (fill.kind != DrawableShape::Kind::Rectangle || background.IsGradientEnabled() ||
        foreground.IsGradientEnabled() || (look.IsTextDisplayed() && !look.GetTextPart().IsNothingToDraw()))
        return false;
    // The border is the stroke of the rectangle's outline inset by half its
    // thickness (ADrawable::GetBorderShape): a ring of the thickness inside it.
    const juce::Rectangle<float> rect = look.GetOwnRect();
    const bool ring = look.IsBorderVisible() && look.GetBorderSides() != 0 && !border.IsInvisible();
    const float thickness = std::max(border.GetThickness(), 0.1f);
    if (ring && (border.IsGradientEnabled() || border.GetDashLength() > 0.0f ||
                 look.GetBorderSides() != ADrawable::kAllSides || look.GetRoundedCorners() != 0 ||
                 !(rect.getWidth() > 2.0f * thickness) || !(rect.getHeight() > 2.0f * thickness)))
        return false;
    const auto fillRect = [&](juce::Rectangle<float> r) { g.fillRect(r.transformedBy(transform)); };
    const auto fillPart = [&](const FilledDrawable& part) {
        if (fill.bounds.getWidth() <= 0 || fill.bounds.getHeight() <= 0 || part.GetColour().getAlpha() == 0)
            return;
        g.setColour(part.GetColour());
        fillRect(fill.bounds);
    };
    fillPart(background);
    if (ring)
    {
        g.setColour(border.GetColour());
        fillRect(rect.withHeight(thickness));
        fillRect(rect.withTop(rect.getBottom() - thickness));
        const juce::Rectangle<float> sides = rect.reduced(0.0f, thickness);
        fillRect(sides.withWidth(thickness));
        fillRect(sides.withLeft(sides.getRight() - thickness));
    }
    fillPart(foreground);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
