#pragma once
// The key colours of an NKS keyboard: which keys play, which note colours the
// instrument asks for, where the split point lies, the bass and grey keys and
// the zones of the MIDI modes; sent key by key to the NKS host. It reads the
// parameters through a face of its own (IKeyColourParams) and owns the one-shot
// timer of the first full set.

#include <cstdint>
#include <memory>
#include <optional>

namespace Quilvane
{
class NKSHostNotifier;
}

namespace Quilvane::WrapperLib
{
class ParameterDescriptor;

/** The parameter reads the key colours make. */
class IKeyColourParams
{
public:
    /** The id of a general parameter of an index in a slot; none when absent. */
    virtual std::optional<std::uint32_t> GetGeneralParamId(std::int32_t index, std::int32_t slot) const = 0;
    /** The float value; -1 for missing parameters. */
    virtual float GetParamFloat(std::uint32_t id) = 0;
    /** The descriptor of a slot's parameter (its value names among it). */
    virtual ParameterDescriptor& DescriptorOfSlotParam(std::uint32_t id) = 0;

protected:
    ~IKeyColourParams() = default;
};

class NKSKeyColours
{
public:
    NKSKeyColours(NKSHostNotifier& notifier, IKeyColourParams& params);
    ~NKSKeyColours();
    NKSKeyColours(const NKSKeyColours&) = delete;
    NKSKeyColours& operator=(const NKSKeyColours&) = delete;

    /** Sends the key colours that follow from a change of `id`'s value (-1: all of them),
        from the first playable note, note colours, split, bass and MIDI-mode settings;
        nothing unless the notifier is connected to an NKS host. */
    void Update(std::int32_t id);
    /** Sends every key colour once, 500 ms from now (the editor was opened in an NKS host;
        message thread). */
    void StartTimer();

private:
    class Timer;
    struct TimerDeleter
    {
        void operator()(Timer* timer) const;
    };

    NKSHostNotifier& mNotifier;
    IKeyColourParams& mParams;
    std::unique_ptr<Timer, TimerDeleter> mTimer;
};
} // namespace Quilvane::WrapperLib
