#pragma once
// The alternative that leaves a stereo signal as it is.

#include "framework/UnitModule.h"

namespace Quilvane::engine
{
/** A module named "EmptyModule" with 2 inputs, 2 outputs and one parameter,
    "Dummy", that nothing reads; it copies input 0 to output 0 and input 1 to
    output 1. */
class EmptyModule : public dsp::UnitModule
{
public:
    EmptyModule();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;
};
} // namespace Quilvane::engine
