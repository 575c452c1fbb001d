#pragma once
// The composite drawable every widget carries: a background fill, a border
// stroke, a text and a foreground fill painted in that order around one
// outline (the rectangle with rounded corners and an inset offset). Each part
// inherits from the same part of the parent drawable.

#include "graphics/FilledDrawable.h"
#include "graphics/StrokeDrawable.h"
#include "graphics/TextDrawable.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
class ADrawable : public IDrawable
{
public:
    /** Sides of a rectangle: 1 top, 2 bottom, 4 left, 8 right, 15 all. */
    using Sides = std::uint32_t;
    static constexpr Sides kTop = 1, kBottom = 2, kLeft = 4, kRight = 8, kAllSides = 15;

    /** Copies keep the parts' links to the parent's parts, the context and the handler. */
    explicit ADrawable(std::string name = {}) : IDrawable(std::move(name)) {}

    /** The map "drawable": the parts' entries under "bg-", "fg-", none and
        "border-", then the drawable's own. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void Paint(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;
    void SetArea(juce::Rectangle<float> area) override;
    void SetBounds(juce::Rectangle<float> bounds) override;
    /** The parent must be an ADrawable (or null); each part gets the same part of it. */
    void SetParent(IDrawable* parent) override;
    ADrawable* GetParent() const override { return static_cast<ADrawable*>(mParent); }
    void SetContext(DeclarativeUI::QuilvaneContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    virtual DrawableShape GetShape() const { return GetDrawBounds({}); }
    /** The outline inset by the border thickness when the border shows. */
    virtual DrawableShape GetInnerShape() const;
    virtual void SetText(std::string_view text) { mText.SetText(text); }
    virtual std::string GetText() const { return mText.GetText(); }
    virtual void SetTextColour(juce::Colour colour) { mText.SetColour(colour); }
    /** Sets the text part's font (notifies when it differs); with updateSize
        also its size from the font's height. */
    virtual void SetFont(const juce::Font& font, bool updateSize);

    /** A stand-alone copy of the look as it is now: every effective value
        (lengths at the current render scale) held by the copy itself, with no
        parent, context or repaint handler. Another thread may paint it while
        this drawable changes. */
    virtual std::shared_ptr<ADrawable> Snapshot() const;

    /** The fill outline. */
    DrawableShape GetDrawBounds(std::optional<juce::Rectangle<float>> override) const;
    /** The stroke path along the drawn sides. */
    DrawableShape GetBorderShape(std::optional<float> thickness, std::optional<juce::Rectangle<float>> override) const;
    void PaintText(juce::Graphics& g);
    void PaintStroke(juce::Graphics& g);
    void FillShapeWithColour(juce::Graphics& g, juce::Colour colour) const;
    void PaintOutline(juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> rect, float thickness) const;
    void SetBackgroundColour(juce::Colour colour) { mBackground.SetColour(colour); }
    void SetTextX(float x);
    void SetTextY(float y);
    void SetTextWidth(float width);
    void SetTextHeight(float height);
    std::string GetFontName() const;
    static juce::Path BuildShapePath(const DrawableShape& shape) { return DrawableShape::BuildPath(shape); }
    /** Adds the rectangle's outline with the corners the sides select rounded
        (a corner rounds when one of its two sides is in the set). */
    static void AddRoundedRectangle(juce::Path& path, juce::Rectangle<float> r, float radius, Sides corners);

    /** The drawable's own rectangle: the override, else its part rectangle. */
    juce::Rectangle<float> GetOwnRect(std::optional<juce::Rectangle<float>> override = {}) const;

    FilledDrawable& GetBackground() { return mBackground; }
    const FilledDrawable& GetBackground() const { return mBackground; }
    StrokeDrawable& GetBorder() { return mBorder; }
    const StrokeDrawable& GetBorder() const { return mBorder; }
    TextDrawable& GetTextPart() { return mText; }
    const TextDrawable& GetTextPart() const { return mText; }
    FilledDrawable& GetForeground() { return mForeground; }
    const FilledDrawable& GetForeground() const { return mForeground; }

    float GetCornerRadius() const { return ValueOr(this, &ADrawable::mRoundedCornersSize, 0.0f) * GetRenderScale(); }
    void SetCornerRadius(float radius) { Store(mRoundedCornersSize, radius / GetRenderScale()); }
    Sides GetRoundedCorners() const { return ValueOr(this, &ADrawable::mRoundedCorners, Sides{0}); }
    void SetRoundedCorners(Sides corners) { Store(mRoundedCorners, corners); }
    bool IsBorderVisible() const { return ValueOr(this, &ADrawable::mBorderVisible, false); }
    void SetBorderVisible(bool visible) { Store(mBorderVisible, visible); }
    bool IsTextDisplayed() const { return ValueOr(this, &ADrawable::mTextDisplay, true); }
    void SetTextDisplayed(bool displayed) { Store(mTextDisplay, displayed); }
    float GetBorderOffset() const { return ValueOr(this, &ADrawable::mBorderOffset, 0.0f) * GetRenderScale(); }
    void SetBorderOffset(float offset) { Store(mBorderOffset, offset / GetRenderScale()); }
    Sides GetBorderSides() const { return ValueOr(this, &ADrawable::mBorderSides, kAllSides); }
    void SetBorderSides(Sides sides) { Store(mBorderSides, sides); }

private:
protected:
    /** Turns a copy of this drawable into its stand-alone snapshot. */
    void FlattenInto(ADrawable& copy) const;

private:
    /** The border thickness as drawn (at least 0.1 when positive). */
    float DrawnBorderThickness() const;
    /** Whether the border is drawn and so takes room in the outline. */
    bool BorderTakesRoom() const;
    /** Calls f on the four parts, in painting order. */
    template <class F>
    void ForEachPart(F f)
    {
        f(static_cast<IDrawable&>(mBackground));
        f(static_cast<IDrawable&>(mBorder));
        f(static_cast<IDrawable&>(mText));
        f(static_cast<IDrawable&>(mForeground));
    }
    /** Hands the rectangle to the parts as their area. */
    void PassAreaToParts(juce::Rectangle<float> rect);
    /** Replaces one field (0 x, 1 y, 2 width, 3 height) of the text part's rectangle. */
    void SetTextRect(int field, float value);

    FilledDrawable mBackground;
    StrokeDrawable mBorder;
    TextDrawable mText;
    FilledDrawable mForeground;
    std::optional<float> mRoundedCornersSize;
    std::optional<Sides> mRoundedCorners;
    std::optional<bool> mBorderVisible;
    std::optional<bool> mTextDisplay;
    std::optional<float> mBorderOffset;
    std::optional<Sides> mBorderSides;
};

/** The sides of a side or corner text: a number (1 is all sides, any other
    non-zero number none) or up to maxLetters letters among a, t, b, l, r. */
ADrawable::Sides GetSidesFromAttribute(const std::string& text, const std::string& drawableName, int maxLetters);
} // namespace Quilvane::JuceQuilvaneLib
