#include "widgets/curves/EditGesture.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
std::string EditGesture::Name(std::size_t entries) const
{
    std::string name;
    for (std::size_t entry = 0; entry < std::min(entries, mBinding.GetParamCount()); ++entry)
        if (const DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry))
            name += (name.empty() ? "" : " / ") + controller->GetName();
    return name;
}

void EditGesture::Begin(std::size_t entries)
{
    BeginNamed(Name(entries));
}

void EditGesture::BeginNamed(const std::string& name)
{
    End();
    mOpen = true;
    mUndo = mPresets != nullptr ? mPresets->GetUndoSystem() : nullptr;
    if (mUndo != nullptr && !mUndo->IsTransactionOpen())
    {
        mUndo->BeginTransaction(name, true);
        mBegan = true;
    }
}

void EditGesture::Write(std::size_t entry, float value)
{
    if (DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry))
        controller->SetNormalizedValue(value);
}

void EditGesture::End()
{
    if (!mOpen)
        return;
    mOpen = false;
    if (mBegan && mUndo != nullptr)
        mUndo->EndTransaction(false);
    mBegan = false;
    mUndo = nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib
