#pragma once
// A filled shape drawn again and again unchanged (a loop's flags, a playhead
// dot that stays put) without the renderer's allocations: filling a path
// makes the renderer build a region and an edge table each time, solid
// rectangles do not. The renderer's own coverage of the shape is taken once
// per change of the shape or of the clip and filled again as runs of one
// row, each a solid rectangle whose fractional height is its coverage, so
// that the renderer blends every pixel exactly as its path fill does. In a
// context that scales, the path is filled as usual.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class KeptShape
{
public:
    /** Fills `path` (in the context's coordinates) with the context's colour,
        as `g.fillPath(path)` does. The context draws a solid colour and is
        not rotated. */
    void Fill(juce::Graphics& g, const juce::Path& path)
    {
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            g.fillPath(path);
            return;
        }
        const juce::Rectangle<int> clip = g.getClipBounds();
        if (!mTaken || clip != mClip || !(path == mPath))
            Take(path, clip);
        for (const Run& run : mRuns)
        {
            const auto x = static_cast<float>(run.mX);
            const auto y = static_cast<float>(run.mY);
            const float level = static_cast<float>(run.mLevel) / 256.0f;
            switch (run.mKind)
            {
            case Kind::Full:
                g.fillRect(run.mX, run.mY, run.mWidth, 1);
                break;
            case Kind::Pixel:
                g.fillRect(juce::Rectangle<float>(x, y, 1.0f, level));
                break;
            case Kind::Line:
                // A left edge 2/256 before the run's first pixel makes the
                // renderer fill the run as a line of that level (a no-op
                // pixel of level 0 before it), as the path fill does, even
                // for a run of one pixel.
                g.fillRect(juce::Rectangle<float>(x - 2.0f / 256.0f, y, static_cast<float>(run.mWidth) + 2.0f / 256.0f,
                                                  level));
                break;
            }
        }
    }

private:
    enum class Kind
    {
        Full,
        Pixel,
        Line
    };

    struct Run
    {
        int mX;
        int mY;
        int mWidth;
        int mLevel;
        Kind mKind;
    };

    /** Counts the runs of an edge table, or writes them into room made for them. */
    struct Recorder
    {
        Run* mInto = nullptr;
        std::size_t mCount = 0;
        int mY = 0;

        void Add(int x, int width, int level, Kind kind) noexcept
        {
            if (mInto != nullptr)
                mInto[mCount] = {x, mY, width, level, kind};
            ++mCount;
        }
        void setEdgeTableYPos(int y) noexcept { mY = y; }
        void handleEdgeTablePixel(int x, int level) noexcept { Add(x, 1, level, Kind::Pixel); }
        void handleEdgeTablePixelFull(int x) noexcept { Add(x, 1, 255, Kind::Full); }
        void handleEdgeTableLine(int x, int width, int level) noexcept { Add(x, width, level, Kind::Line); }
        void handleEdgeTableLineFull(int x, int width) noexcept { Add(x, width, 255, Kind::Full); }
    };

    void Take(const juce::Path& path, juce::Rectangle<int> clip)
    {
        mPath = path;
        mClip = clip;
        mTaken = true;
        mRuns.clear();
        // The table the path fill builds: bounded by the clip, nothing when
        // the path lies outside it.
        if (!path.getBounds().getSmallestIntegerContainer().intersects(clip))
            return;
        const juce::EdgeTable table(clip, path, juce::AffineTransform());
        Recorder count;
        table.iterate(count);
        mRuns.resize(count.mCount);
        Recorder write;
        write.mInto = mRuns.data();
        table.iterate(write);
    }

    juce::Path mPath;
    juce::Rectangle<int> mClip;
    std::vector<Run> mRuns;
    bool mTaken = false;
};
} // namespace Quilvane::JuceQuilvaneLib
