#pragma once
// The renderer's coverage of a filled shape, kept as runs of pixels along
// rows and filled again as solid rectangles: a solid rectangle is the one
// thing the software renderer fills without building a region or an edge
// table. A run is what the renderer's edge table hands its filler: a pixel
// of partial coverage, a line of one partial level, or full pixels. Refilled
// as rectangles whose fractional edges carry those levels, every pixel is
// blended exactly as the shape's own fill blends it. Each rectangle covers,
// on one row, a partial pixel, the full pixels after it and a partial pixel
// after those: the renderer rasterises a rectangle's fractional left and
// right edges as single pixels of those levels. In the software renderer
// itself the runs are handed straight to its filler instead (FillDirect):
// one call a fill rather than one a rectangle, the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::CoverageRuns
{
enum class Kind
{
    /** One pixel of a partial level. */
    Pixel,
    /** Pixels of one partial level (the renderer blends them as a line). */
    Line,
    /** Fully covered pixels. */
    Full
};

struct Run
{
    int mX;
    int mY;
    int mWidth;
    int mLevel;
    Kind mKind;
};

/** Appends the runs of `table`, in the order the renderer fills them (row by
    row, left to right), to `into`. */
inline void Take(const juce::EdgeTable& table, std::vector<Run>& into)
{
    struct Recorder
    {
        std::vector<Run>& mInto;
        int mY = 0;

        void setEdgeTableYPos(int y) noexcept { mY = y; }
        void handleEdgeTablePixel(int x, int level) { mInto.push_back({x, mY, 1, level, Kind::Pixel}); }
        void handleEdgeTablePixelFull(int x) { mInto.push_back({x, mY, 1, 255, Kind::Full}); }
        void handleEdgeTableLine(int x, int width, int level)
        {
            // A line of full level is blended as full pixels.
            mInto.push_back({x, mY, width, level, level >= 255 ? Kind::Full : Kind::Line});
        }
        void handleEdgeTableLineFull(int x, int width) { mInto.push_back({x, mY, width, 255, Kind::Full}); }
    };
    Recorder recorder{into};
    table.iterate(recorder);
}

/** The rectangles that fill `runs`, replacing what `into` held. */
inline void Group(const std::vector<Run>& runs, std::vector<juce::Rectangle<float>>& into)
{
    into.clear();
    constexpr float kStep = 1.0f / 256.0f;
    std::size_t i = 0;
    while (i < runs.size())
    {
        const Run& first = runs[i];
        const auto y = static_cast<float>(first.mY);
        if (first.mKind == Kind::Line)
        {
            // A left edge 2/256 before the run's first pixel makes the
            // renderer fill the run as a line of that level (a no-op pixel of
            // level 0 before it), even for a run of one pixel.
            into.emplace_back(static_cast<float>(first.mX) - 2.0f * kStep, y,
                              static_cast<float>(first.mWidth) + 2.0f * kStep,
                              static_cast<float>(first.mLevel) * kStep);
            ++i;
            continue;
        }
        // In 1/256 of a pixel: a partial first pixel is a left edge inside
        // it, 255 - level past its start.
        int left = 256 * first.mX;
        int end = first.mX;
        std::size_t next = i;
        if (first.mKind == Kind::Pixel)
        {
            left += 255 - first.mLevel;
            end = first.mX + 1;
            ++next;
        }
        while (next < runs.size() && runs[next].mY == first.mY && runs[next].mKind == Kind::Full &&
               runs[next].mX == end)
        {
            end = runs[next].mX + runs[next].mWidth;
            ++next;
        }
        int right = 256 * end;
        if (next < runs.size() && runs[next].mY == first.mY && runs[next].mKind == Kind::Pixel && runs[next].mX == end)
        {
            right += runs[next].mLevel;
            ++next;
        }
        if (first.mKind == Kind::Pixel && next == i + 1)
            // A pixel alone: a full-width rectangle as high as its level.
            into.emplace_back(static_cast<float>(first.mX), y, 1.0f, static_cast<float>(first.mLevel) * kStep);
        else
            into.emplace_back(static_cast<float>(left) * kStep, y, static_cast<float>(right - left) * kStep, 1.0f);
        i = next;
    }
}

/** Fills `rectangles` (those of Group, row by row) with the context's
    colour; those outside the clip are passed by, so that a paint of a few
    rows or columns costs no more than they take. */
inline void Fill(juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rectangles)
{
    const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
    auto r = std::lower_bound(rectangles.begin(), rectangles.end(), clip.getY(),
                              [](const juce::Rectangle<float>& a, float y) { return a.getY() < y; });
    for (; r != rectangles.end() && r->getY() < clip.getBottom(); ++r)
        if (r->getRight() > clip.getX() && r->getX() < clip.getRight())
            g.fillRect(*r);
}

/** Runs moved to the device and cut to each rectangle of a clip (which do
    not overlap), handed to a renderer's filler as an edge table hands its
    own. */
struct MovedRuns
{
    const std::vector<Run>& mRuns;
    const juce::RectangleList<int>& mClip;
    juce::Point<int> mOffset;

    template <class Filler>
    void iterate(Filler& filler) const noexcept
    {
        const auto byRow = [](const Run& r, int y) { return r.mY < y; };
        const auto byEnd = [](const Run& r, int x) { return r.mX + r.mWidth <= x; };
        for (const juce::Rectangle<int>& c : mClip)
        {
            const int bottom = c.getBottom() - mOffset.y;
            const int left = c.getX() - mOffset.x;
            const int right = c.getRight() - mOffset.x;
            auto row = std::lower_bound(mRuns.begin(), mRuns.end(), c.getY() - mOffset.y, byRow);
            while (row != mRuns.end() && row->mY < bottom)
            {
                const int y = row->mY;
                const auto rowEnd = std::lower_bound(row, mRuns.end(), y + 1, byRow);
                // A row's runs lie left to right without overlapping.
                bool started = false;
                for (auto run = std::lower_bound(row, rowEnd, left, byEnd); run != rowEnd && run->mX < right; ++run)
                {
                    const int from = std::max(run->mX, left);
                    const int to = std::min(run->mX + run->mWidth, right);
                    if (!started)
                    {
                        started = true;
                        filler.setEdgeTableYPos(y + mOffset.y);
                    }
                    const int x = from + mOffset.x;
                    switch (run->mKind)
                    {
                    case Kind::Pixel:
                        filler.handleEdgeTablePixel(x, run->mLevel);
                        break;
                    case Kind::Line:
                        filler.handleEdgeTableLine(x, to - from, run->mLevel);
                        break;
                    case Kind::Full:
                        filler.handleEdgeTableLineFull(x, to - from);
                        break;
                    }
                }
                row = rowEnd;
            }
        }
    }
};

/** Fills `runs` (in the context's coordinates, row by row) with `colour`
    straight through the software renderer's filler for edge tables, as a
    path fill hands it the same runs: one pass for the whole fill, where
    Fill makes one call of the renderer a rectangle. False, having drawn
    nothing, when the context is not the software renderer or its state
    cannot take it (a transform other than a move, a clip other than
    rectangles): the caller fills the rectangles instead. */
inline bool FillDirect(juce::Graphics& g, const std::vector<Run>& runs, juce::Colour colour)
{
    using Renderer = juce::LowLevelGraphicsSoftwareRenderer;
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;
    // The renderer's current state, named through a class of its own (the
    // state stack is the renderer's protected member).
    struct Peek : Renderer
    {
        using Renderer::stack;
    };
    auto* renderer = dynamic_cast<Renderer*>(&g.getInternalContext());
    if (renderer == nullptr)
        return false;
    const State& state = *(renderer->*(&Peek::stack));
    if (state.clip == nullptr)
        return true;
    if (!state.transform.isOnlyTranslated)
        return false;
    const auto* region = dynamic_cast<const State::RectangleListRegionType*>(state.clip.get());
    if (region == nullptr)
        return false;

    MovedRuns moved{runs, region->clip, state.transform.offset};
    state.fillWithSolidColour(moved, colour.getPixelARGB(), false);
    return true;
}

/** Replaces the columns from `left` up to `right` (excluded) of `runs` by
    those of `fresh`; both are in the renderer's order and stay so. */
inline void Splice(std::vector<Run>& runs, const std::vector<Run>& fresh, int left, int right,
                   std::vector<Run>& scratch)
{
    scratch.clear();
    // The part of `run` from `from` up to `to` (excluded), if any.
    const auto keep = [&scratch](const Run& run, int from, int to) {
        const int a = std::max(run.mX, from);
        const int b = std::min(run.mX + run.mWidth, to);
        if (a < b)
            scratch.push_back({a, run.mY, b - a, run.mLevel, run.mKind});
    };
    constexpr int kFar = 1 << 30;
    std::size_t o = 0;
    std::size_t f = 0;
    while (o < runs.size() || f < fresh.size())
    {
        const int y = std::min(o < runs.size() ? runs[o].mY : kFar, f < fresh.size() ? fresh[f].mY : kFar);
        std::size_t rowEnd = o;
        while (rowEnd < runs.size() && runs[rowEnd].mY == y)
            ++rowEnd;
        for (std::size_t k = o; k < rowEnd; ++k)
            keep(runs[k], -kFar, left);
        for (; f < fresh.size() && fresh[f].mY == y; ++f)
            keep(fresh[f], left, right);
        for (std::size_t k = o; k < rowEnd; ++k)
            keep(runs[k], right, kFar);
        o = rowEnd;
    }
    runs.swap(scratch);
}
} // namespace Quilvane::JuceQuilvaneLib::CoverageRuns
