#pragma once
// A filled shape drawn again and again unchanged (a loop's flags, a playhead
// dot that stays put) without the renderer's allocations: filling a path
// makes the renderer build a region and an edge table each time, solid
// rectangles do not. The renderer's own coverage of the shape is taken once
// per change of the shape or of the clip and filled again as solid
// rectangles (CoverageRuns.h), which the renderer blends exactly as its path
// fill. In a context that scales, the path is filled as usual.

#include "widgets/painting/CoverageRuns.h"

#include <juce_graphics/juce_graphics.h>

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
        CoverageRuns::Fill(g, mRectangles);
    }

private:
    void Take(const juce::Path& path, juce::Rectangle<int> clip)
    {
        mPath = path;
        mClip = clip;
        mTaken = true;
        mRuns.clear();
        // The table the path fill builds: bounded by the clip, nothing when
        // the path lies outside it.
        if (path.getBounds().getSmallestIntegerContainer().intersects(clip))
            CoverageRuns::Take(juce::EdgeTable(clip, path, juce::AffineTransform()), mRuns);
        CoverageRuns::Group(mRuns, mRectangles);
    }

    juce::Path mPath;
    juce::Rectangle<int> mClip;
    std::vector<CoverageRuns::Run> mRuns;
    std::vector<juce::Rectangle<float>> mRectangles;
    bool mTaken = false;
};
} // namespace Quilvane::JuceQuilvaneLib
