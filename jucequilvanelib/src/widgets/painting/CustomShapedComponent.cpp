#include "widgets/painting/CustomShapedComponent.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cfloat>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kShapedSource = "jucequilvanelib/src/widgets/painting/CustomShapedComponent";
using Point = juce::Point<float>;

/** The axis direction of an edge taken as horizontal or vertical. */
Point AxisDirection(Point from, Point to)
{
    const Point d = to - from;
    if (std::abs(d.x) >= std::abs(d.y))
        return {d.x < 0.0f ? -1.0f : 1.0f, 0.0f};
    return {0.0f, d.y < 0.0f ? -1.0f : 1.0f};
}

double RequiredNumber(const rapidxml::xml_node<>* point, const char* name, DeclarativeUI::SShared& shared)
{
    if (XMLUtils::FindAttributeWithFallback(name, point, nullptr) == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kShapedSource, __LINE__);
    return XMLUtils::GetDoubleAttributeMax(name, point, nullptr, shared, 0.0, DBL_MAX);
}

juce::Colour ColourAttribute(const char* name, const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             const DeclarativeUI::SShared& shared, juce::Colour fallback)
{
    const std::string text = XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
    return text.empty() ? fallback : AColour::ParseColour(shared, text);
}
} // namespace

CustomShapedComponent::CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points,
                                             bool closed)
    : SmartComponent(name), mPoints(std::move(points)), mClosed(closed)
{
    mUnitPath.setUsingNonZeroWinding(true);
    mPath.setUsingNonZeroWinding(true);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CustomShapedComponent::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const bool closed = XMLUtils::GetBoolAttribute("closed-shape", element, style, shared, true);
    std::vector<Point> points;
    DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
        const_cast<rapidxml::xml_node<>*>(element), shared, "point",
        [&](rapidxml::xml_node<>* point) {
            points.emplace_back(static_cast<float>(RequiredNumber(point, "x", shared)),
                                static_cast<float>(RequiredNumber(point, "y", shared)));
        },
        0);
    if (points.size() < 2 || (closed && points.size() < 3))
        throw CException("CustomShapedComponent " + name + " needs at least 2 points to be drawn, 3 points if closed",
                         kShapedSource, __LINE__);
    auto component = std::make_unique<CustomShapedComponent>(name, std::move(points), closed);
    if (!closed)
    {
        const std::string cap = XMLUtils::GetExpandedAttribute(element, "end-cap-style", shared, "", style);
        if (cap == "square")
            component->mEndCapStyle = juce::PathStrokeType::square;
        else if (cap == "rounded")
            component->mEndCapStyle = juce::PathStrokeType::rounded;
        else if (cap.empty() || cap == "butt")
            component->mEndCapStyle = juce::PathStrokeType::butt;
        else
            throw CException("CustomShapedComponent " + name + " has invalid end-cap-style : " + cap, kShapedSource,
                             __LINE__);
    }
    component->mCubicRoundedCorners =
        XMLUtils::GetBoolAttribute("cubic-rounded-corners", element, style, shared, false);
    return component;
}

void CustomShapedComponent::LoadSpecificAttributes(const rapidxml::xml_node<>* element,
                                                   const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared)
{
    mFillColour = ColourAttribute("bg-color", element, style, shared, mFillColour);
    mBorderColour = ColourAttribute("border-color", element, style, shared, mBorderColour);
    mForegroundColour = ColourAttribute("fg-color", element, style, shared, mForegroundColour);
    mBorderThickness = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("border-thickness", element, style, shared, mBorderThickness, DBL_MAX));
    mRoundedCornersSize = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("rounded-corners-size", element, style, shared, mRoundedCornersSize, DBL_MAX));
}

float CustomShapedComponent::RoundingRadius() const
{
    return mRoundedCornersSize * GetRenderScale();
}

float CustomShapedComponent::BorderWidth() const
{
    const float width = mBorderThickness * GetRenderScale();
    return width > 0.0f ? std::max(width, 0.1f) : 0.0f;
}

void CustomShapedComponent::UpdateAfterChildrenLoading()
{
    mUnitPath.clear();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (w > 0.0f && h > 0.0f && !mPoints.empty())
    {
        const auto unit = [w, h](Point p) { return Point(p.x / w, p.y / h); };
        const float r = RoundingRadius();
        const std::size_t n = mPoints.size();
        if (r > 0.0f && mCubicRoundedCorners)
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                const Point p = mPoints[i];
                const bool open = !mClosed;
                if (open && i == 0)
                {
                    mUnitPath.startNewSubPath(unit(p));
                    continue;
                }
                if (open && i == n - 1)
                {
                    mUnitPath.lineTo(unit(p));
                    continue;
                }
                const Point in = AxisDirection(mPoints[(i + n - 1) % n], p);
                const Point out = AxisDirection(p, mPoints[(i + 1) % n]);
                const Point start = p - in * r;
                if (i == 0)
                    mUnitPath.startNewSubPath(unit(start));
                else
                    mUnitPath.lineTo(unit(start));
                mUnitPath.cubicTo(unit(p - in * (0.45f * r)), unit(p + out * (0.45f * r)), unit(p + out * r));
            }
        }
        else
        {
            mUnitPath.startNewSubPath(unit(mPoints[0]));
            for (std::size_t i = 1; i < n; ++i)
                mUnitPath.lineTo(unit(mPoints[i]));
        }
        if (mClosed)
            mUnitPath.closeSubPath();
    }
    LayoutChildren();
}

void CustomShapedComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mPath.clear();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (w > 0.0f && h > 0.0f)
    {
        mPath = mUnitPath;
        mPath.applyTransform(juce::AffineTransform::scale(w, h));
        if (const float r = RoundingRadius(); r > 0.0f && !mCubicRoundedCorners)
            mPath = mPath.createPathWithRoundedCorners(r);
    }
    repaint();
}

void CustomShapedComponent::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

juce::Path CustomShapedComponent::GetOuterShape() const
{
    if (mClosed)
        return mPath;
    juce::Path outline;
    if (const float width = BorderWidth(); width > 0.0f)
        juce::PathStrokeType(width, juce::PathStrokeType::mitered, mEndCapStyle).createStrokedPath(outline, mPath);
    return outline;
}

DeclarativeUI::SmartComponent::Outline CustomShapedComponent::GetOuterOutline() const
{
    Outline outline;
    outline.mPath = GetOuterShape();
    if (outline.mPath.isEmpty())
        return outline;
    outline.mKind = Outline::Kind::kPath;
    outline.mBounds = outline.mPath.getBounds();
    return outline;
}

DeclarativeUI::SmartComponent::Outline CustomShapedComponent::GetInnerOutline() const
{
    Outline outline;
    if (mClosed)
        outline.mBounds = getLocalBounds().toFloat().reduced(BorderWidth());
    return outline;
}

void CustomShapedComponent::paint(juce::Graphics& g)
{
    PaintFXLayer(g, 0);
    {
        juce::Graphics::ScopedSaveState state(g);
        PaintShape(g);
    }
    PaintFXLayer(g, 1);
}

void CustomShapedComponent::PaintShape(juce::Graphics& g)
{
    if (mClosed)
    {
        g.reduceClipRegion(mPath);
        if (mFillColour.getAlpha() != 0)
        {
            g.setColour(mFillColour);
            g.fillRect(getLocalBounds());
        }
    }
    if (mBorderColour.getAlpha() != 0)
    {
        // Half of a closed shape's stroke lies outside the clip.
        const float width = BorderWidth() * (mClosed ? 2.0f : 1.0f);
        if (width > 0.0f)
        {
            g.setColour(mBorderColour);
            g.strokePath(mPath, juce::PathStrokeType(width, juce::PathStrokeType::mitered, mEndCapStyle));
        }
    }
    if (mClosed && mForegroundColour.getAlpha() != 0)
    {
        g.setColour(mForegroundColour);
        g.fillRect(getLocalBounds());
    }
}
} // namespace Quilvane::JuceQuilvaneLib
