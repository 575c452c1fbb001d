#pragma once
// The breakpoint-function core shared by the function generators and the
// performance response curves: a table of up to N points (x in 0..1, level
// in 0..1) joined by segments with a tension each, rebuilt from the owner's
// parameters and evaluated at a position.

#include "framework/ModuleParam.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quilvane::dsp
{
class UnitModule;

/** Positions of the function's parameters, relative to the owner's first
    function parameter, for a table of N points. */
template <std::uint32_t N>
struct FunctionParams
{
    static constexpr std::uint32_t kLastActivePointIndex = 0;
    static constexpr std::uint32_t kRandomAmount = 1;
    static constexpr std::uint32_t kBipolar = 2;
    static constexpr std::uint32_t kScale = 3;
    static constexpr std::uint32_t kFeedbackNextPoint = 4;
    static constexpr std::uint32_t kFeedbackPositionInSegment = 5;
    static constexpr std::uint32_t kTensionMode = 6;
    static constexpr std::uint32_t kPointX1 = 7;
    static constexpr std::uint32_t kPointY1 = kPointX1 + N;
    static constexpr std::uint32_t kTension1 = kPointY1 + N;
    static constexpr std::uint32_t kRandomX1 = kTension1 + N - 1;
    static constexpr std::uint32_t kRandomY1 = kRandomX1 + N;
    static constexpr std::uint32_t kCount = kRandomY1 + N;
};

/** Appends the 5N + 6 function parameters for N points to `owner` and stores
    their construction defaults ("Scale" 1, "LastActivePointIndex" 2,
    "RandomAmount" 0, "TensionMode" 0) through the owner's plain-value setter,
    which `first` locates. Not for the audio thread. */
void AddFunctionParameters(UnitModule& owner, std::uint32_t points, std::uint32_t first);

/** Mix-in base of `Owner` (a unit module whose parameters from `First` on
    are the function block). Reads the owner's records and changed bytes and
    writes the two feedback parameters through the owner's (virtual)
    plain-value setter, so an observable owner reports them. Runs on the
    owner's thread; allocates nothing. `Unused` is false in every use. */
template <std::uint32_t N, class Owner, std::uint32_t First, bool Unused>
class FunctionHelper
{
public:
    using P = FunctionParams<N>;
    static constexpr std::uint32_t kPoints = N;
    static constexpr std::uint32_t kFirst = First;
    static constexpr std::uint32_t kParamCount = P::kCount;

    /** Rebuilds the point table from the owner's parameters. True. */
    bool UpdatePoints();
    /** The function at `position` (units of the x table), the current
        segment starting at `startLevel` instead of its first point unless
        that is -1; stores where the position fell in
        "FeedbackPositionInSegment", then "FeedbackNextPoint". */
    float Evaluate(float position, float startLevel);
    /** A level through the output mapping ("Bipolar", scale). */
    float MapLevel(float level);

    float PointX(std::uint32_t i) const { return mX[i]; }
    float PointLevel(std::uint32_t i) const { return mLevel[i]; }
    /** x of point i, 0 for a point beyond the last active one. */
    float XAt(std::size_t i) const { return i <= mLast ? mX[i] : 0.0f; }
    std::size_t GetLastPoint() const { return mLast; }
    /** Moves on whenever the point table is rebuilt or its slopes recomputed. */
    std::uint32_t GetTableVersion() const { return mTableVersion; }

    /** The last active point sits at x = 1 (owner-controlled). */
    bool mPinLastPoint = true;
    /** The gap an envelope keeps before x = 1 (0 outside envelope mode). */
    float mEndGap = 0.0f;
    /** The output scale, -1..1. */
    float mScale = 1.0f;

protected:
    FunctionHelper() = default;

    /** Inverse widths and slopes of the active segments from the stored
        widths and rises. */
    void RecomputeSlopes();

private:
    Owner& Self() { return static_cast<Owner&>(*this); }
    float Param(std::uint32_t p) { return Self().params[First + p].GetValue(); }

    std::array<float, N> mX{};
    std::array<float, N> mLevel{};
    std::array<float, N - 1> mTension{};
    std::array<float, N - 1> mWidth{};
    std::array<float, N - 1> mRise{};
    std::array<float, N - 1> mInverseWidth{};
    std::array<float, N - 1> mSlope{};
    std::size_t mLast = 2;
    std::uint32_t mTableVersion = 0;
};

template <std::uint32_t N, bool Unused>
class FunctionGenerator;
class FunctionTool;

extern template class FunctionHelper<4u, FunctionTool, 0u, false>;
extern template class FunctionHelper<64u, FunctionGenerator<64u, false>, 14u, false>;
} // namespace Quilvane::dsp
