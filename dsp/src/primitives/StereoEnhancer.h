#pragma once
// Changes the width of a stereo signal by scaling its side part against its
// mid part, with an optional loudness compensation.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The stereo width module. Inputs: 0 left, 1 right, 2 `MidSideMix`
    modulation; outputs left and right. `MidSideMix` 0.5 passes the signal
    unchanged, 0 gives the mono sum, 1 doubles the side part. */
class StereoEnhancer : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kMidSideMix = 0,
        kConfGainComp
    };

    explicit StereoEnhancer(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The width of the last sample of the last control pass. */
    float CurrentWidth() const { return static_cast<float>(mWidthSmoother.mCurrent); }

private:
    AlignedFloatVector mWidth;
    SmootherLPF mWidthSmoother{static_cast<double>(0.01f)};
    bool mGainComp = true;
};
} // namespace Quilvane::dsp
