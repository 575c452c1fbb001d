#include "VST3/HostParameterContainer.h"

#include "CException.h"

namespace Quilvane::WrapperLib
{
VstParam* HostParameterContainer::addParameter(std::unique_ptr<VstParam> parameter)
{
    const std::uint32_t id = parameter->getId();
    if (mIdsAreIndexes && id != mParameters.size())
    {
        mIdsAreIndexes = false;
        mIndexById.reserve(mParameters.size() + 1);
        for (std::size_t index = 0; index < mParameters.size(); ++index)
            mIndexById.emplace(static_cast<std::uint32_t>(index), index);
    }
    if (!mIdsAreIndexes && !mIndexById.emplace(id, mParameters.size()).second)
        QUILVANE_THROW("Duplicate host parameter id " + std::to_string(id));
    mParameters.push_back(std::move(parameter));
    return mParameters.back().get();
}

VstParam* HostParameterContainer::getParameterByIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mParameters.size())
        return nullptr;
    return mParameters[static_cast<std::size_t>(index)].get();
}

void HostParameterContainer::setHostOrder(std::vector<std::uint32_t> order)
{
    if (order.size() != mParameters.size())
    {
        mHostOrder.clear();
        return;
    }
    std::vector<bool> seen(order.size(), false);
    for (const std::uint32_t index : order)
    {
        if (index >= seen.size() || seen[index])
            QUILVANE_THROW("Host parameter order names index " + std::to_string(index) + " twice or out of range");
        seen[index] = true;
    }
    mHostOrder = std::move(order);
}

VstParam* HostParameterContainer::getParameterByHostIndex(std::int32_t hostIndex) const
{
    if (mHostOrder.empty())
        return getParameterByIndex(hostIndex);
    if (hostIndex < 0 || static_cast<std::size_t>(hostIndex) >= mHostOrder.size())
        return nullptr;
    return mParameters[mHostOrder[static_cast<std::size_t>(hostIndex)]].get();
}

VstParam* HostParameterContainer::getParameter(std::uint32_t id) const
{
    if (mIdsAreIndexes)
        return id < mParameters.size() ? mParameters[id].get() : nullptr;
    const auto found = mIndexById.find(id);
    return found == mIndexById.end() ? nullptr : mParameters[found->second].get();
}

void HostParameterContainer::removeAll()
{
    mIndexById.clear();
    mHostOrder.clear();
    mIdsAreIndexes = true;
    mParameters.clear();
}
} // namespace Quilvane::WrapperLib
