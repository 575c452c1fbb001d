#include "Params/BaseParameter.h"

#include "Params/ParamListenerRegistry.h"

#include <utility>

namespace Quilvane::WrapperLib
{
BaseParameter::BaseParameter(std::uint32_t id, InternedText name, bool isList, const std::vector<std::string>* items,
                             InternedText unit, float defaultValue, ParamListenerRegistry* registry)
    : BaseParameter(id, ParamTraits::Made(name, unit, items, isList, defaultValue), registry)
{
}

BaseParameter::BaseParameter(std::uint32_t id, const ParamTraits& traits, ParamListenerRegistry* registry)
    : mTraits(ParamTraits::Keep(traits)), mRegistry(registry), mId(id)
{
}

BaseParameter::~BaseParameter() = default;

void BaseParameter::SetName(const std::string& name)
{
    // Once renamed, the own text is changed in place.
    if (mRenamed)
        *mRenamed = name;
    else if (name != Traits().mName)
        mRenamed = std::make_unique<std::string>(name);
}

void BaseParameter::SetDefault(float value)
{
    ParamTraits changed = Traits();
    changed.mDefault = value;
    ChangeTraits(changed);
}

void BaseParameter::SetUnit(const std::string& unit)
{
    ParamTraits changed = Traits();
    changed.mUnit = unit;
    ChangeTraits(changed);
}

void BaseParameter::AddListener(IParamListener* listener)
{
    if (mRegistry != nullptr)
        mRegistry->AddListener(mId, listener);
}

void BaseParameter::UpdateValue(ParamValue&& newValue, std::int32_t changeSource, std::int32_t notifyMode)
{
    if (mValue.IsData() || newValue.IsData() || mValue.GetFloat() != newValue.GetFloat())
        mChanged = true;
    mValue = std::move(newValue);
    SetValue(mValue, changeSource);
    if (notifyMode == kNotifyAlways || (notifyMode == kNotifyIfChanged && mChanged))
    {
        mChanged = false;
        if (mRegistry != nullptr)
            mRegistry->Notify(mId, mValue, changeSource);
    }
}
} // namespace Quilvane::WrapperLib
