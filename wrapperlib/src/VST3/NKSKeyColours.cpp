#include "VST3/NKSKeyColours.h"

#include "VST3/ControllerSlotEngines.h"
#include "VST3/NKSHostNotifier.h"
#include "Params/ParameterDescriptor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::WrapperLib
{
namespace
{
/** Indexes of the general reserved parameters read here. */
enum KeyColourParam : std::int32_t
{
    kKeysNoteColor1 = 1,
    kKeysFirstPlayableNote = 17,
    kKeysSplitMode = 21,
    kKeysSplitPoint = 22,
    kKeysBassOnOff = 23,
    kKeysGreyKeys = 24,
    kKeysLowerSplit = 25,
    kKeysUpperSplit = 26,
    kKeysMidiMode = 27
};

/** Colour codes of the keys. */
enum KeyColourCode : std::uint8_t
{
    kKeyLower = 1,
    kKeyUpper = 6,
    kKeyZone = 10,
    kKeyDefault = 16,
    kKeyUnplayable = 17
};
} // namespace

class NKSKeyColours::Timer : public juce::Timer
{
public:
    explicit Timer(NKSKeyColours& colours) : mColours(colours) {}

    void timerCallback() override
    {
        stopTimer();
        mColours.Update(-1);
    }

private:
    NKSKeyColours& mColours;
};

void NKSKeyColours::TimerDeleter::operator()(Timer* timer) const
{
    delete timer;
}

NKSKeyColours::NKSKeyColours(NKSHostNotifier& notifier, IKeyColourParams& params, ControllerSlotEngines& slots)
    : mNotifier(notifier), mParams(params), mSlots(slots)
{
}

NKSKeyColours::~NKSKeyColours() = default;

void NKSKeyColours::StartTimer()
{
    mTimer.reset(new Timer(*this));
    mTimer->startTimer(500);
}

void NKSKeyColours::Update(std::int32_t id)
{
    // Nothing would reach a host that is not an NKS host.
    if (!mNotifier.IsConnectedToNKSHost())
        return;
    const auto send = [this](std::int32_t from, std::int32_t to, std::uint8_t colour) {
        for (std::int32_t key = std::max(from, 0); key <= std::min(to, 127); ++key)
            mNotifier.SendKeyColour(static_cast<std::uint8_t>(key), colour);
    };
    const auto general = [this](std::int32_t index) { return mSlots.GetGeneralParamId(index, 0); };
    const auto is = [id](const std::optional<std::uint32_t>& param) {
        return param && static_cast<std::uint32_t>(id) == *param;
    };
    const auto on = [this](const std::optional<std::uint32_t>& param) {
        return param && mParams.GetParamFloat(*param) != 0.0f;
    };

    // 1. The keys below the first playable note.
    if (const auto first = general(kKeysFirstPlayableNote); first && (id == -1 || is(first)))
    {
        const auto names = static_cast<std::int32_t>(mSlots.DescriptorOf(*first).GetItemCount());
        if (names < 1)
            return;
        const auto index = static_cast<std::int32_t>(mParams.GetParamFloat(*first) * static_cast<float>(names));
        send(0, std::min(names - 1, std::max(0, index)) - 1, kKeyUnplayable);
        return;
    }
    // 2. A note colour of its own.
    // Ids are unsigned; internal ones have the top bit set.
    const auto changed = static_cast<std::uint32_t>(id);
    if (const auto colours = general(kKeysNoteColor1);
        colours && id != -1 && changed >= *colours && changed < *colours + 128)
    {
        const auto key = static_cast<std::int32_t>(changed - *colours);
        send(key, key, static_cast<std::uint8_t>(static_cast<std::int32_t>(mParams.GetParamFloat(changed))));
        return;
    }
    // 3. The split point.
    const auto splitMode = general(kKeysSplitMode);
    const auto splitPoint = general(kKeysSplitPoint);
    if (id == -1 || is(splitMode) || is(splitPoint))
    {
        if (splitPoint && on(splitMode))
        {
            const auto split = std::min(127, static_cast<std::int32_t>(mParams.GetParamFloat(*splitPoint) * 128.0f));
            send(0, split, kKeyLower);
            send(split, 127, kKeyUpper);
        }
        else
            send(0, 127, kKeyDefault);
        return;
    }
    // 4. Bass and grey keys.
    const auto bass = general(kKeysBassOnOff);
    const auto grey = general(kKeysGreyKeys);
    if (is(bass) || is(grey))
    {
        send(0, 20, kKeyUnplayable);
        if (on(bass))
        {
            const std::int32_t boundary = on(grey) ? 60 : 48;
            send(21, boundary - 1, kKeyLower);
            send(boundary, 108, kKeyUpper);
        }
        else
            send(21, 108, kKeyDefault);
        send(109, 127, kKeyUnplayable);
        return;
    }
    // 5. The zones of the MIDI modes.
    const auto mode = general(kKeysMidiMode);
    const auto lower = general(kKeysLowerSplit);
    const auto upper = general(kKeysUpperSplit);
    if (!mode || !lower || !upper || !(is(mode) || is(lower) || is(upper)))
        return;
    const long zones = std::lround(mParams.GetParamFloat(*mode) * 4.0f);
    if (zones == 1)
    {
        send(0, 127, kKeyUnplayable);
        const auto low = static_cast<std::uint8_t>(std::lround(mParams.GetParamFloat(*lower) * 129.0f) - 1);
        const auto high = static_cast<std::uint8_t>(std::lround(mParams.GetParamFloat(*upper) * 129.0f) - 1);
        const std::int32_t j = std::max<std::int32_t>(low, 36);
        send(36, std::min(j, 49) - 1, kKeyZone);
        const std::int32_t u = std::min(std::max<std::int32_t>(high, 36), 85);
        send(j, u - 1, kKeyLower);
        send(u, 84, kKeyUpper);
        return;
    }
    if (!is(mode))
        return;
    send(0, 127, kKeyUnplayable);
    if (zones == 2)
        send(36, 48, kKeyZone);
    else if (zones == 3)
        send(36, 84, kKeyLower);
    else if (zones == 0 || zones == 4)
        send(36, 84, kKeyUpper);
}
} // namespace Quilvane::WrapperLib
