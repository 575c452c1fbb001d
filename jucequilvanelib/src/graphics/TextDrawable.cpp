#include "graphics/TextDrawable.h"

#include <cctype>
#include <cmath>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
juce::Font DefaultFont()
{
    return juce::Font(14.0f, juce::Font::plain);
}

int CountLines(juce::GlyphArrangement& glyphs)
{
    std::set<long> tops;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        tops.insert(static_cast<long>(glyphs.getGlyph(i).getTop()));
    return static_cast<int>(tops.size());
}
} // namespace

const std::string& TextDrawable::GetText() const
{
    static const std::string kEmpty;
    const auto* text = FindUp(this, &TextDrawable::mText);
    return text != nullptr ? *text : kEmpty;
}

float TextDrawable::GetScaleFactor() const
{
    const TextDrawable* source = FindSetter(this, &TextDrawable::mFontSize);
    if (source == nullptr)
    {
        source = this;
        while (source->GetParent() != nullptr)
            source = source->GetParent();
    }
    return source->GetRenderScale();
}

float TextDrawable::GetFontSize() const
{
    return ValueOr(this, &TextDrawable::mFontSize, 14.0f) * GetScaleFactor();
}

void TextDrawable::SetFontSize(float size)
{
    Store(mFontSize, size / GetScaleFactor());
}

TextDrawable TextDrawable::Flattened() const
{
    TextDrawable flat(*this);
    flat.mText = GetText();
    flat.mEllipsize = GetEllipsize();
    flat.mFont = GetStoredFont();
    flat.mFontSize = GetFontSize();
    flat.mUnderline = GetUnderline();
    flat.mFlipHorizontally = GetFlipHorizontally();
    flat.mCharSpacing = GetCharSpacing();
    flat.mColour = GetColour();
    flat.mGlow = GetGlow();
    flat.mJustification = GetJustification();
    flat.mTextCase = GetTextCase();
    flat.mRotation = GetRotation();
    flat.mRotationStyle = GetRotationStyle();
    flat.mLayoutMode = GetLayoutMode();
    flat.mFittedMaxLines = GetFittedMaxLines();
    flat.mFittedMaxAmount = GetFittedMaxAmount();
    flat.mAutoReduceFontSize = GetAutoReduceFontSize();
    flat.Detach();
    return flat;
}

juce::Font TextDrawable::GetStoredFont() const
{
    const auto* font = FindUp(this, &TextDrawable::mFont);
    return font != nullptr ? *font : DefaultFont();
}

void TextDrawable::SetStoredFont(const juce::Font& font)
{
    Store(mFont, font);
}

juce::Font TextDrawable::GetFont() const
{
    juce::Font font = GetStoredFont().withPointHeight(GetFontSize());
    const float spacing = GetCharSpacing();
    if (spacing != 0.0f)
        font.setExtraKerningFactor(spacing);
    if (GetUnderline())
        font.setUnderline(true);
    return font;
}

std::string TextDrawable::ApplyCase(const std::string& text, TextCase textCase)
{
    std::string result = text;
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    switch (textCase)
    {
    case TextCase::Upper:
        for (char& c : result)
            c = upper(c);
        break;
    case TextCase::Lower:
        for (char& c : result)
            c = lower(c);
        break;
    case TextCase::Title:
    {
        bool wordStart = true;
        for (char& c : result)
        {
            if (std::isspace(static_cast<unsigned char>(c)))
                wordStart = true;
            else if (wordStart)
            {
                c = upper(c);
                wordStart = false;
            }
            else
                c = lower(c);
        }
        break;
    }
    case TextCase::None:
        break;
    }
    return result;
}

std::string TextDrawable::GetDisplayedText() const
{
    return ApplyCase(GetText(), GetTextCase());
}

bool TextDrawable::IsNothingToDraw() const
{
    return GetText().empty() || !(GetFontSize() > 0.0f) || GetColour().getAlpha() == 0;
}

void TextDrawable::LayoutText(juce::GlyphArrangement& glyphs, const std::string& text, bool allowEllipsis) const
{
    const juce::Font font = GetFont();
    const auto area = GetPartRect();
    const float x = area.getX();
    const float y = area.getY();
    const float w = area.getWidth();
    const float h = area.getHeight();
    const int justification = GetJustification();
    const bool ellipsis = GetEllipsize() && allowEllipsis;
    const juce::String displayed = juce::String::fromUTF8(ApplyCase(text, GetTextCase()).c_str());

    switch (GetLayoutMode())
    {
    case LayoutMode::SingleLine:
    {
        juce::Font line = font;
        if (GetAutoReduceFontSize())
        {
            const float width = line.getStringWidthFloat(displayed);
            if (width > w)
                line.setHeight(juce::jlimit(0.1f, 10000.0f, line.getHeight() * w / width));
        }
        glyphs.addCurtailedLineOfText(line, displayed, 0.0f, 0.0f, w, ellipsis);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), x, y, w, h, juce::Justification(justification));
        break;
    }
    case LayoutMode::MultiLine:
    {
        glyphs.addJustifiedText(font, displayed, x, 0.0f, w, juce::Justification(justification), 0.0f);
        if (ellipsis && glyphs.getNumGlyphs() > 0)
            AddMultiLineEllipsis(glyphs, font, area);
        const auto box = glyphs.getBoundingBox(0, -1, true);
        float dy = y - box.getY();
        if ((justification & juce::Justification::bottom) != 0)
            dy += h - box.getHeight();
        else if ((justification & juce::Justification::verticallyCentred) != 0)
            dy += (h - box.getHeight()) * 0.5f;
        if (dy != 0.0f)
            glyphs.moveRangeOfGlyphs(0, -1, 0.0f, dy);
        break;
    }
    case LayoutMode::Fitted:
    {
        glyphs.addFittedText(font, displayed, x, y, w, h, juce::Justification(justification), GetFittedMaxLines(),
                             GetFittedMaxAmount());
        ReduceFittedLines(glyphs, font, displayed.toStdString(), area, justification);
        break;
    }
    }
}

void TextDrawable::AddMultiLineEllipsis(juce::GlyphArrangement& glyphs, const juce::Font& font,
                                        juce::Rectangle<float> area) const
{
    const float limit = glyphs.getGlyph(0).getTop() + area.getHeight();
    int first = -1;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph(i).getBottom() > limit)
        {
            first = i;
            break;
        }
    if (first <= 0)
        return;
    const int dots = static_cast<int>(std::ceil(font.getStringWidthFloat("...")));
    const float maxRight = area.getX() + area.getWidth() - static_cast<float>(dots);
    int last = -1;
    if (glyphs.getGlyph(first - 1).getRight() < maxRight)
        last = first - 1;
    else
    {
        int k = first - 1;
        for (; k >= 0; --k)
            if (glyphs.getGlyph(k).isWhitespace() && glyphs.getGlyph(k).getRight() < maxRight)
                break;
        if (k < 0)
            return;
        last = k - 1;
    }
    if (last < 1)
        return;
    const auto& glyph = glyphs.getGlyph(last);
    const float dotsX = glyph.getRight();
    const float dotsY = glyph.getBaselineY();
    glyphs.removeRangeOfGlyphs(last + 1, -1);
    glyphs.addCurtailedLineOfText(font, "...", dotsX, dotsY, 1.0e10f, false);
}

void TextDrawable::ReduceFittedLines(juce::GlyphArrangement& glyphs, juce::Font font, const std::string& text,
                                     juce::Rectangle<float> area, int justification) const
{
    const int maxLines = GetFittedMaxLines();
    const juce::String displayed = juce::String::fromUTF8(text.c_str());
    while (CountLines(glyphs) > maxLines)
    {
        if (font.getHeight() <= 8.0f)
            return;
        glyphs.clear();
        font.setHeight(juce::jlimit(0.1f, 10000.0f, font.getHeight() - 0.1f));
        glyphs.addFittedText(font, displayed, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             juce::Justification(justification), maxLines, GetFittedMaxAmount());
    }
}

juce::Rectangle<float> TextDrawable::GetTextBounds(const std::string& text, bool allowEllipsis) const
{
    if (text.empty())
        return {};
    juce::GlyphArrangement glyphs;
    LayoutText(glyphs, text, allowEllipsis);
    return glyphs.getBoundingBox(0, -1, true);
}

void TextDrawable::Paint(juce::Graphics& g)
{
    if (IsNothingToDraw())
        return;
    const juce::Graphics::ScopedSaveState state(g);
    const juce::Colour colour = GetColour();
    const auto area = GetPartRect();
    const float rotation = GetRotation();
    if (rotation != 0.0f)
    {
        const auto pivot = GetRotationStyle() == Rotation::Left ? area.getTopLeft() : area.getCentre();
        g.addTransform(juce::AffineTransform::rotation(rotation, pivot.x, pivot.y));
    }
    if (GetFlipHorizontally())
        g.addTransform(juce::AffineTransform(-1.0f, 0.0f, area.getWidth(), 0.0f, 1.0f, 0.0f));
    juce::GlyphArrangement glyphs;
    LayoutText(glyphs, GetText(), true);
    if (GetGlow())
    {
        juce::Path outline;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            glyphs.getGlyph(i).createPath(outline);
        const auto alpha = static_cast<int>(std::nearbyint(colour.getAlpha() * 0.1));
        const juce::Colour glowColour = colour.withAlpha(static_cast<juce::uint8>(std::min(alpha, 255)));
        const int radius = static_cast<int>(area.getHeight()) / 2;
        juce::DropShadow(glowColour, radius, {0, 0}).drawForPath(g, outline);
    }
    g.setColour(colour);
    glyphs.draw(g, juce::AffineTransform());
}
} // namespace Quilvane::JuceQuilvaneLib
