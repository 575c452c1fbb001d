#include "controller/OrvellaController.h"
#include "controller/NewOrvellaController.h"

#include "controller/NaturalReleaseLinkConverter.h"
#include "controller/SmoothUnitFollower.h"
#include "controller/OrvellaUIBuilder.h"
#include "controller/browser/OrvlPresetBrowserController.h"
#include "controller/VornakPresetConverter.h"

#include "Params/BaseParameter.h"
#include "Params/ParamListenerRegistry.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"

#include "Resources.h"
#include "XMLUtils.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <typeinfo>

namespace Quilvane::Vornak
{
OrvellaController::OrvellaController() = default;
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
    auto builder = std::make_unique<JuceQuilvaneLib::Vornak::OrvellaUIBuilder>(presets, &controller, root, slot);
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

void OrvellaController::CreatePresetBrowserController(const std::string& databasePath,
                                                      const std::vector<std::string>& instruments)
{
    WrapperLib::PresetManager* presets = GetPresetManager();
    if (presets == nullptr)
        return;
    // The database opens on its own thread: initialize never waits for its file or its lock.
    auto browser = std::make_unique<JuceQuilvaneLib::OrvlPresetBrowserController>(
        databasePath, presets, instruments, JuceQuilvaneLib::PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    JuceQuilvaneLib::PresetBrowserController& created = *browser;
    presets->SetBrowserController(std::move(browser));
    Resources& resources = *Resources::GetInstance();
    const bool harness = resources.IsWrapperLibTestModule() || resources.IsJuceLibTestModule();
    // Made by initialize on the host's thread: the browser's ticks (on the message thread) wait
    // until the parameters and the hardware link they reach are built and handed over.
    created.HoldTicks(Lifecycle().IsSettingUp());
    created.Initialize(true, !harness, false);
}

std::unique_ptr<WrapperLib::IParamAction> OrvellaController::CreateProductAction(
    WrapperLib::BaseController* controller, const WrapperLib::SlotData& slotData, const rapidxml::xml_node<char>& node,
    const JuceQuilvaneLib::DeclarativeUI::SShared& shared, const WrapperLib::ParamNameToId& nameToId)
{
    (void)slotData;
    static constexpr char kName[] = "natural_release_link_converter";
    if (node.name_size() != sizeof kName - 1 || std::memcmp(node.name(), kName, sizeof kName - 1) != 0)
        return nullptr;
    std::uint32_t ids[4] = {};
    const char* attributes[4] = {"release-link-ui", "release-link-audio", "release-mode", "preset-loading"};
    for (int i = 0; i < 4; ++i)
    {
        const rapidxml::xml_attribute<char>* attribute = node.first_attribute(attributes[i]);
        XMLUtils::RequireAttribute(attribute, "OrvellaController", __LINE__, attributes[i]);
        const std::string text(attribute->value(), attribute->value_size());
        const std::string substituted = shared.Substitute(shared.Substitute(text));
        if (!nameToId)
            throw std::bad_function_call();
        ids[i] = nameToId(substituted);
    }
    std::optional<NaturalReleaseLinkConverter::Controller> parts;
    if (controller != nullptr)
        parts.emplace(NaturalReleaseLinkConverter::Controller{*controller, *controller, controller->Lifecycle()});
    auto converter = std::make_unique<NaturalReleaseLinkConverter>(ids[0], ids[1], ids[2], ids[3], parts);
    if (controller != nullptr)
    {
        // The audio link is only written by the action, never listened to.
        controller->GetParamInterfaceForSlot(ids[0], converter.get());
        controller->GetParamInterfaceForSlot(ids[2], converter.get());
        controller->GetParamInterfaceForSlot(ids[3], converter.get());
    }
    return converter;
}

WrapperLib::VersionnedPresetConverter& OrvellaController::GetPresetConverter()
{
    return VornakPresetConverter::Instance();
}
} // namespace Quilvane::Vornak
