#include "widgets/curves/EditGesture.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
void EditGesture::Begin(std::size_t entries)
{
    End();
    mEntries = std::min(entries, mBinding.GetParamCount());
    for (std::size_t entry = 0; entry < mEntries; ++entry)
        if (DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry))
            controller->BeginEdit();
    mOpen = true;
}

void EditGesture::Write(std::size_t entry, float value)
{
    DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry);
    if (controller == nullptr)
        return;
    if (mOpen && entry < mEntries)
        controller->PerformEdit(value);
    else
        controller->SetNormalizedValue(value);
}

void EditGesture::End()
{
    if (!mOpen)
        return;
    mOpen = false;
    for (std::size_t entry = 0; entry < mEntries; ++entry)
        if (DeclarativeUI::IParameterController* controller = mBinding.GetParamController(entry))
            controller->EndEdit();
}
} // namespace Quilvane::JuceQuilvaneLib
