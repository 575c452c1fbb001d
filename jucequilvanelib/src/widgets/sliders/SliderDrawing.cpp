// How the first-generation slider paints each of its styles, where it takes
// mouse hits and where its fader cursor sits.

#include "widgets/sliders/Slider.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ComponentColours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;

void DrawInto(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, bool tint)
{
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                image.getHeight(), tint);
}

void Tint(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    g.setColour(colour);
    DrawInto(g, image, area, true);
}

/** The component's hover colour over the image's opaque pixels while the
    pointer is over the enabled component. */
void PaintHoverTint(const juce::Component& component, juce::Graphics& g, const juce::Image& image,
                    juce::Rectangle<int> area)
{
    const juce::Colour hover = DeclarativeUI::GetHoverColour(component);
    if (component.isEnabled() && component.isMouseOver(false) && hover.getAlpha() != 0)
        Tint(g, image, area, hover);
}
} // namespace

void Slider::paint(juce::Graphics& g)
{
    DeclarativeUI::RunGuarded("Slider paint", [this, &g] {
        PaintFXLayer(g, 0);
        PaintBackground(g);
        PaintLearnTint(g);
        PaintFXLayer(g, 1);
    });
}

void Slider::PaintLearnTint(juce::Graphics& g)
{
    if (!mMidiLearn.PaintLearnOverlay(g, ActiveLearnId()))
        return;
    const juce::Rectangle<int> bounds = getLocalBounds();
    if (mImageNb > 0 && GetImages().HasImage("image"))
        if (const juce::Image& frame = GetImages().GetImage("image", static_cast<std::uint32_t>(mImageFrame));
            frame.isValid())
        {
            DrawInto(g, frame, bounds, true);
            return;
        }
    g.fillRect(bounds);
}

void Slider::PaintBackground(juce::Graphics& g)
{
    const float v = GetDisplayedValue();
    const int w = getWidth();
    const int h = getHeight();
    switch (mStyle)
    {
    case kVerticalFader:
    case kHorizontalFader:
        PaintFader(g, v);
        return;
    case kVerticalBar:
    case kVerticalFaderAndBar:
    {
        const bool image = mStyle == kVerticalBar && GetImages().HasImage("image");
        int bw = w;
        int left = 0;
        if (mInnerWidth < 1.0f)
        {
            bw = static_cast<int>(std::ceil(mInnerWidth * static_cast<float>(w)));
            left = (w - bw) / 2;
        }
        juce::Graphics::ScopedSaveState state(g);
        g.setColour(BackgroundColour());
        g.fillRect(left, 0, bw, h);
        const int filled = static_cast<int>(static_cast<float>(h) * v);
        const int top = h - filled;
        if (image)
            DrawInto(g, GetImages().GetKeyImage("image"), {left, top, bw, filled}, false);
        else
        {
            g.setColour(ForegroundColour());
            g.fillRect(left, top, bw, filled);
        }
        if (mStyle == kVerticalBar && mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
        {
            const juce::Colour fg = ForegroundColour();
            const juce::Colour over = fg.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
            g.setColour(fg.overlaidWith(over.withAlpha(50.0f / 256.0f)).withAlpha(static_cast<juce::uint8>(0x8E)));
            const int gh = static_cast<int>(static_cast<float>(h) * mGhostValue);
            const int gt = h - gh;
            if (top < gt)
                g.fillRect(left, gt, bw, gh);
            else
                g.fillRect(left, gt, bw, top - gt);
        }
        break;
    }
    case kHorizontalBar:
    case kHorizontalFaderAndBar:
    {
        const bool image = mStyle == kHorizontalBar && GetImages().HasImage("image");
        int bh = h;
        int top = 0;
        if (mInnerWidth < 1.0f)
        {
            bh = static_cast<int>(std::ceil(mInnerWidth * static_cast<float>(h)));
            top = (h - bh) / 2;
        }
        const int b = static_cast<int>(static_cast<float>(w) * v);
        juce::Graphics::ScopedSaveState state(g);
        g.setColour(BackgroundColour());
        g.fillRect(0, top, w, bh);
        const int c = static_cast<int>(static_cast<float>(w) * mOrigin);
        const int length = std::abs(c - b);
        if (image)
            DrawInto(g, GetImages().GetKeyImage("image"), {0, top, b, bh}, false);
        else
        {
            g.setColour(ForegroundColour());
            g.fillRect(std::min(b, c), top, length, bh);
        }
        if (mStyle == kHorizontalBar && mShowGhost && mGhostValue >= 0.0f && mGhostValue != v)
        {
            const juce::Colour fg = ForegroundColour();
            const juce::Colour over = fg.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
            g.setColour(fg.overlaidWith(over.withAlpha(50.0f / 256.0f)).withAlpha(static_cast<juce::uint8>(0x8E)));
            const int gw = static_cast<int>(static_cast<float>(w) * mGhostValue);
            if (gw < length)
                g.fillRect(0, top, gw, bh);
            else
                g.fillRect(length, top, gw - length, bh);
        }
        break;
    }
    case kDraggableText:
    {
        ADrawable::Paint(g);
        const TextDrawable& text = ADrawable::GetTextPart();
        g.setColour(text.GetColour());
        g.setFont(text.GetFont());
        const std::string shown = mNbSteps >= 1 ? ADrawable::GetText() : GetValueText(-1);
        g.drawFittedText(shown, getLocalBounds(), juce::Justification(text.GetJustification()), 1, 0.0f);
        const juce::Colour tint = DeclarativeUI::GetDisabledTint(*this);
        if (!isEnabled() && tint.getARGB() != DeclarativeUI::kNoHoverColour)
            g.fillAll(tint);
        return;
    }
    case kDraggableIcon:
    {
        const TextDrawable& text = ADrawable::GetTextPart();
        const int fh = static_cast<int>(text.GetFont().getHeight());
        g.fillAll(BackgroundColour());
        const int f = static_cast<int>((1.0f - v) * static_cast<float>(h));
        const int o = static_cast<int>(static_cast<float>(h) * mOrigin);
        const int e = std::max(std::abs(o - f), 1);
        const int y = std::min(f, o);
        int bw = w;
        int left = 0;
        if (mInnerWidth < 1.0f)
        {
            bw = static_cast<int>(std::ceil(mInnerWidth * static_cast<float>(w)));
            left = (w - bw) / 2;
        }
        if (ForegroundColour().getARGB() != kUnsetColour)
        {
            g.setColour(ForegroundColour());
            g.fillRect(left, y, bw, e);
        }
        g.setColour(text.GetColour());
        g.setFont(text.GetFont());
        g.drawText(ADrawable::GetText(),
                   juce::Rectangle<int>(0, f - static_cast<int>(static_cast<float>(fh) * 0.5f), std::min(w, h), fh),
                   juce::Justification(text.GetJustification()), false);
        return;
    }
    default:
        PaintFrame(g, "image");
        return;
    }
    if (mStyle == kVerticalFaderAndBar || mStyle == kHorizontalFaderAndBar)
        PaintFader(g, v);
}

void Slider::PaintFrame(juce::Graphics& g, const std::string& key)
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    if (mImageNb > 0 && GetImages().HasImage(key))
    {
        const juce::Image& frame = GetImages().GetImage(key, static_cast<std::uint32_t>(mImageFrame));
        if (frame.isValid())
        {
            DrawInto(g, frame, bounds, false);
            if (mShowGhost && mGhostValue >= 0.0f)
            {
                const juce::Image& ghost = GetImages().GetImage(key, static_cast<std::uint32_t>(mGhostFrame));
                if (ghost.isValid())
                {
                    g.setColour(BackgroundColour().withAlpha(static_cast<juce::uint8>(0x80)));
                    g.setOpacity(0.5f);
                    DrawInto(g, ghost, bounds, false);
                    g.setOpacity(1.0f);
                }
            }
            PaintHoverTint(*this, g, frame, bounds);
            Tint(g, frame, bounds, ForegroundColour());
            const juce::Colour tint = DeclarativeUI::GetDisabledTint(*this);
            if (!isEnabled() && tint.getARGB() != DeclarativeUI::kNoHoverColour)
                Tint(g, frame, bounds, tint);
            return;
        }
    }
    const float v = GetDisplayedValue();
    const int t = static_cast<int>(static_cast<float>(getHeight()) * (1.0f - v));
    const int o = static_cast<int>(static_cast<float>(getHeight()) * mOrigin);
    const juce::Rectangle<int> bar(0, std::min(t, o), getWidth(), std::max(std::abs(o - t), 1));
    g.setColour(BackgroundColour());
    g.fillRect(bar);
    if (ForegroundColour().getARGB() == kUnsetColour)
        return;
    if (ADrawable::GetBackground().IsGradientEnabled())
        g.setGradientFill(juce::ColourGradient(ForegroundColour(), 0.0f, static_cast<float>(t),
                                               juce::Colour(kUnsetColour), 0.0f, static_cast<float>(o), false));
    else
        g.setColour(ForegroundColour());
    g.fillRect(bar);
}

void Slider::PaintFader(juce::Graphics& g, float value)
{
    if (mImageNb >= 1 || !GetImages().HasImage("image"))
    {
        PaintFrame(g, "image");
        return;
    }
    const juce::Image image = GetImages().GetKeyImage("image");
    const juce::Rectangle<int> area = GetFaderCursorBounds(image, value);
    DrawInto(g, image, area, false);
    if (mShowGhost && mGhostValue >= 0.0f && mGhostValue != value)
    {
        juce::Rectangle<int> ghost = area;
        if (IsHorizontal())
            ghost.setX(static_cast<int>(static_cast<float>(getWidth() - area.getWidth()) * mGhostValue));
        else
            ghost.setY(static_cast<int>(static_cast<float>(getHeight() - area.getHeight()) * (1.0f - mGhostValue)));
        g.setOpacity(0.5f);
        DrawInto(g, image, ghost, false);
        g.setOpacity(1.0f);
    }
    PaintHoverTint(*this, g, image, area);
}

juce::Rectangle<int> Slider::GetFaderCursorBounds(const juce::Image& image, float x) const
{
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};
    const int w = getWidth();
    const int h = getHeight();
    if (IsHorizontal())
    {
        const int d = image.getWidth() * h / image.getHeight();
        return {static_cast<int>(static_cast<float>(w - d) * x), 0, d, h};
    }
    const int e = image.getHeight() * w / image.getWidth();
    const float top = (1.0f - x) * static_cast<float>(h - e);
    int left = 0;
    int width = w;
    if (mShiftPx != 0 && mInitialHeight > 0)
    {
        const int s = std::abs(h * mShiftPx / mInitialHeight);
        width = w - s;
        left = static_cast<int>(static_cast<float>(s) * (mShiftPx > 0 ? x : 1.0f - x));
    }
    int y = static_cast<int>(top);
    if ((mCroppingMin != 0 || mCroppingMax != 0) && mInitialHeight > 0 && h != e)
    {
        const float k = static_cast<float>(h) / static_cast<float>(mInitialHeight);
        const float a = k * static_cast<float>(mCroppingMin);
        const float b = k * static_cast<float>(mCroppingMax);
        y = static_cast<int>(static_cast<float>(static_cast<int>(top)) * ((a + b) / static_cast<float>(h - e) + 1.0f) -
                             a);
    }
    return {left, y, width, e};
}

bool Slider::hitTest(int x, int y)
{
    if (!mAlphaHitTest || mStyle > kVerticalFader)
        return true;
    if (!GetImages().HasImage("image") || getWidth() <= 0 || getHeight() <= 0)
        return true;
    const juce::Image& frame = mImageNb > 0 ? GetImages().GetImage("image", static_cast<std::uint32_t>(mImageFrame))
                                            : GetImages().GetKeyImage("image");
    if (!frame.isValid())
        return true;
    const int px = x * frame.getWidth() / getWidth();
    const int py = y * frame.getHeight() / getHeight();
    return frame.getPixelAt(px, py).getAlpha() >= 0x40;
}
} // namespace Quilvane::JuceQuilvaneLib
