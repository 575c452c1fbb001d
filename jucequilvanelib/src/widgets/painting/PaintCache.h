#pragma once
// The drawing of a widget kept between paints: drawn again only after the
// widget invalidates it or its size or pixel scale changes. A drawing of
// solid fills alone is kept as their coverage (KeptDrawing.h), so that a
// paint without edits fills it again without an allocation and with the
// pixels the fills themselves give; any other drawing, and any drawing into
// a context that scales, is kept as a picture with the pixels of the
// context it is painted into, drawn as one image. A widget that knows which
// columns a change reaches invalidates only those: the next paint draws
// them again, clipped to them, and keeps the rest. The drawing is painted
// at the cache's own opacity, whatever colour the context was left with.

#include "widgets/painting/KeptDrawing.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PaintCache
{
public:
    /** The next paint draws the picture again. */
    void Invalidate() { mValid = false; }

    /** The opacity the drawing is painted with (1 unless set). A partial
        one is painted through the picture: fills faded one by one would
        blend otherwise where they overlap than the whole drawing faded. */
    void SetOpacity(float opacity)
    {
        opacity = std::clamp(opacity, 0.0f, 1.0f);
        if ((opacity < 1.0f) != (mOpacity < 1.0f))
            mValid = false;
        mOpacity = opacity;
    }

    /** The next paint draws again the columns from `left` up to `right`
        (excluded, in the widget's coordinates), with those of the calls
        before it; a paint that draws the whole picture covers them. */
    void InvalidateColumns(int left, int right)
    {
        if (left >= right)
            return;
        mDirtyLeft = mDirtyRight > mDirtyLeft ? std::min(mDirtyLeft, left) : left;
        mDirtyRight = std::max(mDirtyRight, right);
    }

    /** The columns the next paint draws again (all of a width when the whole
        picture will be). */
    juce::Range<int> GetColumnsToDraw(int width) const
    {
        if (!mValid)
            return {0, width};
        return {mDirtyLeft, std::max(mDirtyLeft, mDirtyRight)};
    }

    /** Draws the picture of `width` x `height` into the context, first
        having `draw` draw it when it is not valid. */
    template <class Draw>
    void Paint(juce::Graphics& g, int width, int height, Draw&& draw)
    {
        Paint(g, width, height, draw, [&draw](juce::Graphics& picture, juce::Range<int>) { draw(picture); });
    }

    /** As above; the invalidated columns alone are drawn again by
        `drawColumns`, given the picture clipped to them and their range. */
    template <class Draw, class DrawColumns>
    void Paint(juce::Graphics& g, int width, int height, Draw&& draw, DrawColumns&& drawColumns)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = static_cast<int>(std::ceil(static_cast<float>(width) * scale));
        const int h = static_cast<int>(std::ceil(static_cast<float>(height) * scale));
        if (w <= 0 || h <= 0)
            return;
        if (!mValid || scale != mScale || width != mWidth || height != mHeight)
        {
            mValid = true;
            mScale = scale;
            mWidth = width;
            mHeight = height;
            Take(w, h, draw);
        }
        else if (mDirtyRight > mDirtyLeft)
        {
            if (!mKept)
                RedrawColumns(scale, drawColumns);
            else if (!mDrawing.TakeColumns(mDirtyLeft, mDirtyRight, [&](juce::Graphics& kept, juce::Range<int>) {
                         drawColumns(kept, juce::Range<int>(mDirtyLeft, mDirtyRight));
                     }))
                Take(w, h, draw);
        }
        mDirtyLeft = mDirtyRight = 0;
        if (mOpacity <= 0.0f)
            return;
        if (mKept)
            mDrawing.Paint(g);
        else
        {
            // An image is drawn with the opacity of the context's colour,
            // which the widget may go on drawing with.
            const juce::Graphics::ScopedSaveState saved(g);
            g.setOpacity(mOpacity);
            g.drawImageTransformed(mImage, juce::AffineTransform::scale(1.0f / scale));
        }
    }

private:
    /** Takes the whole drawing of `w` x `h` pixels: kept as its fills'
        coverage where it can be, else as a picture. */
    template <class Draw>
    void Take(int w, int h, Draw& draw)
    {
        mKept = mScale == 1.0f && mOpacity >= 1.0f && mDrawing.Take(w, h, draw);
        if (mKept)
        {
            mImage = juce::Image();
            return;
        }
        if (mImage.getWidth() != w || mImage.getHeight() != h)
            mImage = juce::Image(juce::Image::ARGB, w, h, true);
        else
            mImage.clear(mImage.getBounds());
        juce::Graphics picture(mImage);
        picture.addTransform(juce::AffineTransform::scale(mScale));
        draw(picture);
    }

    template <class DrawColumns>
    void RedrawColumns(float scale, DrawColumns& drawColumns)
    {
        const int w = mImage.getWidth();
        const int h = mImage.getHeight();
        const int left = std::clamp(static_cast<int>(std::floor(static_cast<float>(mDirtyLeft) * scale)), 0, w);
        const int right = std::clamp(static_cast<int>(std::ceil(static_cast<float>(mDirtyRight) * scale)), 0, w);
        if (left >= right)
            return;
        // The renderer puts the edges beyond a clip on the clip's first and
        // last columns and shades those as single pixels, a trace away from
        // a drawing of the whole: a column more is drawn either side (where
        // the picture goes on) and then put back as it was.
        const int begin = std::max(0, left - 1);
        const int end = std::min(w, right + 1);
        mColumns.resize(2 * static_cast<std::size_t>(h));
        const auto keep = [this, h](int x, std::size_t from, bool restore) {
            const juce::Image::BitmapData pixels(
                mImage, x, 0, 1, h, restore ? juce::Image::BitmapData::writeOnly : juce::Image::BitmapData::readOnly);
            for (int y = 0; y < h; ++y)
            {
                auto* pixel = reinterpret_cast<std::uint32_t*>(pixels.getLinePointer(y));
                std::uint32_t& kept = mColumns[from + static_cast<std::size_t>(y)];
                if (restore)
                    *pixel = kept;
                else
                    kept = *pixel;
            }
        };
        if (begin < left)
            keep(begin, 0, false);
        if (end > right)
            keep(right, static_cast<std::size_t>(h), false);
        mImage.clear({begin, 0, end - begin, h});
        {
            juce::Graphics picture(mImage);
            picture.reduceClipRegion(begin, 0, end - begin, h);
            picture.addTransform(juce::AffineTransform::scale(scale));
            drawColumns(picture, juce::Range<int>(mDirtyLeft, mDirtyRight));
        }
        if (begin < left)
            keep(begin, 0, true);
        if (end > right)
            keep(right, static_cast<std::size_t>(h), true);
    }

    /** The drawing kept as its fills' coverage (when mKept), else as a picture. */
    KeptDrawing mDrawing;
    juce::Image mImage;
    /** The columns either side of those drawn again, kept while they are drawn. */
    std::vector<std::uint32_t> mColumns;
    float mScale = 1.0f;
    float mOpacity = 1.0f;
    int mWidth = 0;
    int mHeight = 0;
    bool mKept = false;
    int mDirtyLeft = 0;
    int mDirtyRight = 0;
    bool mValid = false;
};
} // namespace Quilvane::JuceQuilvaneLib
