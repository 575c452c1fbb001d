#include "Undo/ParameterUndoableChange.h"

#include "NumberText.h"
#include "Params/BaseParameter.h"
#include "Params/ParameterDescriptor.h"
#include "Params/VstParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quilvane::WrapperLib
{
ParameterUndoableChange::ParameterUndoableChange(std::int32_t id, const ParamValue& oldValue,
                                                 const ParamValue& newValue, IParameterUndoHost& host)
    : mId(id), mOldValue(oldValue), mNewValue(newValue), mHost(host)
{
    BuildDescription();
}

bool ParameterUndoableChange::Apply(const ParamValue& value)
{
    mHost.BeginEdit(kUndoOrigin, mId);
    mHost.SetParamData(kUndoOrigin, mId, ParamValue(value));
    mHost.EndEdit(kUndoOrigin, mId);
    if (mHost.HasPresetManager())
        mHost.MarkPresetModified(0);
    return true;
}

bool ParameterUndoableChange::MergeWith(const UndoableChange& other)
{
    const auto* edit = dynamic_cast<const ParameterUndoableChange*>(&other);
    if (edit == nullptr || edit->mId != mId)
        return false;
    mNewValue = edit->mNewValue;
    BuildDescription();
    return true;
}

void ParameterUndoableChange::BuildDescription()
{
    const std::string& name = mHost.GetParamInterface(mId).GetName();
    if (!mOldValue.IsFloat())
    {
        mDescription = name + " modified";
        return;
    }
    // GetFloat logs the error for a value that holds data and gives 0.
    mDescription = name + " : " + ValueText(mOldValue.GetFloat()) + " > " + ValueText(mNewValue.GetFloat());
}

std::string ParameterUndoableChange::ValueText(float value)
{
    const ParameterDescriptor& descriptor = mHost.GetParamDescriptor(mId);
    if (descriptor.IsList() && descriptor.GetItemCount() > 0)
    {
        const auto count = static_cast<std::int64_t>(descriptor.GetItemCount());
        const auto scaled = static_cast<double>(value) * static_cast<double>(count);
        // Clamped as a double first: a huge or NaN value must not overflow the integer.
        const double clamped =
            std::isnan(scaled) ? 0.0 : std::clamp(std::trunc(scaled), 0.0, static_cast<double>(count - 1));
        return descriptor.mItemList->mTexts[static_cast<std::size_t>(clamped)];
    }
    BaseParameter& parameter = mHost.GetParamInterface(mId);
    const auto* hostParameter = dynamic_cast<const VstParam*>(&parameter);
    if (mId < 0 || hostParameter == nullptr)
    {
        // Six decimals of which the last three are cut off.
        std::string result = Quilvane::FormatFixed(static_cast<double>(value));
        result.resize(result.size() >= 3 ? result.size() - 3 : 0);
        return result;
    }
    String128 text = {};
    hostParameter->toString(value, text);
    std::string result;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        result += static_cast<char>(text[i]);
    if (!hostParameter->ShownUnit().empty())
        result += " " + hostParameter->ShownUnit();
    return result;
}
} // namespace Quilvane::WrapperLib
