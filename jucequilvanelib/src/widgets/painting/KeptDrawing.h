#pragma once
// A widget's drawing kept as the renderer's coverage of each of its solid
// fills (paths, strokes, rectangles), in the order drawn, and filled again
// into the widget's context (CoverageRuns.h): through the software
// renderer's own filler in one pass a fill, or as solid rectangles through
// any other context. A paint without edits makes no allocation, and every
// pixel comes out as drawing the fills themselves into that context gives it. A drawing that uses
// anything else (an image, text, a gradient, a clip other than rectangles, a
// transform other than whole-pixel moves, a transparency layer) is refused:
// its owner keeps a picture of it instead.

#include "widgets/painting/CoverageRuns.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class KeptDrawing
{
public:
    /** Records what `draw` draws into an area of `width` x `height` (its
        coordinates start at the area's top left); false, and nothing kept,
        when the drawing is refused. */
    template <class Draw>
    bool Take(int width, int height, Draw&& draw)
    {
        mWidth = width;
        mHeight = height;
        Recorder recorder({0, 0, width, height});
        {
            juce::Graphics g(recorder);
            draw(g);
        }
        mTaken = !recorder.mRefused;
        mFills.clear();
        if (!mTaken)
            return false;
        mFills = std::move(recorder.mFills);
        for (Fill& fill : mFills)
            CoverageRuns::Group(fill.mRuns, fill.mRectangles);
        return true;
    }

    /** Draws again the columns from `left` up to `right` (excluded): `draw`
        is given the area clipped to them (and a column either side, whose
        edges the renderer would shade differently, left as kept) and their
        range. False, and the kept drawing unchanged, when nothing is kept,
        the drawing is refused or its fills are not those kept (another
        number, another colour, another rectangle): the caller takes the
        whole drawing again. */
    template <class DrawColumns>
    bool TakeColumns(int left, int right, DrawColumns&& draw)
    {
        if (!mTaken)
            return false;
        left = std::clamp(left, 0, mWidth);
        right = std::clamp(right, 0, mWidth);
        if (left >= right)
            return true;
        const int begin = std::max(0, left - 1);
        const int end = std::min(mWidth, right + 1);
        Recorder recorder({begin, 0, end - begin, mHeight});
        {
            juce::Graphics g(recorder);
            draw(g, juce::Range<int>(left, right));
        }
        if (recorder.mRefused || recorder.mFills.size() != mFills.size())
            return false;
        for (std::size_t k = 0; k < mFills.size(); ++k)
        {
            const Fill& kept = mFills[k];
            const Fill& fresh = recorder.mFills[k];
            if (kept.mColour != fresh.mColour || kept.mIsRectangle != fresh.mIsRectangle ||
                (kept.mIsRectangle && kept.mDrawn != fresh.mDrawn))
                return false;
        }
        for (std::size_t k = 0; k < mFills.size(); ++k)
            if (!mFills[k].mIsRectangle)
            {
                CoverageRuns::Splice(mFills[k].mRuns, recorder.mFills[k].mRuns, left, right, mScratch);
                CoverageRuns::Group(mFills[k].mRuns, mFills[k].mRectangles);
            }
        return true;
    }

    /** Fills the kept drawing into `g` at its origin, at full opacity. The
        context is neither scaled nor rotated; its colour may be left as one
        of the fills'. */
    void Paint(juce::Graphics& g) const
    {
        for (const Fill& fill : mFills)
        {
            if (fill.mIsRectangle ? fill.mRectangle.isEmpty() : fill.mRectangles.empty())
                continue;
            if (!fill.mIsRectangle && CoverageRuns::FillDirect(g, fill.mRuns, fill.mColour))
                continue;
            g.setColour(fill.mColour);
            if (fill.mIsRectangle)
                g.fillRect(fill.mRectangle);
            else
                CoverageRuns::Fill(g, fill.mRectangles);
        }
    }

private:
    struct Fill
    {
        juce::Colour mColour;
        bool mIsRectangle = false;
        /** A rectangle as drawn, and the part of it inside the clip. */
        juce::Rectangle<float> mDrawn;
        juce::Rectangle<float> mRectangle;
        std::vector<CoverageRuns::Run> mRuns;
        std::vector<juce::Rectangle<float>> mRectangles;
    };

    /** A context that keeps the coverage of each fill drawn into it, as the
        software renderer would fill it into a picture of the area. */
    class Recorder final : public juce::LowLevelGraphicsContext
    {
    public:
        explicit Recorder(juce::Rectangle<int> clip) { mState.mClip = clip; }

        bool isVectorDevice() const override { return false; }
        void setOrigin(juce::Point<int> origin) override { mState.mOrigin += origin; }
        void addTransform(const juce::AffineTransform& t) override
        {
            const juce::Point<int> move(juce::roundToInt(t.getTranslationX()), juce::roundToInt(t.getTranslationY()));
            if (t.isOnlyTranslation() && static_cast<float>(move.x) == t.getTranslationX() &&
                static_cast<float>(move.y) == t.getTranslationY())
                mState.mOrigin += move;
            else
                mRefused = true;
        }
        float getPhysicalPixelScaleFactor() override { return 1.0f; }

        bool clipToRectangle(const juce::Rectangle<int>& r) override
        {
            mState.mClip = mState.mClip.getIntersection(r + mState.mOrigin);
            return !mState.mClip.isEmpty();
        }
        bool clipToRectangleList(const juce::RectangleList<int>& list) override
        {
            if (list.getNumRectangles() != 1)
                mRefused = true;
            return clipToRectangle(list.getBounds());
        }
        void excludeClipRectangle(const juce::Rectangle<int>&) override { mRefused = true; }
        void clipToPath(const juce::Path&, const juce::AffineTransform&) override { mRefused = true; }
        void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override { mRefused = true; }
        bool clipRegionIntersects(const juce::Rectangle<int>& r) override
        {
            return mState.mClip.intersects(r + mState.mOrigin);
        }
        juce::Rectangle<int> getClipBounds() const override { return mState.mClip - mState.mOrigin; }
        bool isClipEmpty() const override { return mState.mClip.isEmpty(); }

        void saveState() override { mSaved.push_back(mState); }
        void restoreState() override
        {
            if (mSaved.empty())
                return;
            mState = mSaved.back();
            mSaved.pop_back();
        }
        void beginTransparencyLayer(float) override { mRefused = true; }
        void endTransparencyLayer() override {}

        void setFill(const juce::FillType& fill) override { mState.mFill = fill; }
        void setOpacity(float opacity) override { mState.mFill.setOpacity(opacity); }
        void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}

        void fillRect(const juce::Rectangle<int>& r, bool replaceExistingContents) override
        {
            if (replaceExistingContents)
                mRefused = true;
            fillRect(r.toFloat());
        }
        void fillRect(const juce::Rectangle<float>& r) override
        {
            Fill& fill = Add();
            fill.mIsRectangle = true;
            fill.mDrawn = r + mState.mOrigin.toFloat();
            fill.mRectangle = fill.mDrawn.getIntersection(mState.mClip.toFloat());
        }
        void fillRectList(const juce::RectangleList<float>& list) override
        {
            // As the renderer: one rectangle is filled as a rectangle, more
            // as their edge table cut to the clip.
            if (list.getNumRectangles() == 1)
            {
                fillRect(*list.begin());
                return;
            }
            Fill& fill = Add();
            if (list.isEmpty() || mState.mClip.isEmpty())
                return;
            juce::RectangleList<float> moved(list);
            moved.offsetAll(mState.mOrigin.toFloat());
            juce::EdgeTable table(moved);
            juce::RectangleList<int> outside(table.getMaximumBounds());
            if (outside.subtract(juce::RectangleList<int>(mState.mClip)))
                for (const juce::Rectangle<int>& r : outside)
                    table.excludeRectangle(r);
            CoverageRuns::Take(table, fill.mRuns);
        }
        void fillPath(const juce::Path& path, const juce::AffineTransform& t) override
        {
            Fill& fill = Add();
            const juce::AffineTransform moved = t.translated(mState.mOrigin);
            if (!mState.mClip.isEmpty() &&
                path.getBoundsTransformed(moved).getSmallestIntegerContainer().intersects(mState.mClip))
                CoverageRuns::Take(juce::EdgeTable(mState.mClip, path, moved), fill.mRuns);
        }
        void drawImage(const juce::Image&, const juce::AffineTransform&) override { mRefused = true; }
        void drawLine(const juce::Line<float>& line) override
        {
            juce::Path path;
            path.addLineSegment(line, 1.0f);
            fillPath(path, {});
        }

        void setFont(const juce::Font& font) override { mState.mFont = font; }
        const juce::Font& getFont() override { return mState.mFont; }
        void drawGlyph(int, const juce::AffineTransform&) override { mRefused = true; }

        std::vector<Fill> mFills;
        bool mRefused = false;

    private:
        struct State
        {
            juce::Point<int> mOrigin;
            juce::Rectangle<int> mClip;
            juce::FillType mFill;
            juce::Font mFont;
        };

        /** A new fill of the current colour. */
        Fill& Add()
        {
            if (!mState.mFill.isColour())
                mRefused = true;
            mFills.emplace_back();
            mFills.back().mColour = mState.mFill.colour;
            return mFills.back();
        }

        State mState;
        std::vector<State> mSaved;
    };

    std::vector<Fill> mFills;
    std::vector<CoverageRuns::Run> mScratch;
    int mWidth = 0;
    int mHeight = 0;
    bool mTaken = false;
};
} // namespace Quilvane::JuceQuilvaneLib
