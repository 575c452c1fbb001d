#pragma once
// The on-screen view of one patch cable: a click-through component that keeps
// the cable's polyline as integer points in its parent's coordinates, wraps
// its bounds around them and paints them as a shaded tube, from a dark edge
// to a light core, in shades of one base colour.

#include "DeclarativeUI/SmartComponent.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct CablePoint;

class CableStyle : public DeclarativeUI::SmartComponent
{
public:
    static constexpr std::size_t kPointCount = 40;

    explicit CableStyle(const std::string& name);

    /** Rebuilds the shading ramp from the base colour (ARGB). */
    void SetColour(std::uint32_t argb);
    /** Sets the thickness; the size is left as it is. */
    void setWidth(int thickness) { mThickness = thickness; }
    int GetThickness() const { return mThickness; }

    /** Whether the rope's points moved far enough from the drawn ones to be redrawn. */
    bool HasMovedEnough(const std::vector<CablePoint>& points) const;
    /** Takes the rope's points (parent coordinates), refits the bounds,
        rebuilds the path and repaints the old and new segments. */
    void UpdatePath(const std::vector<CablePoint>& points);

    void PaintBackground(juce::Graphics& g) override;

    /** One stroke of the tube: the ramp entry and the stroke width. */
    struct Stroke
    {
        int mRampIndex;
        float mWidth;
    };
    /** The strokes a thickness paints, outermost first. */
    static std::vector<Stroke> StrokesOf(int thickness);
    /** Stroke i of a thickness, and how many strokes it has. */
    static Stroke StrokeAt(int i, int thickness);
    static int StrokeCount(int thickness);

    const std::array<std::uint32_t, 256>& GetRamp() const { return mRamp; }
    const std::array<juce::Point<int>, kPointCount>& GetDrawnPoints() const { return mPoints; }

private:
    juce::Rectangle<int> SegmentsArea(juce::Point<int> origin) const;

    std::array<std::uint32_t, 256> mRamp{};
    int mThickness = 5;
    std::array<juce::Point<int>, kPointCount> mPoints{};
    juce::Path mPath;
};
} // namespace Quilvane::JuceQuilvaneLib
