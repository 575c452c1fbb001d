#include "controller/OrvellaController.h"
#include "controller/NewOrvellaController.h"

#include "controller/OrvellaProductHooks.h"
#include "controller/SmoothUnitFollower.h"
#include "controller/OrvellaUIBuilder.h"

#include "Params/BaseParameter.h"
#include "Preset/PresetManager.h"
#include "Params/ParamListenerRegistry.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"

#include <mutex>
#include <typeinfo>

namespace Quilvane::Vornak
{
OrvellaController::OrvellaController() : BaseController(std::make_unique<OrvellaProductHooks>())
{
}
OrvellaController::~OrvellaController() = default;

Steinberg::Vst::IEditController* NewOrvellaController()
{
    return new OrvellaController();
}

Steinberg::tresult PLUGIN_API OrvellaController::initialize(Steinberg::FUnknown* context)
{
    const Steinberg::tresult result = BaseController::initialize(context);
    if (result != Steinberg::kResultOk)
        return result;
    mSmoothUnits.clear();
    const WrapperLib::ParamNameToId idOf = SlotEngines().ParamNameToIdOf(0);
    for (const SmoothUnitFollower::Names& names : SmoothUnitFollower::kModulators)
    {
        const std::uint32_t smoothId = idOf(names.mSmooth);
        const std::uint32_t linkedId = idOf(names.mLinked);
        WrapperLib::BaseParameter* smooth = FindParameter(smoothId);
        if (smooth == nullptr || FindParameter(linkedId) == nullptr)
            continue;
        auto follower = std::make_unique<SmoothUnitFollower>(linkedId, *smooth, [this] { RefreshHostTexts(); });
        WrapperLib::BaseParameter* linked = nullptr;
        {
            // The message thread's ticks deliver values to the listeners from here on:
            // a listener joins while they are held.
            const std::unique_lock<std::mutex> hold = HoldParameterWrites();
            linked = GetParamInterfaceForSlot(linkedId, follower.get());
        }
        if (linked == nullptr)
            continue;
        follower->Apply(linked->GetValue().GetFloat() > 0.5f);
        mSmoothUnits.push_back(std::move(follower));
    }
    return result;
}

Steinberg::tresult PLUGIN_API OrvellaController::terminate()
{
    {
        // The followers leave the listeners before they go, while the ticks are held.
        const std::unique_lock<std::mutex> hold = HoldParameterWrites();
        for (const std::unique_ptr<SmoothUnitFollower>& follower : mSmoothUnits)
            HostParams().GetListenerRegistry().RemoveListener(follower->LinkedId(), follower.get());
    }
    mSmoothUnits.clear();
    return BaseController::terminate();
}

void OrvellaController::RefreshHostTexts()
{
    if (componentHandler != nullptr && Lifecycle().IsInitialized() && !IsLoading())
        componentHandler->restartComponent(Steinberg::Vst::kParamValuesChanged | Steinberg::Vst::kParamTitlesChanged);
}

namespace
{
/** The product's builder over the root for the slot, bound to the controller. */
std::unique_ptr<JuceQuilvaneLib::Vornak::OrvellaUIBuilder>
MakeOrvellaUIBuilder(OrvellaController& controller, std::int32_t slot,
                     JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    auto* presets = dynamic_cast<WrapperLib::PresetManager*>(
        static_cast<JuceQuilvaneLib::IPresetManager*>(controller.GetPresetManager()));
    if (presets == nullptr)
        throw std::bad_cast();
    auto builder =
        std::make_unique<JuceQuilvaneLib::Vornak::OrvellaUIBuilder>(presets, &controller.MidiControl(), root, slot);
    builder->SetWrapperMembers(&controller, controller.FindParamMappingMgr(), slot,
                               controller.SlotEngines().GetSamplesManager(slot));
    return builder;
}
} // namespace

void OrvellaController::CreateUIBuilder(std::int32_t slot, const std::string& name,
                                        JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    (void)name;
    if (slot < 0 || slot >= kSlotCount)
        return;
    // Slot 0's builder fills the editor's root view; a part's builder fills the part's
    // own view and is kept in the part's record, so that building a part never takes
    // the main editor's builder away while its widgets live.
    JuceQuilvaneLib::DeclarativeUI::SmartComponent* target = root;
    if (slot == 0 && target == nullptr)
        target = Editor().GetRootViewComponent();
    auto builder = MakeOrvellaUIBuilder(*this, slot, target);
    std::unique_ptr<WrapperLib::ISlotUIBuilder> previous = SlotEngines().ReplaceBuilder(slot, std::move(builder));
}

std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
OrvellaController::NewEditorUIBuilder(std::int32_t slot, JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return MakeOrvellaUIBuilder(*this, slot, root);
}

} // namespace Quilvane::Vornak
