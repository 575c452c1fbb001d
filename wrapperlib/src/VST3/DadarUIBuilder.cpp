#include "VST3/DadarUIBuilder.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetManager.h"
#include "VST3/BaseController.h"
#include "VST3/DadarGuiParamController.h"
#include "GUI/DadarViewComp.h"

#include "ALookAndFeel.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/DefaultFontScale.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
namespace ui = JuceQuilvaneLib::DeclarativeUI;

namespace
{
/** The build flag of the builds the controller starts: unknown names are errors. */
constexpr int kStrictParameterNames = 2;
} // namespace

DadarUIBuilder::~DadarUIBuilder() = default;

void DadarUIBuilder::SetWrapperMembers(BaseController* controller, ParamMappingMgr* mapping, std::int32_t slot)
{
    mController = controller;
    mMapping = mapping;
    mShared.mSlotIndex = slot;
    // The editor's local presets keep their sample paths relative to the
    // samples folder the preset manager knows.
    JuceQuilvaneLib::ISamplesManager* samples = nullptr;
    if (controller != nullptr && controller->GetPresetManager() != nullptr)
        samples = controller->GetPresetManager()->mSamplesManager;
    mShared.mSamplesManager = samples;
}

std::unique_ptr<ui::IParameterController> DadarUIBuilder::CreateParameterController(unsigned paramId, int /*flags*/,
                                                                                    void* /*context*/)
{
    if (mController == nullptr || paramId == kInvalidParamId)
        return nullptr;
    return std::make_unique<DadarGuiParamController>(*mController, paramId);
}

void DadarUIBuilder::RebindParameterController(ui::IParameterController& controller, unsigned paramId, int /*flags*/,
                                               void* /*context*/)
{
    if (auto* own = dynamic_cast<DadarGuiParamController*>(&controller))
        own->Rebind(paramId);
}

unsigned DadarUIBuilder::GetParamIdFromName(const std::string& context, const std::string& name, bool& found)
{
    const bool internalAsked = found;
    const auto slot = static_cast<std::uint32_t>(GetSlot());
    InstrumentParamDescArray::Lookup lookup{kInvalidParamId, false};
    if (mController != nullptr)
        lookup = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
            static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot)), name);
    if (lookup.second)
    {
        // An internal parameter's id carries the internal bit (IsInternalParamId).
        found = true;
        return ParamIdInSlot(lookup.first, slot);
    }
    if ((GetBuildFlags() & kStrictParameterNames) != 0)
        throw CException(std::string(internalAsked ? "Internal" : "Vst") + " Parameter (name:" + name +
                             ",idx:-1) not defined for component " + context,
                         "wrapperlib/src/VST3/DadarUIBuilder", __LINE__);
    found = false;
    return kInvalidParamId;
}

void DadarUIBuilder::UpdateRootCompSize()
{
    UIBuilder::UpdateRootCompSize();
    auto* root = dynamic_cast<DadarViewComp*>(GetRootComponent());
    const auto& resolutions = GetResolutions();
    if (root == nullptr || GetSlot() != 0 || resolutions.empty())
        return;
    const auto found = std::find_if(resolutions.begin(), resolutions.end(), [this](const Resolution& resolution) {
        return resolution.mName == GetCurrentResolutionName();
    });
    // The base sized the root only for a resolution it could scale to.
    if (found == resolutions.end() || root->getWidth() != found->mWidth)
        return;
    if (ui::QuilvaneContext* context = root->GetRenderingContext())
        context->mUiScale = 1.0f;
    JuceQuilvaneLib::DefaultFontScale::Set(1.0f);
    CSingleton<JuceQuilvaneLib::ALookAndFeel>::GetInstance()->ScalePopupMenuFont(1.0f);
    root->SetGuiScale(GetScaleFactor(), resolutions.back().mWidth, resolutions.back().mHeight);
}
} // namespace Quilvane::WrapperLib
