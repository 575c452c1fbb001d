#include "widgets/pointers/RandomnessMarker.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** A wedge from the tip to the arc of the point's circle between two angles
    (clockwise from twelve o'clock), filled with the colour fading from the
    centre to the tip, then filled again as the transform maps it. */
void FillWedgePair(juce::Graphics& g, juce::Point<float> centre, juce::Point<float> tip, float pointSize,
                   float fromRadians, float toRadians, juce::Colour colour, const juce::AffineTransform& mirror)
{
    juce::Path wedge;
    wedge.startNewSubPath(tip);
    wedge.addCentredArc(centre.x, centre.y, pointSize / 2.0f, pointSize / 2.0f, 0.0f, fromRadians, toRadians, false);
    wedge.closeSubPath();
    g.setGradientFill(juce::ColourGradient(colour, centre, colour.withAlpha(0.0f), tip, true));
    g.fillPath(wedge);
    wedge.applyTransform(mirror);
    const juce::Point<float> mirroredTip = tip.transformedBy(mirror);
    g.setGradientFill(juce::ColourGradient(colour, centre, colour.withAlpha(0.0f), mirroredTip, true));
    g.fillPath(wedge);
}
} // namespace

RandomnessMarker::RandomnessMarker(const std::string& name) : SmartComponent(name)
{
    setInterceptsMouseClicks(false, false);
}

void RandomnessMarker::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    if (mTimeRandomness == 0.0f && mLevelRandomness == 0.0f)
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto p = static_cast<float>(mPointSize);
    const juce::Colour colour = mColour.withAlpha(mHighlighted ? 0.5f : 0.3f);
    const juce::Point<float> centre(w / 2.0f, h / 2.0f);
    const float quarter = juce::MathConstants<float>::halfPi / 2.0f;
    const float vertical = mLevelRandomness * h;
    if (p < vertical)
        FillWedgePair(g, centre, {w / 2.0f, (h - vertical) / 2.0f}, p, -quarter, quarter, colour,
                      juce::AffineTransform::verticalFlip(h));
    const float horizontal = mTimeRandomness * w;
    if (p < horizontal)
        FillWedgePair(g, centre, {(w - horizontal) / 2.0f, h / 2.0f}, p, -3.0f * quarter, -quarter, colour,
                      juce::AffineTransform::rotation(juce::MathConstants<float>::pi, centre.x, centre.y));
}
} // namespace Quilvane::JuceQuilvaneLib
