// The key colours of an NKS keyboard: which keys play, which note colours the
// instrument asks for, where the split point lies, the bass and grey keys and
// the zones of the MIDI modes; sent key by key to the NKS host.

#include "VST3/BaseController.h"

#include "Params/ParameterDescriptor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::WrapperLib
{
namespace
{
/** Indexes of the general reserved parameters read here. */
enum General : std::int32_t
{
    kNoteColor1 = 1,
    kFirstPlayableNote = 17,
    kSplitMode = 21,
    kSplitPoint = 22,
    kBassOnOff = 23,
    kGreyKeys = 24,
    kLowerSplit = 25,
    kUpperSplit = 26,
    kMidiMode = 27
};

/** Colour codes of the keys. */
enum Colour : std::uint8_t
{
    kLower = 1,
    kUpper = 6,
    kZone = 10,
    kDefault = 16,
    kUnplayable = 17
};
} // namespace

class BaseController::NKSColorUpdaterTimer : public juce::Timer
{
public:
    explicit NKSColorUpdaterTimer(BaseController* controller) : mController(controller) {}

    void timerCallback() override
    {
        stopTimer();
        mController->UpdateKeyColours(-1);
    }

private:
    BaseController* mController;
};

void BaseController::NKSColorUpdaterTimerDeleter::operator()(NKSColorUpdaterTimer* timer) const
{
    delete timer;
}

void BaseController::StartKeyColourTimer()
{
    mNKSColorUpdaterTimer.reset(new NKSColorUpdaterTimer(this));
    mNKSColorUpdaterTimer->startTimer(500);
}

void BaseController::UpdateKeyColours(std::int32_t id)
{
    // Nothing would reach a host that is not an NKS host.
    if (!mNKSNotifier.IsConnectedToNKSHost())
        return;
    const auto send = [this](std::int32_t from, std::int32_t to, std::uint8_t colour) {
        for (std::int32_t key = std::max(from, 0); key <= std::min(to, 127); ++key)
            mNKSNotifier.SendKeyColour(static_cast<std::uint8_t>(key), colour);
    };
    const auto general = [this](std::int32_t index) { return GetGeneralParamId(index, 0); };
    const auto is = [id](const std::optional<std::uint32_t>& param) {
        return param && static_cast<std::uint32_t>(id) == *param;
    };
    const auto on = [this](const std::optional<std::uint32_t>& param) {
        return param && GetParamFloat(*param) != 0.0f;
    };

    // 1. The keys below the first playable note.
    if (const auto first = general(kFirstPlayableNote); first && (id == -1 || is(first)))
    {
        const auto names = static_cast<std::int32_t>(mSlotEngines->DescriptorOf(*first).GetItemCount());
        if (names < 1)
            return;
        const auto index = static_cast<std::int32_t>(GetParamFloat(*first) * static_cast<float>(names));
        send(0, std::min(names - 1, std::max(0, index)) - 1, kUnplayable);
        return;
    }
    // 2. A note colour of its own.
    // Ids are unsigned; internal ones have the top bit set.
    const auto changed = static_cast<std::uint32_t>(id);
    if (const auto colours = general(kNoteColor1);
        colours && id != -1 && changed >= *colours && changed < *colours + 128)
    {
        const auto key = static_cast<std::int32_t>(changed - *colours);
        send(key, key, static_cast<std::uint8_t>(static_cast<std::int32_t>(GetParamFloat(changed))));
        return;
    }
    // 3. The split point.
    const auto splitMode = general(kSplitMode);
    const auto splitPoint = general(kSplitPoint);
    if (id == -1 || is(splitMode) || is(splitPoint))
    {
        if (splitPoint && on(splitMode))
        {
            const auto split = std::min(127, static_cast<std::int32_t>(GetParamFloat(*splitPoint) * 128.0f));
            send(0, split, kLower);
            send(split, 127, kUpper);
        }
        else
            send(0, 127, kDefault);
        return;
    }
    // 4. Bass and grey keys.
    const auto bass = general(kBassOnOff);
    const auto grey = general(kGreyKeys);
    if (is(bass) || is(grey))
    {
        send(0, 20, kUnplayable);
        if (on(bass))
        {
            const std::int32_t boundary = on(grey) ? 60 : 48;
            send(21, boundary - 1, kLower);
            send(boundary, 108, kUpper);
        }
        else
            send(21, 108, kDefault);
        send(109, 127, kUnplayable);
        return;
    }
    // 5. The zones of the MIDI modes.
    const auto mode = general(kMidiMode);
    const auto lower = general(kLowerSplit);
    const auto upper = general(kUpperSplit);
    if (!mode || !lower || !upper || !(is(mode) || is(lower) || is(upper)))
        return;
    const long zones = std::lround(GetParamFloat(*mode) * 4.0f);
    if (zones == 1)
    {
        send(0, 127, kUnplayable);
        const auto low = static_cast<std::uint8_t>(std::lround(GetParamFloat(*lower) * 129.0f) - 1);
        const auto high = static_cast<std::uint8_t>(std::lround(GetParamFloat(*upper) * 129.0f) - 1);
        const std::int32_t j = std::max<std::int32_t>(low, 36);
        send(36, std::min(j, 49) - 1, kZone);
        const std::int32_t u = std::min(std::max<std::int32_t>(high, 36), 85);
        send(j, u - 1, kLower);
        send(u, 84, kUpper);
        return;
    }
    if (!is(mode))
        return;
    send(0, 127, kUnplayable);
    if (zones == 2)
        send(36, 48, kZone);
    else if (zones == 3)
        send(36, 84, kLower);
    else if (zones == 0 || zones == 4)
        send(36, 84, kUpper);
}
} // namespace Quilvane::WrapperLib
