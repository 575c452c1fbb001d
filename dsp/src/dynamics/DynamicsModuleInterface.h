#pragma once
// The base of the dynamics processors: a parameter table headed by
// ConfOnlyComputeGain, two attack/release smoothers whose settings follow
// linked parameters, and an output stage that applies the gain the derived
// module computes to the inputs.

#include "dynamics/DynamicsTools.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** A dynamics module. The derived module implements PrepareDynamics,
    ResetDynamics, ControlDynamics and ProcessDynamics; ProcessDynamics
    writes either audio (with ConfOnlyComputeGain on) or a per-sample gain
    that the base multiplies by the first two inputs. */
template <class GainSmoother, class LevelSmoother>
class DynamicsModuleInterface : public UnitModule
{
public:
    /** Position of the base's own parameter. */
    static constexpr std::uint32_t kConfOnlyComputeGain = 0;

    /** A smoother operation that a parameter drives: (value, rate). */
    template <class Smoother>
    using Operation = void (Smoother::*)(float, float);

    DynamicsModuleInterface(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                            std::vector<ModuleParam>&& derivedParameters);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) final;
    void ResetImpl(bool hard) final;
    bool ControlPass(const ProcessContext& context) final;
    bool AudioPass(const ProcessContext& context) final;
    /** As UnitModule's; a position beyond the table is logged. */
    void GetParameterName(std::uint32_t index, std::string& out) override;

    virtual void PrepareDynamics(std::uint32_t maxFrames, float sampleRate) = 0;
    virtual void ResetDynamics() = 0;
    virtual void ControlDynamics(const ProcessContext& context) = 0;
    virtual void ProcessDynamics(const ProcessContext& context) = 0;
    /** Called after every audio pass; does nothing here. */
    virtual void AfterProcess() {}

    bool OnlyComputesGain() const { return mOnlyComputeGain; }

protected:
    /** Makes a parameter drive a gain-smoother operation with `*rate`. */
    void ConnectParameter(std::uint32_t index, Operation<GainSmoother> op, const float* rate);
    /** Makes a parameter drive a level-smoother operation with `*rate`. */
    void ConnectParameter(std::uint32_t index, Operation<LevelSmoother> op, const float* rate, int levelTag);

    GainSmoother mGainSmoother;
    LevelSmoother mLevelSmoother;
    /** Channels of the output stage. */
    std::uint32_t mOutputChannels = 2;

private:
    struct Link
    {
        std::uint32_t index;
        Operation<GainSmoother> gainOp;
        Operation<LevelSmoother> levelOp;
        const float* rate;
    };
    std::vector<Link> mLinks;
    bool mOnlyComputeGain = false;
};

extern template class DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>;
} // namespace Quilvane::dsp
