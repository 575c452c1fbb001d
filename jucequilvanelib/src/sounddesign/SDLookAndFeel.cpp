#include "sounddesign/SDLookAndFeel.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
SDLookAndFeel::SDLookAndFeel() : BaseLookAndFeel("SDLookAndFeel")
{
}

SDLookAndFeel::~SDLookAndFeel() = default;

void SDLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& /*bar*/, int x, int y, int width, int height,
                                  bool vertical, int thumbStart, int thumbSize, bool /*mouseOver*/, bool /*mouseDown*/)
{
    g.fillAll(juce::Colours::white);
    const float inset = std::min(width, height) > 15 ? 1.0f : 0.0f;
    const float thumbInset = inset + 1.0f;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);

    juce::Path track;
    const float trackThickness = vertical ? fw - 2.0f * inset : fh - 2.0f * inset;
    track.addRoundedRectangle(fx + inset, fy + inset, fw - 2.0f * inset, fh - 2.0f * inset, trackThickness * 0.5f);

    juce::Path thumb;
    if (thumbSize > 0)
    {
        const auto start = static_cast<float>(thumbStart);
        const auto size = static_cast<float>(thumbSize);
        if (vertical)
            thumb.addRoundedRectangle(fx + thumbInset, start + thumbInset, fw - 2.0f * thumbInset,
                                      size - 2.0f * thumbInset, (fw - 2.0f * thumbInset) * 0.5f);
        else
            thumb.addRoundedRectangle(start + thumbInset, fy + thumbInset, size - 2.0f * thumbInset,
                                      fh - 2.0f * thumbInset, (fh - 2.0f * thumbInset) * 0.5f);
    }

    const juce::Colour trackColour = juce::Colours::white.overlaidWith(juce::Colours::black);
    if (vertical)
        g.setGradientFill(juce::ColourGradient(trackColour, fx, 0.0f, trackColour, fx + fw * 0.7f, 0.0f, false));
    else
        g.setGradientFill(juce::ColourGradient(trackColour, 0.0f, fy, trackColour, 0.0f, fy + fh * 0.7f, false));
    g.fillPath(track);

    const auto shade = [&](juce::Colour from, juce::Colour to) {
        if (vertical)
            g.setGradientFill(juce::ColourGradient(from, fx + fw * 0.6f, 0.0f, to, fx + fw, 0.0f, false));
        else
            g.setGradientFill(juce::ColourGradient(from, 0.0f, fy + fh * 0.6f, to, 0.0f, fy + fh, false));
    };
    shade(juce::Colour(0x00000000), juce::Colour(0x19000000));
    g.fillPath(track);

    g.setColour(juce::Colours::white);
    g.fillPath(thumb);

    shade(juce::Colour(0x10000000), juce::Colour(0x00000000));
    {
        juce::Graphics::ScopedSaveState state(g);
        if (vertical)
            g.reduceClipRegion(x + width / 2, y, width, height);
        else
            g.reduceClipRegion(x, y + height / 2, width, height);
        g.fillPath(thumb);
    }
    g.setColour(juce::Colour(0x4c000000));
    g.strokePath(thumb, juce::PathStrokeType(0.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SDLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool highlighted, bool down)
{
    juce::Colour base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (highlighted || down)
        base = base.contrasting(down ? 0.2f : 0.05f);
    const juce::Rectangle<float> bounds(0.5f, 0.5f, std::max(static_cast<float>(button.getWidth()) - 1.0f, 0.0f),
                                        std::max(static_cast<float>(button.getHeight()) - 1.0f, 0.0f));
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId, false);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    if (left || right)
    {
        juce::Path shape;
        shape.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f,
                                  !left, !right, !left, !right);
        g.setColour(base);
        g.fillPath(shape);
        g.setColour(outline);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(base);
    g.fillRect(bounds);
    g.setColour(outline);
    g.drawRect(bounds, 1.0f);
}

void SDLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool /*highlighted*/, bool /*down*/)
{
    const auto side = static_cast<float>(button.getWidth());
    juce::Path triangle;
    triangle.addTriangle(0.0f, 0.0f, side, 0.0f, 0.5f * side, 0.8660254f * side);
    const float angle = button.getToggleState() ? 0.5f : 0.0f;
    g.setColour(juce::Colours::white);
    g.fillPath(triangle, juce::AffineTransform::rotation(angle, 0.0f, 0.0f));
}
juce::Font SDLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    // The text is drawn 4 pixels in from each edge.
    return FittedFont(BaseLookAndFeel::getTextButtonFont(button, buttonHeight), button.getButtonText(),
                      static_cast<float>(button.getWidth() - 8), static_cast<float>(buttonHeight - 8));
}

juce::Font FittedFont(const juce::Font& font, const juce::String& text, float width, float height)
{
    constexpr float kSmallest = 9.0f;
    const juce::StringArray lines = juce::StringArray::fromLines(text);
    if (lines.isEmpty() || font.getHeight() <= kSmallest)
        return font;
    // A line a little narrower than the room is not wrapped by the rounding of the glyphs' widths.
    const float room = 0.95f * std::max(width, 1.0f);
    float scale = std::max(height, 1.0f) / (font.getHeight() * static_cast<float>(lines.size()));
    for (const juce::String& line : lines)
    {
        const float lineWidth = font.getStringWidthFloat(line);
        if (lineWidth > 0.0f)
            scale = std::min(scale, room / lineWidth);
    }
    return scale < 1.0f ? font.withHeight(std::max(kSmallest, font.getHeight() * scale)) : font;
}

void FitLabelFont(juce::Label& label, int reservedRight)
{
    const juce::BorderSize<int> border = label.getBorderSize();
    label.setFont(FittedFont(juce::Font(15.0f), label.getText(),
                             static_cast<float>(label.getWidth() - border.getLeftAndRight() - reservedRight),
                             static_cast<float>(label.getHeight() - border.getTopAndBottom())));
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
