#pragma once
// The picture of a widget's drawing kept between paints: drawn again only
// after the widget invalidates it or its size or pixel scale changes, so a
// paint without edits is one image drawn. The picture has the pixels of the
// context it is painted into.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
class PaintCache
{
public:
    /** The next paint draws the picture again. */
    void Invalidate() { mValid = false; }

    /** Draws the picture of `width` x `height` into the context, first
        having `draw` draw it when it is not valid. */
    template <class Draw>
    void Paint(juce::Graphics& g, int width, int height, Draw&& draw)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = static_cast<int>(std::ceil(static_cast<float>(width) * scale));
        const int h = static_cast<int>(std::ceil(static_cast<float>(height) * scale));
        if (w <= 0 || h <= 0)
            return;
        if (!mValid || scale != mScale || mImage.getWidth() != w || mImage.getHeight() != h)
        {
            if (mImage.getWidth() != w || mImage.getHeight() != h)
                mImage = juce::Image(juce::Image::ARGB, w, h, true);
            else
                mImage.clear(mImage.getBounds());
            juce::Graphics picture(mImage);
            picture.addTransform(juce::AffineTransform::scale(scale));
            draw(picture);
            mValid = true;
            mScale = scale;
        }
        g.drawImageTransformed(mImage, juce::AffineTransform::scale(1.0f / scale));
    }

private:
    juce::Image mImage;
    float mScale = 1.0f;
    bool mValid = false;
};
} // namespace Quilvane::JuceQuilvaneLib
