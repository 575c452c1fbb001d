#pragma once
// A four-point response curve that shapes a performance value (velocity,
// pressure, key, mod wheel, MPE) before it becomes a modulation source.

#include "framework/UnitModule.h"
#include "modsystem/FunctionHelper.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The curve's 26 parameters (no inputs or outputs, no audio work) and the
    point table that `Evaluate` reads. Point 0 sits at x = 0 and the last
    active point at x = 1, so every input in 0..1 falls on the curve.
    Updated in the modulation system's control pass and evaluated where the
    processor handles its note and controller events; nothing allocates. */
class FunctionTool : public UnitModule, public FunctionHelper<4u, FunctionTool, 0u, false>
{
public:
    using Helper = FunctionHelper<4u, FunctionTool, 0u, false>;
    static constexpr std::uint32_t kPoints = 4;
    enum Param : std::uint32_t
    {
        kLastActivePointIndex = Helper::P::kLastActivePointIndex,
        kRandomAmount = Helper::P::kRandomAmount,
        kBipolar = Helper::P::kBipolar,
        kScale = Helper::P::kScale,
        kFeedbackNextPoint = Helper::P::kFeedbackNextPoint,
        kFeedbackPositionInSegment = Helper::P::kFeedbackPositionInSegment,
        kTensionMode = Helper::P::kTensionMode,
        kPointX1 = Helper::P::kPointX1,
        kPointY1 = Helper::P::kPointY1,
        kTension1 = Helper::P::kTension1,
        kRandomX1 = Helper::P::kRandomX1,
        kRandomY1 = Helper::P::kRandomY1,
        kParamCount = Helper::P::kCount
    };

    explicit FunctionTool(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Rebuilds the point table when a parameter changed. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Nothing. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** The curve's value at x (0..1) from the segment's first level
        (startLevel -1) or from startLevel; stores where x fell in
        "FeedbackPositionInSegment" and "FeedbackNextPoint". */
    float Evaluate(float x, float startLevel = -1.0f) { return Helper::Evaluate(x, startLevel); }
    float PointY(std::uint32_t i) const { return PointLevel(i); }
};
} // namespace Quilvane::dsp
