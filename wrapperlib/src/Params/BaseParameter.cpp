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
    : mTraits(ParamTraits::Keep(traits)), mRegistryOrRenamed(reinterpret_cast<std::uintptr_t>(registry)), mId(id)
{
    static_assert(alignof(Renamed) > kRenamedBit && alignof(ParamListenerRegistry) > kRenamedBit,
                  "the records' addresses leave the marking bit clear");
}

BaseParameter::~BaseParameter()
{
    if (IsRenamed())
        delete RenamedRecord();
}

void BaseParameter::SetName(const std::string& name)
{
    // Once renamed, the own text is changed in place.
    if (IsRenamed())
        RenamedRecord()->mName = name;
    else if (name != Traits().mName)
        mRegistryOrRenamed = reinterpret_cast<std::uintptr_t>(new Renamed{Registry(), name}) | kRenamedBit;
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
    if (ParamListenerRegistry* const registry = Registry(); registry != nullptr)
        registry->AddListener(mId, listener);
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
        if (ParamListenerRegistry* const registry = Registry(); registry != nullptr)
            registry->Notify(mId, mValue, changeSource);
    }
}
} // namespace Quilvane::WrapperLib
