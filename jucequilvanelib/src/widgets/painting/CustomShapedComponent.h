#pragma once
// A widget whose outline is a polygon or polyline given point by point in the
// GUI XML ("point" children with "x" and "y", in the component's pixels at its
// declared size): a closed shape is filled, bordered and overlaid, all clipped
// to the shape; an open one is a stroked line with a chosen end cap. Corners
// are rounded either by the toolkit at layout time or, for shapes of
// horizontal and vertical edges, with cubic curves when the outline is built.

#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class CustomShapedComponent : public DeclarativeUI::SmartComponent
{
public:
    CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points, bool closed);

    /** The widget factory's creation function for "custom-shaped-component".
        Throws CException on fewer than 2 points (3 when closed), on a point
        without "x" or "y" and on an unknown "end-cap-style". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The look of the shape: "bg-color", "border-color", "border-thickness",
        "fg-color" and "rounded-corners-size" of the element. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** Builds the unit outline from the points, then lays it out. */
    void UpdateAfterChildrenLoading() override;
    /** Scales the unit outline to the current size (rounding it unless the
        corners were rounded with cubics) and repaints. */
    void LayoutChildren() override;
    void resized() override;
    /** The effects behind, the shape, the effects over it. */
    void paint(juce::Graphics& g) override;

    /** Closed: the outline; open: the stroke outline when a border is drawn,
        else empty. */
    juce::Path GetOuterShape() const;
    /** The effects' outlines: the outer shape above (an empty rectangle when it
        is empty); inside, a closed shape's rectangle within the border, an
        open one's nothing. */
    Outline GetOuterOutline() const override;
    Outline GetInnerOutline() const override;

    const juce::Path& GetUnitPath() const { return mUnitPath; }
    const juce::Path& GetPath() const { return mPath; }
    bool IsClosed() const { return mClosed; }
    juce::PathStrokeType::EndCapStyle GetEndCapStyle() const { return mEndCapStyle; }
    void SetCubicRoundedCorners(bool on) { mCubicRoundedCorners = on; }
    void SetEndCapStyle(juce::PathStrokeType::EndCapStyle style) { mEndCapStyle = style; }

    // The look of the shape (the drawable's "bg-", "border-" and "fg-" settings).
    juce::Colour mFillColour = juce::Colours::transparentBlack;
    juce::Colour mBorderColour = juce::Colours::transparentBlack;
    float mBorderThickness = 0.0f;
    juce::Colour mForegroundColour = juce::Colours::transparentBlack;
    float mRoundedCornersSize = 0.0f;

private:
    /** The rounding radius in pixels: the corner size times the render scale. */
    float RoundingRadius() const;
    /** The fill, border and foreground, clipped to a closed shape. */
    void PaintShape(juce::Graphics& g);
    /** The border's stroke width (0 without a border). */
    float BorderWidth() const;

    std::vector<juce::Point<float>> mPoints;
    juce::Path mUnitPath;
    juce::Path mPath;
    bool mClosed = true;
    bool mCubicRoundedCorners = false;
    juce::PathStrokeType::EndCapStyle mEndCapStyle = juce::PathStrokeType::butt;
};
} // namespace Quilvane::JuceQuilvaneLib
