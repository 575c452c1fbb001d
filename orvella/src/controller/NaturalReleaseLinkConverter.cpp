#include "controller/NaturalReleaseLinkConverter.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLifecycle.h"

namespace Quilvane::Vornak
{
NaturalReleaseLinkConverter::NaturalReleaseLinkConverter(std::uint32_t uiLinkId, std::uint32_t audioLinkId,
                                                         std::uint32_t modeId, std::uint32_t loadingId,
                                                         WrapperLib::BaseController* controller)
    : mUiLinkId(uiLinkId), mAudioLinkId(audioLinkId), mModeId(modeId), mLoadingId(loadingId), mController(controller)
{
}

void NaturalReleaseLinkConverter::ParamChanged(std::uint32_t id, const WrapperLib::ParamValue& value,
                                               std::int32_t changeSource)
{
    // A data value counts as 0 (GetFloat logs the misuse).
    const float number = value.GetFloat();
    if (id == mUiLinkId)
        mUiLinkOn = number > 0.5f;
    else if (id == mModeId)
        mModeOn = number > 0.5f;

    if (mController == nullptr || mController->Lifecycle().IsInitialising() || mController->IsApplyingPresetData() ||
        changeSource == 1 || changeSource == 4)
        return;
    for (std::int32_t slot = 0; slot < WrapperLib::BaseController::kSlotCount; ++slot)
        if (mController->GetSlotRecord(slot).mGuiRebuild)
            return;
    if (id == mLoadingId && number != 0.0f)
        return;
    mController->SetParamData(2, mAudioLinkId, WrapperLib::ParamValue(mUiLinkOn && !mModeOn ? 1.0f : 0.0f));
}
} // namespace Quilvane::Vornak
