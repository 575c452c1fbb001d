#include "VST3/DadarUIBuilder.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetManager.h"
#include "VST3/BaseController.h"
#include "VST3/DadarGuiParamController.h"

#include "CException.h"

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
} // namespace Quilvane::WrapperLib
