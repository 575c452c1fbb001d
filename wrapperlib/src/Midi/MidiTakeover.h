#pragma once
// The takeover memory of assigned MIDI controllers: what each controller last
// sent and whether it has taken the parameter over, so that a knob whose
// position differs from the parameter's value does not make the parameter
// jump. Used on the processing thread only (the parameter input set-up and
// the transport start): fixed storage, no allocation, no lock.

#include <array>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class MidiTakeoverMemory
{
public:
    /** Takeover modes of an assignment; kGlobal stands for the controller's global mode. */
    enum Mode : std::int32_t
    {
        kNone = 0,           // the parameter follows every value
        kHook = 1,           // it follows once the controller reaches or passes its value
        kScale = 2,          // it moves towards the controller in proportion until they meet
        kLegacyRelative = 3, // relative encoders: the values are only recorded
        kKnob = 4,           // it follows every value
        kGlobal = 5
    };

    static constexpr std::int32_t kConfigurations = 2;
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kControllers = 130;

    /** One controller on one channel: {last value, reference value, state}. */
    struct Cell
    {
        float mLast = -1.0f;      // the controller's last value (parameter units); -1: none yet
        float mReference = -1.0f; // the value the controller last gave the parameter; -1: none
        std::int32_t mState = 0;  // 1 while the controller holds the parameter, 2 while scaling towards it
    };

    MidiTakeoverMemory() { Reset(); }

    /** Forgets every controller's values (the transport started). */
    void Reset();

    /** Decides whether a value of a controller moves the parameter, and to
        which value. `incoming` is already scaled into [minimum, maximum];
        `current` is the parameter's value. False: the parameter stays. */
    bool Apply(std::int32_t configuration, std::int32_t controller, std::int32_t channel, std::int32_t mode,
               float incoming, float current, float minimum, float maximum, float& out);

    /** The cell of a controller; null out of range. */
    const Cell* Find(std::int32_t configuration, std::int32_t controller, std::int32_t channel) const;

    bool IsTransportRunning() const { return mTransportRunning; }
    void SetTransportRunning(bool running) { mTransportRunning = running; }

private:
    Cell* CellOf(std::int32_t configuration, std::int32_t controller, std::int32_t channel);

    std::array<Cell, kConfigurations * kChannels * kControllers> mCells;
    bool mTransportRunning = false;
};
} // namespace Quilvane::WrapperLib
