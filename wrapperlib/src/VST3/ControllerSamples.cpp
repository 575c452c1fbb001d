// The slots' samples managers: each slot's current record owns one (its first
// owned action), bound to the sample parameters of the slot's instrument;
// slot 0's is the preset manager's. The editor's missing-sample popup is
// handed every manager once the editor is built, or a manager made while the
// editor exists.

#include "VST3/BaseController.h"

#include "Preset/PresetManager.h"
#include "Preset/SamplesManager.h"
#include "VST3/DadarGuiParamController.h"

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

/** The controller as a samples manager needs it. */
class SamplesHost : public SamplesManager::IHost
{
public:
    explicit SamplesHost(BaseController& controller) : mController(controller) {}
    std::uint32_t GetSlotInstrument(std::int32_t slot) const override
    {
        return static_cast<std::uint32_t>(mController.GetSlotInstrumentId(static_cast<std::uint32_t>(slot)));
    }
    BaseParameter* FindParameter(std::uint32_t id) override { return mController.FindParameter(id); }
    JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override { return mController.GetEditHistory(); }
    void SetDataAsEditor(std::uint32_t id, const std::string& bytes) override
    {
        // The editor's own handle of the parameter: its edits are in the history.
        DadarGuiParamController editor(mController, id);
        editor.SetData(bytes, true);
    }

private:
    BaseController& mController;
};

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
        auto fresh = std::make_unique<SamplesManager>(std::make_unique<SamplesHost>(*this), context.mSlotId);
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
