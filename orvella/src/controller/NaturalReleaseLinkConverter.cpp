#include "controller/NaturalReleaseLinkConverter.h"
#include "Params/ParamValue.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/SlotData.h"

namespace Quilvane::Vornak
{
NaturalReleaseLinkConverter::NaturalReleaseLinkConverter(std::uint32_t uiLinkId, std::uint32_t audioLinkId,
                                                         std::uint32_t modeId, std::uint32_t loadingId,
                                                         const std::optional<Controller>& controller)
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

    if (!mController || mController->mLifecycle.IsInitialising() || mController->mHost.IsApplyingPresetData() ||
        changeSource == 1 || changeSource == 4)
        return;
    for (std::int32_t slot = 0; slot < WrapperLib::IControllerFace::kSlotCount; ++slot)
        if (mController->mHost.SlotEngines().Slots()[static_cast<std::size_t>(slot)].mGuiRebuild)
            return;
    if (id == mLoadingId && number != 0.0f)
        return;
    mController->mFace.SetParamData(2, mAudioLinkId, WrapperLib::ParamValue(mUiLinkOn && !mModeOn ? 1.0f : 0.0f));
}
} // namespace Quilvane::Vornak
