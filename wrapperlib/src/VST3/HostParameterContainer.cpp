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
    mIdsAreIndexes = true;
    mParameters.clear();
}
} // namespace Quilvane::WrapperLib
