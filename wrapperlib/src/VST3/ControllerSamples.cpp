// The slots' samples managers: each slot's current record owns one (its first
// owned action), bound to the sample parameters of the slot's instrument;
// slot 0's is the preset manager's. A part loaded into its alternate record
// gets a manager of its own there, which takes the slot's place at the swap.
// The editor's missing-sample popup is handed every manager once the editor
// is built, or a manager made while the editor exists. The slot engines do it
// all, as they own the records.

#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"

#include "Preset/PresetManager.h"
#include "Preset/SamplesManager.h"
#include "Undo/UndoSystem.h"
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

/** What a samples manager needs, through the face the editor's parts use: it edits as they do. */
class SamplesHost : public SamplesManager::IHost
{
public:
    explicit SamplesHost(IControllerFace& face) : mFace(face) {}
    std::uint32_t GetSlotInstrument(std::int32_t slot) const override
    {
        return static_cast<std::uint32_t>(mFace.GetSlotInstrumentId(static_cast<std::uint32_t>(slot)));
    }
    BaseParameter* FindParameter(std::uint32_t id) override { return mFace.FindParameter(id); }
    JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override { return mFace.GetUndoSystem(); }
    void SetDataAsEditor(std::uint32_t id, const std::string& bytes) override
    {
        // The editor's own handle of the parameter: its edits are in the history.
        DadarGuiParamController editor(mFace, id);
        editor.SetData(bytes, true);
    }

private:
    IControllerFace& mFace;
};

JuceQuilvaneLib::SampleMissingPopup* PopupOf(ISlotUIBuilder* slotBuilder)
{
    auto* builder = dynamic_cast<JuceQuilvaneLib::DeclarativeUI::UIBuilder*>(slotBuilder);
    return builder != nullptr ? dynamic_cast<JuceQuilvaneLib::SampleMissingPopup*>(builder->GetSampleMissingPopup())
                              : nullptr;
}
} // namespace

SamplesManager* ControllerSlotEngines::GetSamplesManager(std::int32_t slot) const
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlots))
        return nullptr;
    return dynamic_cast<SamplesManager*>(mSlots[static_cast<std::size_t>(slot)].mOwnedActions[0].get());
}

void ControllerSlotEngines::AttachSamplesManager(const SlotData& context)
{
    if (context.mSlot == nullptr || context.mSlotId < 0 || context.mSlotId >= static_cast<std::int32_t>(kSlots))
        return;
    // Slot 0's records share one manager, bound again at the swap.
    if (context.mAlternate && context.mSlotId == 0)
        return;
    std::unique_ptr<IParamListener>& owned = context.mSlot->mOwnedActions[0];
    auto* manager = dynamic_cast<SamplesManager*>(owned.get());
    const bool made = manager == nullptr;
    if (made)
    {
        auto fresh = std::make_unique<SamplesManager>(std::make_unique<SamplesHost>(mFace), context.mSlotId);
        manager = fresh.get();
        owned = std::move(fresh);
    }
    // An alternate record's parameters are found while it is being loaded.
    manager->BindParameters();
    if (context.mAlternate)
        return;
    if (context.mSlotId == 0 && mRecords.mPresetManager != nullptr)
        mRecords.mPresetManager->mSamplesManager = manager;
    if (made)
        if (JuceQuilvaneLib::SampleMissingPopup* popup = PopupOf(mSlots[0].mInstrumentUI.get()))
            AttachToPopup(*popup, *manager);
}

void ControllerSlotEngines::HandOverSamplesManager(std::int32_t slot)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlots))
        return;
    SamplesManager* incoming = GetSamplesManager(slot);
    // Slot 0 keeps its manager; a part's manager left with the outgoing record.
    auto* outgoing =
        slot == 0
            ? nullptr
            : dynamic_cast<SamplesManager*>(mAlternateSlots[static_cast<std::size_t>(slot)].mOwnedActions[0].get());
    if (incoming != nullptr)
        incoming->BindParameters();
    if (outgoing != nullptr && outgoing != incoming)
        outgoing->HandOverTo(incoming);
    if (incoming == nullptr)
        return;
    if (outgoing == nullptr && slot != 0)
        if (JuceQuilvaneLib::SampleMissingPopup* popup = PopupOf(mSlots[0].mInstrumentUI.get()))
        {
            AttachToPopup(*popup, *incoming);
            return;
        }
    incoming->ReplaySampleStatuses();
}

void ControllerSlotEngines::AttachSampleMissingPopup(JuceQuilvaneLib::DeclarativeUI::UIBuilder& builder)
{
    auto* popup = dynamic_cast<JuceQuilvaneLib::SampleMissingPopup*>(builder.GetSampleMissingPopup());
    if (popup == nullptr)
        return;
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(kSlots); ++slot)
        if (SamplesManager* manager = GetSamplesManager(slot))
            AttachToPopup(*popup, *manager);
}
} // namespace Quilvane::WrapperLib
