#pragma once
// The host's bypass switch of the instrument: while it is on, the plug-in's
// outputs are silent. A change fades the outputs out or in over 10 ms, so the
// switch never clicks, and the engine goes on running underneath, so
// switching back finds held notes still sounding. The switch's value reaches
// the audio thread with the host's parameter changes of each block, and from
// the message thread (a restored state, a change made through the
// controller) through the parameter listener.

#include "Params/IParamListener.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <atomic>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class HostBypass final : public IParamListener
{
public:
    /** No switch bound. */
    static constexpr std::uint32_t kNoParameter = 0xFFFFFFFFu;
    /** The length of a full fade. */
    static constexpr double kFadeSeconds = 0.01;

    /** Binds the host parameter `id` (kNoParameter: none) whose current value
        is `on`; the outputs start in that state without a fade. Called while
        the host does not process (set-up). */
    void Bind(std::uint32_t id, bool on);
    std::uint32_t GetParameterId() const { return mId.load(std::memory_order_acquire); }
    /** The fade's step per sample at this rate. */
    void SetSampleRate(double rate);

    /** Takes the switch's last value among the block's parameter changes. Audio thread. */
    void ReadChanges(Steinberg::Vst::IParameterChanges* changes);
    /** What Apply did to the block's outputs. */
    enum class Written
    {
        kNothing, ///< left as they were (playing, no fade under way)
        kFaded,   ///< multiplied by the fade's gains
        kSilenced ///< every output channel holds +0 only (bypassed, the fade over)
    };
    /** Fades or silences every output channel of the block as the switch
        says. Audio thread; allocates nothing. */
    Written Apply(Steinberg::Vst::ProcessData& data);

    bool IsOn() const { return mOn.load(std::memory_order_acquire); }
    /** The output gain reached at the end of the last block (1: playing, 0: silent). */
    float GetGain() const { return mGain; }

    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;

private:
    std::atomic<std::uint32_t> mId{kNoParameter};
    std::atomic<bool> mOn{false};
    std::atomic<float> mStep{1.0f / static_cast<float>(44100.0 * kFadeSeconds)};
    /** Audio thread only (and Bind while not processing). */
    float mGain = 1.0f;
};
} // namespace Quilvane::WrapperLib
