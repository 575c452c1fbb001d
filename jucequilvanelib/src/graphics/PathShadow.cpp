#include "graphics/PathShadow.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
void PathShadow::DrawForPath(juce::Graphics& g, const juce::Path& path) const
{
    if (radius <= 0 || colour.getAlpha() == 0 || path.isEmpty())
        return;
    const juce::DropShadow shadow(colour, radius, offset);
    if (!inside)
    {
        shadow.drawForPath(g, path);
        return;
    }
    // The region around the shape, wide enough that its blurred and shifted
    // edge covers the whole shape, casts the shadow; only the part that falls
    // inside the shape is kept.
    const float margin = static_cast<float>(radius + std::abs(offset.x) + std::abs(offset.y) + 1);
    juce::Path surroundings;
    surroundings.addRectangle(path.getBounds().expanded(margin));
    surroundings.addPath(path);
    surroundings.setUsingNonZeroWinding(false);
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(path);
    shadow.drawForPath(g, surroundings);
}

void PathShadow::DrawForRectangle(juce::Graphics& g, juce::Rectangle<float> area) const
{
    juce::Path path;
    path.addRectangle(area);
    DrawForPath(g, path);
}

void PathShadow::DrawForEllipse(juce::Graphics& g, juce::Rectangle<float> area) const
{
    juce::Path path;
    path.addEllipse(area);
    DrawForPath(g, path);
}
} // namespace Quilvane::JuceQuilvaneLib
