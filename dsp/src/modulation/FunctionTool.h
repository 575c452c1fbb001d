#pragma once
// A four-point response curve that shapes a performance value (velocity,
// pressure, key, mod wheel, MPE) before it becomes a modulation source.

#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The curve's parameters (26, no inputs or outputs, no audio work) and the
    point table that `Evaluate` reads. Point 0 sits at x = 0 and the last
    active point at x = 1. Segments are curved (exponential, by their
    tension) or smooth (raised cosine); the result is scaled unipolar or
    bipolar. Updated and evaluated on the audio thread; nothing allocates. */
class FunctionTool : public UnitModule
{
public:
    static constexpr std::uint32_t kPoints = 4;
    enum Param : std::uint32_t
    {
        kLastActivePointIndex = 0,
        kRandomAmount,
        kBipolar,
        kScale,
        kFeedbackNextPoint,
        kFeedbackPositionInSegment,
        kTensionMode,
        kPointX1,
        kPointY1 = kPointX1 + kPoints,
        kTension1 = kPointY1 + kPoints,
        kRandomX1 = kTension1 + kPoints - 1,
        kRandomY1 = kRandomX1 + kPoints,
        kParamCount = kRandomY1 + kPoints
    };
    /** The smooth mode's tension sharpness. */
    static constexpr float kSmoothness = 0.2872169f;

    explicit FunctionTool(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Rebuilds the point table when a parameter changed. True. */
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Recomputes the points, tensions, slopes and the cached scale from
        the parameters. */
    void UpdatePoints();
    /** The curve's value at x (clamped to the active points), from the
        segment's first level (startLevel -1) or from startLevel; stores
        where x fell in "FeedbackPositionInSegment" and "FeedbackNextPoint". */
    float Evaluate(float x, float startLevel = -1.0f);

    float PointX(std::uint32_t i) const { return mX[i]; }
    float PointY(std::uint32_t i) const { return mY[i]; }

private:
    std::uint32_t mLast = 2;
    std::array<float, kPoints> mX{};
    std::array<float, kPoints> mY{};
    std::array<float, kPoints - 1> mTension{};
    std::array<float, kPoints - 1> mSlope{};
    float mScale = 1.0f;
    bool mBipolar = false;
    std::int32_t mTensionMode = 0;
};
} // namespace Quilvane::dsp
