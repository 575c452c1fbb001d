#pragma once
// A modulator's smoothing read in the unit the engine applies to it: a time
// while it stands alone, a share of the modulator's cycle while its switch
// makes it follow the rate ("cycles"). The follower listens to the switch and
// gives the smoothing's parameter the unit in force, so the host's text call
// and the editor's value text read it the same way.

#include "Params/IParamListener.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace Quilvane::WrapperLib
{
class BaseParameter;
} // namespace Quilvane::WrapperLib

namespace Quilvane::Vornak
{
class SmoothUnitFollower : public WrapperLib::IParamListener, private juce::AsyncUpdater
{
public:
    /** The contents' names of a smoothing and of its switch. */
    struct Names
    {
        const char* mSmooth;
        const char* mLinked;
    };
    /** The modulators whose smoothing follows their rate on a switch. */
    static const Names kModulators[4];
    /** The smoothing's unit: "cycles" while linked to the rate, else seconds. */
    static const char* UnitFor(bool linked) { return linked ? "cycles" : "s"; }

    /** `smooth` is the smoothing's parameter (it outlives the follower); `refreshHost`
        asks the host to read the values' texts and units again. */
    SmoothUnitFollower(std::uint32_t linkedId, WrapperLib::BaseParameter& smooth, std::function<void()> refreshHost);
    ~SmoothUnitFollower() override;
    SmoothUnitFollower(const SmoothUnitFollower&) = delete;
    SmoothUnitFollower& operator=(const SmoothUnitFollower&) = delete;

    /** The switch's value: off a message thread the unit changes on it, soon after. */
    void ParamChanged(std::uint32_t id, const WrapperLib::ParamValue& value, std::int32_t changeSource) override;
    /** Gives the smoothing the unit for the switch's state (nothing when it has it). */
    void Apply(bool linked);
    /** The id of the switch it follows. */
    std::uint32_t LinkedId() const { return mLinkedId; }

private:
    void handleAsyncUpdate() override;

    std::uint32_t mLinkedId;
    WrapperLib::BaseParameter& mSmooth;
    std::function<void()> mRefreshHost;
    std::atomic<bool> mLinked{false};
};
} // namespace Quilvane::Vornak
