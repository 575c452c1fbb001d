#pragma once
// The text part of a drawable: a text and its typographic settings, each
// optional and inherited from the parent text part, laid out in the part's
// rectangle as one line, several lines or fitted text, and painted with
// optional rotation, mirroring, underline, character spacing and glow.

#include "graphics/IDrawable.h"

#include <cstdint>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
class TextDrawable : public IDrawable
{
public:
    enum class TextCase : std::int32_t
    {
        None = 0,
        Upper = 1,
        Lower = 2,
        Title = 3
    };
    enum class Rotation : std::int32_t
    {
        Center = 0,
        Left = 1
    };
    enum class LayoutMode : std::int32_t
    {
        SingleLine = 0,
        MultiLine = 1,
        Fitted = 2
    };

    using IDrawable::IDrawable;

    /** The map "text-drawable". */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void Paint(juce::Graphics& g) override;
    /** Reads prefix + "text", "text-ellipsize", "text-font"... and, with
        readBounds, prefix + "text-x", "text-y", "text-w", "text-h". */
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;
    TextDrawable* GetParent() const override { return static_cast<TextDrawable*>(mParent); }

    /** The effective font at the effective size times the scale factor, with
        character spacing and underline. */
    juce::Font GetFont() const;
    const std::string& GetText() const;
    void SetText(std::string_view text) { Store(mText, std::string(text)); }
    /** The text with the effective case transform applied. */
    std::string GetDisplayedText() const;
    void LayoutText(juce::GlyphArrangement& glyphs, const std::string& text, bool allowEllipsis) const;
    /** The bounding box of the laid-out text; empty for an empty text. */
    juce::Rectangle<float> GetTextBounds(const std::string& text, bool allowEllipsis) const;
    bool IsNothingToDraw() const;

    bool GetEllipsize() const { return ValueOr(this, &TextDrawable::mEllipsize, false); }
    void SetEllipsize(bool value) { Store(mEllipsize, value); }
    /** The effective size times the scale factor (14 unset). */
    float GetFontSize() const;
    /** Stores the size divided by the scale factor. */
    void SetFontSize(float size);
    bool HasOwnFontSize() const { return mFontSize.has_value(); }
    float GetOwnFontSize() const { return mFontSize.value_or(0.0f); }
    /** The unscaled size, as XML gives it (for the composite's loader). */
    void StoreFontSize(float unscaled) { Store(mFontSize, unscaled); }
    const juce::Font* GetOwnFont() const { return mFont ? &*mFont : nullptr; }
    /** The effective font as stored (unsized); the default font when unset. */
    juce::Font GetStoredFont() const;
    void SetStoredFont(const juce::Font& font);
    juce::Colour GetColour() const { return ValueOr(this, &TextDrawable::mColour, juce::Colour(0x00000000u)); }
    void SetColour(juce::Colour colour) { Store(mColour, colour); }
    float GetRotation() const { return ValueOr(this, &TextDrawable::mRotation, 0.0f); }
    void SetRotation(float radians) { Store(mRotation, radians); }
    Rotation GetRotationStyle() const { return ValueOr(this, &TextDrawable::mRotationStyle, Rotation::Center); }
    void SetRotationStyle(Rotation style) { Store(mRotationStyle, style); }
    int GetFittedMaxLines() const { return ValueOr(this, &TextDrawable::mFittedMaxLines, 1000); }
    void SetFittedMaxLines(int lines) { Store(mFittedMaxLines, lines); }
    float GetFittedMaxAmount() const { return ValueOr(this, &TextDrawable::mFittedMaxAmount, 0.0f); }
    void SetFittedMaxAmount(float amount) { Store(mFittedMaxAmount, amount); }
    bool GetAutoReduceFontSize() const { return ValueOr(this, &TextDrawable::mAutoReduceFontSize, false); }
    void SetAutoReduceFontSize(bool value) { Store(mAutoReduceFontSize, value); }
    float GetCharSpacing() const { return ValueOr(this, &TextDrawable::mCharSpacing, 0.0f); }
    void SetCharSpacing(float spacing) { Store(mCharSpacing, spacing); }
    bool GetGlow() const { return ValueOr(this, &TextDrawable::mGlow, false); }
    void SetGlow(bool value) { Store(mGlow, value); }
    bool GetUnderline() const { return ValueOr(this, &TextDrawable::mUnderline, false); }
    void SetUnderline(bool value) { Store(mUnderline, value); }
    bool GetFlipHorizontally() const { return ValueOr(this, &TextDrawable::mFlipHorizontally, false); }
    void SetFlipHorizontally(bool value) { Store(mFlipHorizontally, value); }
    int GetJustification() const { return ValueOr(this, &TextDrawable::mJustification, 36); }
    void SetJustification(int flags) { Store(mJustification, flags); }
    TextCase GetTextCase() const { return ValueOr(this, &TextDrawable::mTextCase, TextCase::None); }
    void SetTextCase(TextCase textCase) { Store(mTextCase, textCase); }
    LayoutMode GetLayoutMode() const { return ValueOr(this, &TextDrawable::mLayoutMode, LayoutMode::SingleLine); }
    void SetLayoutMode(LayoutMode mode) { Store(mLayoutMode, mode); }
    /** Whether any part of the chain sets the layout mode. */
    bool HasLayoutMode() const { return FindUp(this, &TextDrawable::mLayoutMode) != nullptr; }

    /** A stand-alone copy holding the effective values, the size scaled. */
    TextDrawable Flattened() const;

    /** The case transform of a text, byte by byte. */
    static std::string ApplyCase(const std::string& text, TextCase textCase);

private:
    /** The render scale seen from the part that sets the size (the topmost
        part of the chain when none does). */
    float GetScaleFactor() const;
    void ReduceFittedLines(juce::GlyphArrangement& glyphs, juce::Font font, const std::string& text,
                           juce::Rectangle<float> area, int justification) const;
    void AddMultiLineEllipsis(juce::GlyphArrangement& glyphs, const juce::Font& font,
                              juce::Rectangle<float> area) const;

    std::optional<std::string> mText;
    std::optional<bool> mEllipsize;
    std::optional<juce::Font> mFont;
    std::optional<float> mFontSize;
    std::optional<bool> mUnderline;
    std::optional<bool> mFlipHorizontally;
    std::optional<float> mCharSpacing;
    std::optional<juce::Colour> mColour;
    std::optional<bool> mGlow;
    std::optional<int> mJustification;
    std::optional<TextCase> mTextCase;
    std::optional<float> mRotation;
    std::optional<Rotation> mRotationStyle;
    std::optional<LayoutMode> mLayoutMode;
    std::optional<int> mFittedMaxLines;
    std::optional<float> mFittedMaxAmount;
    std::optional<bool> mAutoReduceFontSize;
};

/** The flags of a justification text: a number, or one or two letters among
    l, r, j, t, b, c (any case); throws CException on a bad text. */
int GetJustificationFromAttribute(const std::string& value, const std::string& context);
} // namespace Quilvane::JuceQuilvaneLib
