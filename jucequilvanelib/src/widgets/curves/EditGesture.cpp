#include "widgets/curves/EditGesture.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
void AppendParameterName(std::string& name, const DeclarativeUI::IViewControlled& binding, std::size_t entry)
{
    if (const DeclarativeUI::IParameterController* controller = binding.GetParamController(entry))
        name += (name.empty() ? "" : " / ") + controller->GetName();
}
} // namespace

std::string EditGesture::Name(std::size_t entries) const
{
    std::string name;
    for (std::size_t entry = 0; entry < std::min(entries, mBinding.GetParamCount()); ++entry)
        AppendParameterName(name, mBinding, entry);
    return name;
}

void EditGesture::Begin(std::size_t entries)
{
    BeginNamed(Name(entries));
}

void EditGesture::BeginFor(std::initializer_list<std::size_t> entries)
{
    std::string name;
    for (const std::size_t entry : entries)
        AppendParameterName(name, mBinding, entry);
    BeginNamed(name);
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

void EditGesture::WriteHeld(std::size_t entry, float value)
{
    DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry);
    if (controller == nullptr || value != value)
        return;
    if (controller != mHeld)
    {
        if (mHeld != nullptr)
            mHeld->EndEdit();
        mHeld = controller;
        mHeld->BeginEdit();
    }
    mHeld->PerformEdit(value);
}

void EditGesture::WriteJoint(std::size_t entry, float value)
{
    DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry);
    if (controller == nullptr || value != value)
        return;
    // Outside a drag a write is a whole edit of its own.
    if (!mOpen)
    {
        controller->SetNormalizedValue(value);
        return;
    }
    if (std::find(mJoint.begin(), mJoint.end(), controller) == mJoint.end())
    {
        mJoint.push_back(controller);
        controller->BeginJointEdit();
    }
    controller->PerformEdit(value);
}

void EditGesture::End()
{
    if (mHeld != nullptr)
    {
        mHeld->EndEdit();
        mHeld = nullptr;
    }
    for (DeclarativeUI::IParameterController* controller : mJoint)
        controller->EndEdit();
    mJoint.clear();
    if (!mOpen)
        return;
    mOpen = false;
    if (mBegan && mUndo != nullptr)
        mUndo->EndTransaction(false);
    mBegan = false;
    mUndo = nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib
