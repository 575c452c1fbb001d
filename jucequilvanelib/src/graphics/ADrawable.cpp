#include "graphics/ADrawable.h"

#include "graphics/DrawableResources.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
bool Rounded(ADrawable::Sides corners, ADrawable::Sides sides)
{
    return (corners & sides) != 0;
}

} // namespace

void ADrawable::AddRoundedRectangle(juce::Path& path, juce::Rectangle<float> r, float radius, Sides corners)
{
    path.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius,
                             Rounded(corners, ADrawable::kTop | ADrawable::kLeft),
                             Rounded(corners, ADrawable::kTop | ADrawable::kRight),
                             Rounded(corners, ADrawable::kBottom | ADrawable::kLeft),
                             Rounded(corners, ADrawable::kBottom | ADrawable::kRight));
}

void ADrawable::SetParent(IDrawable* parent)
{
    mParent = parent;
    auto* drawable = static_cast<ADrawable*>(parent);
    mBackground.SetParent(drawable != nullptr ? &drawable->mBackground : nullptr);
    mBorder.SetParent(drawable != nullptr ? &drawable->mBorder : nullptr);
    mText.SetParent(drawable != nullptr ? &drawable->mText : nullptr);
    mForeground.SetParent(drawable != nullptr ? &drawable->mForeground : nullptr);
}

std::shared_ptr<ADrawable> ADrawable::Snapshot() const
{
    auto copy = std::make_shared<ADrawable>(*this);
    FlattenInto(*copy);
    return copy;
}

void ADrawable::FlattenInto(ADrawable& copy) const
{
    copy.mBackground = mBackground.Flattened();
    copy.mBorder = mBorder.Flattened();
    copy.mText = mText.Flattened();
    copy.mForeground = mForeground.Flattened();
    copy.mRoundedCornersSize = GetCornerRadius();
    copy.mRoundedCorners = GetRoundedCorners();
    copy.mBorderVisible = IsBorderVisible();
    copy.mTextDisplay = IsTextDisplayed();
    copy.mBorderOffset = GetBorderOffset();
    if (const Sides* sides = FindUp(this, &ADrawable::mBorderSides))
        copy.mBorderSides = *sides;
    copy.Detach();
}

void ADrawable::SetContext(DeclarativeUI::QuilvaneContext* context)
{
    IDrawable::SetContext(context);
    ForEachPart([context](IDrawable& part) { part.SetContext(context); });
}

void ADrawable::SetRepaintHandler(RepaintHandler* handler)
{
    IDrawable::SetRepaintHandler(handler);
    ForEachPart([handler](IDrawable& part) { part.SetRepaintHandler(handler); });
}

juce::Rectangle<float> ADrawable::GetOwnRect(std::optional<juce::Rectangle<float>> override) const
{
    return override ? *override : GetPartRect();
}

void ADrawable::PassAreaToParts(juce::Rectangle<float> rect)
{
    // A part's own SetArea turns its pending bounds into relative ones.
    ForEachPart([rect](IDrawable& part) { part.SetArea(rect); });
}

void ADrawable::SetArea(juce::Rectangle<float> area)
{
    IDrawable::SetArea(area);
    PassAreaToParts(GetOwnRect());
}

void ADrawable::SetBounds(juce::Rectangle<float> bounds)
{
    IDrawable::SetBounds(bounds);
    PassAreaToParts(bounds);
}

float ADrawable::DrawnBorderThickness() const
{
    const float t = mBorder.GetThickness();
    return t > 0 && t < 0.1f ? 0.1f : t;
}

bool ADrawable::BorderTakesRoom() const
{
    return IsBorderVisible() && GetBorderSides() != 0 && !mBorder.IsInvisible();
}

DrawableShape ADrawable::GetDrawBounds(std::optional<juce::Rectangle<float>> override) const
{
    const auto rect = GetOwnRect(override);
    float radius = GetCornerRadius();
    const Sides corners = GetRoundedCorners();
    const float offset = GetBorderOffset();
    const juce::Rectangle<float> inset(rect.getX() + offset, rect.getY() + offset,
                                       std::max(rect.getWidth() - 2 * offset, 0.0f),
                                       std::max(rect.getHeight() - 2 * offset, 0.0f));
    DrawableShape shape;
    if (corners != 0 && radius > 0)
    {
        if (BorderTakesRoom())
            radius = std::max(radius - offset + DrawnBorderThickness(), 0.0f);
        shape.kind = DrawableShape::Kind::Path;
        AddRoundedRectangle(shape.path, inset, radius, corners);
        shape.roundedBox = inset;
        shape.cornerRadius = radius;
        shape.bounds = rect.getWidth() > 0 && rect.getHeight() > 0 ? rect : shape.path.getBounds();
        return shape;
    }
    shape.bounds = inset;
    return shape;
}

DrawableShape ADrawable::GetInnerShape() const
{
    const float t = IsBorderVisible() ? DrawnBorderThickness() : 0.0f;
    DrawableShape s = GetShape();
    if (t == 0.0f)
        return s;
    if (s.kind != DrawableShape::Kind::Path)
    {
        const auto b = s.bounds;
        s.path.clear();
        s.bounds = {b.getX() + t, b.getY() + t, std::max(b.getWidth() - 2 * t, 0.0f),
                    std::max(b.getHeight() - 2 * t, 0.0f)};
        return s;
    }
    const auto box = s.path.getBounds();
    const float sx = 1 - 2 * t / std::max(box.getWidth(), 1.0f);
    const float sy = 1 - 2 * t / std::max(box.getHeight(), 1.0f);
    s.path.applyTransform(juce::AffineTransform::scale(sx, sy).translated(t, t));
    s.bounds = s.path.getBounds();
    // The moved path is no longer the rounded rectangle it was made as.
    s.roundedBox = {};
    s.cornerRadius = 0.0f;
    return s;
}

DrawableShape ADrawable::GetBorderShape(std::optional<float> thickness,
                                        std::optional<juce::Rectangle<float>> override) const
{
    const auto rect = GetOwnRect(override);
    const float r = GetCornerRadius();
    const Sides c = GetRoundedCorners();
    const float d = thickness ? *thickness : DrawnBorderThickness();
    const float h = d / 2;
    const float x0 = rect.getX() + h;
    const float y0 = rect.getY() + h;
    const float w = std::max(rect.getWidth() - d, 0.0f);
    const float hh = std::max(rect.getHeight() - d, 0.0f);
    const float x1 = x0 + w;
    const float y1 = y0 + hh;

    DrawableShape shape;
    shape.kind = DrawableShape::Kind::Path;
    juce::Path& path = shape.path;
    const Sides* ownOrInherited = FindUp(this, &ADrawable::mBorderSides);
    const Sides sides = ownOrInherited != nullptr ? *ownOrInherited : kAllSides;
    if (ownOrInherited == nullptr || sides == kAllSides)
    {
        if (c != 0)
            AddRoundedRectangle(path, {x0, y0, w, hh}, r, c);
        else
            path.addRectangle(x0, y0, w, hh);
        shape.roundedBox = {x0, y0, w, hh};
        shape.cornerRadius = c != 0 ? r : 0.0f;
    }
    else
    {
        const float tx = std::min(w / 2, r);
        const float ty = std::min(hh / 2, r);
        const float cx = 0.45f * tx;
        const float cy = 0.45f * ty;
        const bool top = (sides & kTop) != 0;
        const bool bottom = (sides & kBottom) != 0;
        const bool left = (sides & kLeft) != 0;
        const bool right = (sides & kRight) != 0;
        const bool roundTL = Rounded(c, kTop | kLeft);
        const bool roundTR = Rounded(c, kTop | kRight);
        const bool roundBL = Rounded(c, kBottom | kLeft);
        const bool roundBR = Rounded(c, kBottom | kRight);
        using P = juce::Point<float>;
        // One side: a line that starts a sub-path unless the side before it
        // was drawn, then the curve of its end corner when that corner is
        // rounded and its other side is drawn too.
        const auto side = [&path](bool continues, P from, P to, bool curve, P c1, P c2, P end) {
            if (!continues)
                path.startNewSubPath(from);
            path.lineTo(to);
            if (curve)
                path.cubicTo(c1, c2, end);
        };
        if (top)
            side(false, {roundTL ? x0 + tx : (left ? x0 : rect.getX()), y0},
                 {roundTR ? x1 - tx : (right ? x1 : x1 + h), y0}, roundTR && right, {x1 - cx, y0}, {x1, y0 + cy},
                 {x1, y0 + ty});
        if (right)
            side(top, {x1, roundTR ? y0 + ty : (top ? y0 : rect.getY())},
                 {x1, roundBR ? y1 - ty : (bottom ? y1 : y1 + h)}, roundBR && bottom, {x1, y1 - cy}, {x1 - cx, y1},
                 {x1 - tx, y1});
        if (bottom)
            side(right, {roundBR ? x1 - tx : (right ? x1 : x1 + h), y1},
                 {roundBL ? x0 + tx : (left ? x0 : rect.getX()), y1}, roundBL && left, {x0 + cx, y1}, {x0, y1 - cy},
                 {x0, y1 - ty});
        if (left)
            side(bottom, {x0, roundBL ? y1 - ty : (bottom ? y1 : y1 + h)},
                 {x0, roundTL ? y0 + ty : (top ? y0 : rect.getY())}, roundTL && top, {x0, y0 + cy}, {x0 + cx, y0},
                 {x0 + tx, y0});
    }
    shape.bounds = rect.getWidth() > 0 && rect.getHeight() > 0 ? rect : path.getBounds();
    return shape;
}

void ADrawable::Paint(juce::Graphics& g)
{
    mBackground.FillShape(g, GetDrawBounds({}));
    PaintText(g);
    PaintStroke(g);
    mForeground.FillShape(g, GetDrawBounds({}));
}

void ADrawable::PaintText(juce::Graphics& g)
{
    if (!IsTextDisplayed() || mText.IsNothingToDraw())
        return;
    const auto pos = GetOwnRect().getTopLeft();
    if (pos.isOrigin())
    {
        mText.Paint(g);
        return;
    }
    const juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::translation(pos.x, pos.y));
    mText.Paint(g);
}

void ADrawable::PaintStroke(juce::Graphics& g)
{
    if (!IsBorderVisible() || GetBorderSides() == 0 || mBorder.IsInvisible())
        return;
    mBorder.StrokeShape(g, GetBorderShape({}, {}));
}

void ADrawable::FillShapeWithColour(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    const DrawableShape shape = GetDrawBounds({});
    DrawableShape::Fill(g, shape, colour);
}

void ADrawable::PaintOutline(juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> rect, float thickness) const
{
    StrokeDrawable overlay = StrokeDrawable::Overlay(const_cast<StrokeDrawable&>(mBorder), colour, thickness);
    std::optional<juce::Rectangle<float>> override;
    if (rect.getWidth() > 0 && rect.getHeight() > 0)
        override = rect;
    overlay.StrokeShape(g, GetBorderShape(thickness, override));
}

void ADrawable::SetFont(const juce::Font& font, bool updateSize)
{
    const juce::Font* own = mText.GetOwnFont();
    if (own == nullptr || *own != font)
        mText.SetStoredFont(font);
    if (!updateSize)
        return;
    const float size = font.getHeightInPoints() / GetRenderScale();
    mText.StoreFontSize(size);
}

void ADrawable::SetTextRect(int field, float value)
{
    auto rect = mText.GetPartRect();
    switch (field)
    {
    case 0:
        rect.setX(value);
        break;
    case 1:
        rect.setY(value);
        break;
    case 2:
        rect.setWidth(std::max(value, 0.0f));
        break;
    default:
        rect.setHeight(std::max(value, 0.0f));
        break;
    }
    mText.SetBounds(rect);
}

void ADrawable::SetTextX(float x)
{
    SetTextRect(0, x);
}

void ADrawable::SetTextY(float y)
{
    SetTextRect(1, y);
}

void ADrawable::SetTextWidth(float width)
{
    SetTextRect(2, width);
}

void ADrawable::SetTextHeight(float height)
{
    SetTextRect(3, height);
}

std::string ADrawable::GetFontName() const
{
    return DrawableResources::GetRegisteredFontName(mText.GetStoredFont().getTypefaceName().toStdString());
}
} // namespace Quilvane::JuceQuilvaneLib
