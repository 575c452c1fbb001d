#include "controller/SmoothUnitFollower.h"

#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"

#include <string>
#include <utility>

namespace Quilvane::Vornak
{
const SmoothUnitFollower::Names SmoothUnitFollower::kModulators[4] = {
    {"LFO1_LFO_Smooth", "LFO1_LFO_SmoothRateLinked"},
    {"LFO2_LFO_Smooth", "LFO2_LFO_SmoothRateLinked"},
    {"Random1_RandSnH_Smooth", "Random1_RandSnH_SmoothRateLinked"},
    {"Random2_RandSnH_Smooth", "Random2_RandSnH_SmoothRateLinked"},
};

SmoothUnitFollower::SmoothUnitFollower(std::uint32_t linkedId, WrapperLib::BaseParameter& smooth,
                                       std::function<void()> refreshHost)
    : mLinkedId(linkedId), mSmooth(smooth), mRefreshHost(std::move(refreshHost))
{
}

SmoothUnitFollower::~SmoothUnitFollower()
{
    cancelPendingUpdate();
}

void SmoothUnitFollower::ParamChanged(std::uint32_t id, const WrapperLib::ParamValue& value,
                                      std::int32_t /*changeSource*/)
{
    if (id != mLinkedId)
        return;
    // A data value counts as 0 (GetFloat logs the misuse).
    const bool linked = value.GetFloat() > 0.5f;
    mLinked.store(linked);
    // A unit is changed on the message thread alone (see BaseParameter::SetUnit).
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
        Apply(linked);
    else
        triggerAsyncUpdate();
}

void SmoothUnitFollower::handleAsyncUpdate()
{
    Apply(mLinked.load());
}

void SmoothUnitFollower::Apply(bool linked)
{
    const std::string unit = UnitFor(linked);
    if (mSmooth.GetUnit() == unit)
        return;
    mSmooth.SetUnit(unit);
    // The editor's value texts read the new unit: the smoothing's listeners
    // hear of its value again (the wrapper's own change, which the host does
    // not record); then the host reads its texts again.
    mSmooth.UpdateValue(WrapperLib::ParamValue(mSmooth.GetValue().GetFloat()), 1,
                        WrapperLib::BaseParameter::kNotifyAlways);
    if (mRefreshHost)
        mRefreshHost();
}
} // namespace Quilvane::Vornak
