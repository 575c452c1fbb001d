#include "widgets/cables/CableStyle.h"

#include "widgets/cables/Cable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
juce::Point<int> RopePointOnPixels(const CablePoint& point)
{
    return {static_cast<int>(point.mX + 0.5), static_cast<int>(point.mY + 0.5)};
}

/** The box of the segment a -> b, moved by -origin and grown by t on each side. */
juce::Rectangle<int> CableSegmentBox(juce::Point<int> a, juce::Point<int> b, juce::Point<int> origin, int t)
{
    return {std::min(a.x, b.x) - origin.x - t, std::min(a.y, b.y) - origin.y - t, std::abs(b.x - a.x) + 2 * t,
            std::abs(b.y - a.y) + 2 * t};
}
} // namespace

CableStyle::CableStyle(const std::string& name) : SmartComponent(name)
{
    setInterceptsMouseClicks(false, false);
}

void CableStyle::SetColour(std::uint32_t argb)
{
    const juce::Colour base(argb);
    const juce::Colour dark = base.withMultipliedBrightness(0.5f);
    const juce::Colour light = base.withMultipliedBrightness(2.0f).withMultipliedSaturation(0.5f);
    for (int i = 0; i < 256; ++i)
    {
        const float m = static_cast<float>(255 - i) * 0.003921569f;
        const auto channel = [m](int l, int d) {
            return static_cast<juce::uint8>(l - static_cast<int>(static_cast<float>(l - d) * m));
        };
        mRamp[static_cast<std::size_t>(i)] =
            juce::Colour(channel(light.getRed(), dark.getRed()), channel(light.getGreen(), dark.getGreen()),
                         channel(light.getBlue(), dark.getBlue()), light.getAlpha())
                .getARGB();
    }
}

bool CableStyle::HasMovedEnough(const std::vector<CablePoint>& points) const
{
    int sum = 0;
    const std::size_t count = std::min(points.size(), kPointCount);
    for (std::size_t k = 0; k < count; ++k)
    {
        const juce::Point<int> now = RopePointOnPixels(points[k]);
        const int d = std::abs(now.x - mPoints[k].x) + std::abs(now.y - mPoints[k].y);
        sum += static_cast<int>(std::sqrt(static_cast<double>(d)));
        if (sum >= 11)
            return true;
    }
    return false;
}

juce::Rectangle<int> CableStyle::SegmentsArea(juce::Point<int> origin) const
{
    juce::Rectangle<int> area;
    for (std::size_t k = 1; k < kPointCount; ++k)
    {
        const juce::Rectangle<int> box = CableSegmentBox(mPoints[k - 1], mPoints[k], origin, mThickness);
        if (box.getWidth() > 0 && box.getHeight() > 0)
            area = area.isEmpty() ? box : area.getUnion(box);
    }
    return area;
}

void CableStyle::UpdatePath(const std::vector<CablePoint>& points)
{
    if (points.size() < kPointCount)
        return;
    const juce::Rectangle<int> before = getBounds();
    juce::Rectangle<int> area = SegmentsArea(before.getPosition());
    int minX = INT_MAX;
    int minY = INT_MAX;
    int maxX = 0;
    int maxY = 0;
    for (std::size_t k = 0; k < kPointCount; ++k)
    {
        mPoints[k] = RopePointOnPixels(points[k]);
        minX = std::min(minX, mPoints[k].x);
        minY = std::min(minY, mPoints[k].y);
        maxX = std::max(maxX, mPoints[k].x);
        maxY = std::max(maxY, mPoints[k].y);
    }
    if (std::abs(minX - before.getX()) > 5 || std::abs(minY - before.getY()) > 5 ||
        std::abs(maxX - before.getRight()) > 5 || std::abs(maxY - before.getBottom()) > 5)
        setBounds(minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20);
    const juce::Point<int> origin = getPosition();
    mPath.clear();
    mPath.startNewSubPath((mPoints[0] - origin).toFloat());
    for (std::size_t k = 1; k < kPointCount; ++k)
        mPath.lineTo((mPoints[k] - origin).toFloat());
    const juce::Rectangle<int> after = SegmentsArea(origin);
    area = area.isEmpty() ? after : (after.isEmpty() ? area : area.getUnion(after));
    if (isVisible())
    {
        const juce::Rectangle<int> drawn = area.getIntersection(getLocalBounds());
        if (!drawn.isEmpty())
            repaint(drawn);
    }
}

CableStyle::Stroke CableStyle::StrokeAt(int i, int thickness)
{
    const float t = static_cast<float>(thickness);
    const float at = 512.0f * static_cast<float>(i) / (t - 2.0f);
    const int index = (std::isnan(at) || at >= 255.0f) ? 255 : static_cast<int>(at);
    return {index, t * 0.6666667f - static_cast<float>(i)};
}

int CableStyle::StrokeCount(int thickness)
{
    int count = 0;
    while (static_cast<float>(count) < static_cast<float>(thickness) * 0.5f)
        ++count;
    return count;
}

std::vector<CableStyle::Stroke> CableStyle::StrokesOf(int thickness)
{
    std::vector<Stroke> strokes;
    for (int i = 0; i < StrokeCount(thickness); ++i)
        strokes.push_back(StrokeAt(i, thickness));
    return strokes;
}

void CableStyle::PaintBackground(juce::Graphics& g)
{
    const int count = StrokeCount(mThickness);
    for (int i = 0; i < count; ++i)
    {
        const Stroke stroke = StrokeAt(i, mThickness);
        std::uint32_t argb = mRamp[static_cast<std::size_t>(stroke.mRampIndex)];
        if (i == 0) // the outermost stroke is half transparent
            argb = (argb & 0x00ffffffu) | 0x80000000u;
        g.setColour(juce::Colour(argb));
        g.strokePath(mPath,
                     juce::PathStrokeType(stroke.mWidth, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    }
}
} // namespace Quilvane::JuceQuilvaneLib
