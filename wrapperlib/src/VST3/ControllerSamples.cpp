// The slots' samples managers: each slot's current record owns one (its first
// owned action), bound to the sample parameters of the slot's instrument;
// slot 0's is the preset manager's. The editor's missing-sample popup is
// handed every manager once the editor is built, or a manager made while the
// editor exists.

#include "VST3/BaseController.h"

#include "Preset/PresetManager.h"
#include "Preset/SamplesManager.h"

#include "DeclarativeUI/UIBuilder.h"
#include "dialogs/SampleMissingPopup.h"

namespace Quilvane::WrapperLib
{
namespace
{
/** Attaches a manager to the popup and has it tell the statuses of its samples. */
void AttachToPopup(JuceQuilvaneLib::SampleMissingPopup& popup, SamplesManager& manager)
{
    popup.AddSamplesManager(&manager);
    manager.ReplaySampleStatuses();
}

JuceQuilvaneLib::SampleMissingPopup* PopupOf(ISlotUIBuilder* slotBuilder)
{
    auto* builder = dynamic_cast<JuceQuilvaneLib::DeclarativeUI::UIBuilder*>(slotBuilder);
    return builder != nullptr ? dynamic_cast<JuceQuilvaneLib::SampleMissingPopup*>(builder->GetSampleMissingPopup())
                              : nullptr;
}
} // namespace

SamplesManager* BaseController::GetSamplesManager(std::int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return dynamic_cast<SamplesManager*>(mSlot[static_cast<std::size_t>(slot)].mOwnedActions[0].get());
}

void BaseController::AttachSamplesManager(const SlotData& context)
{
    if (context.mSlot == nullptr || context.mAlternate || context.mSlotId < 0 || context.mSlotId >= kSlotCount)
        return;
    std::unique_ptr<IParamListener>& owned = context.mSlot->mOwnedActions[0];
    auto* manager = dynamic_cast<SamplesManager*>(owned.get());
    const bool made = manager == nullptr;
    if (made)
    {
        auto fresh = std::make_unique<SamplesManager>(*this, context.mSlotId);
        manager = fresh.get();
        owned = std::move(fresh);
    }
    manager->BindParameters();
    if (context.mSlotId == 0 && mPresetManager != nullptr)
        mPresetManager->mSamplesManager = manager;
    if (made)
        if (JuceQuilvaneLib::SampleMissingPopup* popup = PopupOf(mSlot[0].mInstrumentUI.get()))
            AttachToPopup(*popup, *manager);
}

void BaseController::AttachSampleMissingPopup(JuceQuilvaneLib::DeclarativeUI::UIBuilder& builder)
{
    auto* popup = dynamic_cast<JuceQuilvaneLib::SampleMissingPopup*>(builder.GetSampleMissingPopup());
    if (popup == nullptr)
        return;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        if (SamplesManager* manager = GetSamplesManager(slot))
            AttachToPopup(*popup, *manager);
}
} // namespace Quilvane::WrapperLib
