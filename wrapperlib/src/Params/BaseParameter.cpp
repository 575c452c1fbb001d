#include "Params/BaseParameter.h"

#include "Params/ParamListenerRegistry.h"

#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
const std::vector<std::string> kNoItems;
} // namespace

BaseParameter::BaseParameter(std::uint32_t id, InternedText name, bool isList, const std::vector<std::string>* items,
                             InternedText unit, float defaultValue, ParamListenerRegistry* registry)
    : mName(name), mUnit(unit), mItems(items ? items : &kNoItems), mRegistry(registry), mId(id), mDefault(defaultValue),
      mIsList(isList)
{
}

BaseParameter::~BaseParameter() = default;

void BaseParameter::SetName(const std::string& name)
{
    // Once renamed, the own text is changed in place.
    if (mRenamed)
        *mRenamed = name;
    else if (name != mName)
        mRenamed = std::make_unique<std::string>(name);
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
