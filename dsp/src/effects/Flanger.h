#pragma once
// The flanger: the chorus re-ranged to one short swept voice with bipolar
// feedback and both voice filters on, plus two controls that set the sweep's
// lower end and width together.

#include "effects/Chorus.h"
#include "framework/ModuleContainer.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A container of one Chorus named "Chorus" (parameters 0-15) with the own
    parameters MinDelay (16) and DepthFlanger (17), both in milliseconds.
    The voice sweeps from MinDelay to MinDelay + 2 x DepthFlanger. Inputs and
    outputs are the chorus's. */
class Flanger : public ModuleContainer<Chorus>
{
public:
    enum OwnParam : std::uint32_t
    {
        kMinDelay = Chorus::kParamCount,
        kDepthFlanger,
    };

    explicit Flanger(std::string moduleName = "Flanger");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    Chorus& GetChorus() { return Child<0>(); }

private:
    /** Sets the chorus's Depth and Delay from the own parameters. */
    void Couple();
};

extern template class ModuleContainer<Chorus>;
} // namespace Quilvane::dsp
