#pragma once
// A peak programme meter module: instant rise, exponential fall of 20 dB in
// 1.7 s. It has no audio output; its readings are its parameters, one per
// channel ("Level1", "Level2", ...; "Level" for one channel), which readers
// poll as normalised positions.

#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
template <std::uint32_t Channels>
class DigitalPPMN : public UnitModule
{
    static_assert(Channels >= 1 && Channels <= 4, "the meter keeps its channels in one group of four");

public:
    /** ln(10) / 1.7: the fall per second that takes 20 dB in 1.7 s. */
    static constexpr float kFallPerSecond = 1.3544618f;

    /** `Channels` inputs, no output, one linear 0..1 parameter per channel. */
    explicit DigitalPPMN(std::string moduleName);

    /** a = kFallPerSecond / sample rate and e^-a. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** The readings fall to 0. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    /** Follows each input's peak and publishes the readings, clamped to
        0..1, as the parameters' positions. An absent input counts as
        silence. */
    bool AudioPass(const ProcessContext& context) override;

    /** The internal (unclamped) level of a channel. */
    float GetLevel(std::uint32_t channel) const { return mLevels[channel]; }
    /** True when a block of silence would change nothing: every level and
        reading at +0 as a block publishes it, no parameter changed, no
        reset pending. */
    bool RestsAtZero() const;

private:
    friend bool RunMeterPair(DigitalPPMN<1>& first, DigitalPPMN<1>& second, const ProcessContext& firstContext,
                             const ProcessContext& secondContext, bool knownSilent);

    /** Input `channel`, or null when it is absent or the meter rests on a
        silent block of it (`knownSilent`: the caller wrote only zeros there,
        so the block is not read to find out). */
    const float* SoundingInput(const ProcessContext& context, std::uint32_t channel, bool knownSilent = false) const;
    /** The readings, clamped to 0..1, as the parameters' positions. */
    void PublishLevels();

    alignas(16) std::array<float, 4> mLevels{};
    float mRise = 0.0f;
    float mFall = 1.0f;
};

/** Runs two one-channel meters (a left and a right) for one block as two
    RunModule calls would, with their peak followers in one loop. True when
    both ran. `knownSilent`: both inputs hold only zeros (0 or -0), as the
    caller knows without reading them; a level that fell under 200 dB below
    full scale then reads +0, so the meters come to rest. */
bool RunMeterPair(DigitalPPMN<1>& first, DigitalPPMN<1>& second, const ProcessContext& firstContext,
                  const ProcessContext& secondContext, bool knownSilent = false);

/** The processor's stereo output meter. */
extern template class DigitalPPMN<2u>;
/** The one-channel meter the processor ("MasterVuL", "MasterVuR") and the
    layers use in pairs; its reading is the parameter "Level". */
extern template class DigitalPPMN<1u>;
} // namespace Quilvane::dsp
