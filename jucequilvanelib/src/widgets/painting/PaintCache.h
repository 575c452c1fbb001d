#pragma once
// The picture of a widget's drawing kept between paints: drawn again only
// after the widget invalidates it (whole, or an area of it) or its size or
// pixel scale changes, so a paint without edits is one image drawn. The picture has the pixels of the
// context it is painted into.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PaintCache
{
public:
    /** The next paint draws the picture again. */
    void Invalidate() { mValid = false; }
    /** The next paint draws the picture again inside `area` (in the widget's
        coordinates) and keeps the rest; areas add up until that paint. */
    void InvalidateArea(juce::Rectangle<int> area) { mDirty = mDirty.getUnion(area); }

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
        else if (!mDirty.isEmpty())
        {
            // The invalid area in whole pixels of the picture, cleared and
            // drawn again with the drawing clipped to it.
            const juce::Rectangle<int> area =
                (mDirty.toFloat() * scale).getSmallestIntegerContainer().getIntersection(mImage.getBounds());
            if (!area.isEmpty())
            {
                // The renderer gives the last column of a clip a little less
                // than the whole of a shape that goes on beyond it: the
                // drawing takes one column more, kept as it was.
                const bool spare = area.getRight() < mImage.getWidth();
                const juce::Rectangle<int> drawn = area.withWidth(area.getWidth() + (spare ? 1 : 0));
                if (spare)
                    CopyColumn(area.getRight(), area.getY(), area.getHeight(), true);
                mImage.clear(drawn);
                {
                    juce::Graphics picture(mImage);
                    picture.reduceClipRegion(drawn);
                    picture.addTransform(juce::AffineTransform::scale(scale));
                    draw(picture);
                }
                if (spare)
                    CopyColumn(area.getRight(), area.getY(), area.getHeight(), false);
            }
        }
        mDirty = {};
        g.drawImageTransformed(mImage, juce::AffineTransform::scale(1.0f / scale));
    }

private:
    /** Keeps (or puts back) `height` pixels of column x from row y. */
    void CopyColumn(int x, int y, int height, bool keep)
    {
        const juce::Image::BitmapData pixels(
            mImage, x, y, 1, height, keep ? juce::Image::BitmapData::readOnly : juce::Image::BitmapData::writeOnly);
        mColumn.resize(static_cast<std::size_t>(height));
        for (int row = 0; row < height; ++row)
        {
            auto* pixel = reinterpret_cast<juce::uint32*>(pixels.getLinePointer(row));
            if (keep)
                mColumn[static_cast<std::size_t>(row)] = *pixel;
            else
                *pixel = mColumn[static_cast<std::size_t>(row)];
        }
    }

    juce::Image mImage;
    std::vector<juce::uint32> mColumn;
    juce::Rectangle<int> mDirty;
    float mScale = 1.0f;
    bool mValid = false;
};
} // namespace Quilvane::JuceQuilvaneLib
