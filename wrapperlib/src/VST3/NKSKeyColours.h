#pragma once
// The key colours of an NKS keyboard: which keys play, which note colours the
// instrument asks for, where the split point lies, the bass and grey keys and
// the zones of the MIDI modes; sent key by key to the NKS host. It reads the
// parameters' values through a face of its own (IKeyColourParams), their ids and
// descriptors from the slot engines, and owns the one-shot timer of the first
// full set.

#include <cstdint>
#include <memory>
#include <optional>

namespace Quilvane
{
class NKSHostNotifier;
}

namespace Quilvane::WrapperLib
{
class ControllerSlotEngines;

/** The parameter reads the key colours make. */
class IKeyColourParams
{
public:
    /** The float value; -1 for missing parameters. */
    virtual float GetParamFloat(std::uint32_t id) = 0;

protected:
    ~IKeyColourParams() = default;
};

class NKSKeyColours
{
public:
    /** `slots` gives the general ids and the descriptors of the slots' parameters (their
        value names among them). */
    NKSKeyColours(NKSHostNotifier& notifier, IKeyColourParams& params, ControllerSlotEngines& slots);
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
    ControllerSlotEngines& mSlots;
    std::unique_ptr<Timer, TimerDeleter> mTimer;
};
} // namespace Quilvane::WrapperLib
