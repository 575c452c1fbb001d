#include "Tutorials/TutoFocusGeometry.h"

#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
int Saturate(double value)
{
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::isnan(value) ? 0.0 : std::min(kMax, std::max(kMin, value)));
}

void AddGrown(juce::RectangleList<int>& list, const std::vector<juce::Rectangle<int>>& rects, int width, int height)
{
    for (const juce::Rectangle<int>& rect : rects)
        if (rect.getWidth() > 0 && rect.getHeight() > 0)
            list.add(GrowCutout(rect, width, height));
}
} // namespace

juce::Rectangle<int> ScaleZoneRect(juce::Rectangle<int> rect, float scale)
{
    const double s = scale;
    const int left = Saturate(std::floor(rect.getX() * s));
    const int top = Saturate(std::floor(rect.getY() * s));
    const int right = Saturate(std::ceil((static_cast<double>(rect.getX()) + rect.getWidth()) * s));
    const int bottom = Saturate(std::ceil((static_cast<double>(rect.getY()) + rect.getHeight()) * s));
    return {left, top, Saturate(static_cast<double>(right) - left), Saturate(static_cast<double>(bottom) - top)};
}

juce::Rectangle<int> GrowCutout(juce::Rectangle<int> rect, int width, int height)
{
    const int x = rect.getX();
    const int y = rect.getY();
    const int w = rect.getWidth();
    const int h = rect.getHeight();
    const int dx = x < 5 ? 4 - x : 0;
    const int dy = y < 5 ? 4 - y : 0;
    return {x + dx, y + dy, w - dx - 4 + (x + w - dx < width - 4 ? 4 : 0),
            h - dy - 4 + (y + h - dy < height - 4 ? 4 : 0)};
}

FocusGeometry ComputeFocusGeometry(const FocusGeometryInput& input)
{
    FocusGeometry geometry;
    AddGrown(geometry.cutouts, input.focusedComponents, input.width, input.height);
    AddGrown(geometry.cutouts, input.popups, input.width, input.height);
    AddGrown(geometry.cutouts, input.zones, input.width, input.height);
    geometry.cutouts.consolidate();
    geometry.outlined.assign(geometry.cutouts.begin(), geometry.cutouts.end());
    if (input.sidePanel)
        geometry.cutouts.add(*input.sidePanel);
    if (input.width > 0 && input.height > 0)
        geometry.mask.add(0, 0, input.width, input.height);
    for (const juce::Rectangle<int>& cut : geometry.cutouts)
    {
        if (geometry.mask.isEmpty())
            break;
        geometry.mask.subtract(cut);
    }
    for (const juce::Rectangle<int>& tooltip : input.tooltips)
        geometry.mask.subtract(tooltip);
    return geometry;
}
} // namespace Quilvane::JuceQuilvaneLib
