// Small services of the controller for the GUI library and other parts:
// parameter information and the parameter-names dump, the product's
// descriptor set, the effect-product test, the reset of the hardware
// controller selection, the current preset record, the text helper of the
// preset code and the missing-file popup job.

#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "stlutils.h"
#include "VST3/ControllerStateStore.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/BrowserViewState.h"

#include <fstream>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kEffectCategory = 9;
constexpr const char* kWhitespace = " \t\n\v\f\r";
} // namespace

ParameterDescriptors& BaseController::GetProductParamDescriptors() const
{
    ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(mProductIndex));
    if (set == nullptr)
        throw std::out_of_range("no parameter descriptors for instrument " + std::to_string(mProductIndex));
    return *set;
}

bool BaseController::IsEffect() const
{
    return JuceQuilvaneLib::InstrumentCatalog::GetCategoryCode(mProductIndex) == kEffectCategory;
}

bool BaseController::GetParamInfo(std::uint32_t id, bool& option, std::size_t& valueNameCount, std::string& name)
{
    if (SlotOfParamId(id) >= static_cast<std::uint32_t>(kSlotCount))
        return false;
    BaseParameter* parameter = FindParamInterface(id, mSlotEngines->ContextForParamId(id));
    if (parameter == nullptr)
        return false;
    // The parameter's face keeps the boolean option it was built with (its IsList answer).
    option = parameter->IsList();
    valueNameCount = parameter->GetItems().size();
    name = parameter->GetName();
    return true;
}

bool BaseController::DumpParamNames(std::string path, std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    const std::int32_t instrument = mSlotEngines->RecordInUse(slot).mInstrumentIndex;
    if (path.empty())
    {
        std::string desktop;
        stlutils::GetKnownFolder(3, desktop);
        if (!desktop.empty() && desktop.back() == '/')
            desktop.pop_back();
        path = desktop + "/" + JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(instrument, true) + "_ParamNames.xml";
    }
    std::ofstream out(path, std::ios::trunc);
    if (!out.is_open())
        return false;
    const auto line = [&out](const ParameterDescriptor& descriptor) {
        out << "<param name=\"" << descriptor.mName << "\" display_name=\"" << descriptor.mDisplayName << "\"/>\n";
    };
    out << "<rootnode>\n<vst>\n";
    const ParameterDescriptors* set =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrument));
    if (set != nullptr)
        for (const ParameterDescriptor& descriptor : set->mVstParamDescriptors)
            if (descriptor.mVstFlags != ParameterDescriptor::kVstMidiCCHelper)
                line(descriptor);
    out << "</vst>\n<internal>\n";
    if (set != nullptr)
        for (const ParameterDescriptor& descriptor : set->mInternalParamDescriptors)
            line(descriptor);
    out << "</internal>\n</rootnode>\n";
    return static_cast<bool>(out.flush());
}

void BaseController::ResetMidiControllerParam()
{
    std::uint32_t id = 0;
    if (GetReservedInternalParamId(kTableCMidiController, 0, id))
        SetParamData(2, id, ParamValue(0.0f));
}

bool BaseController::HasMacroDestinationValue() const
{
    return mParamMappingMgr != nullptr && mParamMappingMgr->Assignment().HasDestinationValue();
}

bool BaseController::HasMacroDestinationBelow() const
{
    return mParamMappingMgr != nullptr && mParamMappingMgr->Assignment().HasDestinationBelow();
}

bool BaseController::GenerateMacro(std::int32_t loadedPart, std::uint64_t index, bool single)
{
    return mParamMappingMgr != nullptr && mParamMappingMgr->GenerateMacro(loadedPart, index, single);
}

bool BaseController::GetParamBytes(std::uint32_t id, const std::uint8_t*& bytes, std::uint32_t& size)
{
    const ParamDataView data = mSlotEngines->GetParamData(id);
    bytes = data.mBytes;
    size = data.mSize;
    return data.mIsData;
}

bool BaseController::TakeMappingResetFlag()
{
    return mParamMappingMgr != nullptr && mParamMappingMgr->Published().TakeMappingResetFlag();
}

bool BaseController::AreMappingsActive() const
{
    return mParamMappingMgr != nullptr && mParamMappingMgr->Published().AreMappingsActive();
}

void BaseController::CollectMappedValues(std::uint32_t slot, std::uint32_t paramId, float value,
                                         std::vector<std::pair<std::uint32_t, float>>& out)
{
    if (mParamMappingMgr != nullptr)
        mParamMappingMgr->Published().CollectMappedValues(slot, paramId, value, out);
}

bool BaseController::CollectReappliedMappedValues(std::uint32_t slot, std::size_t room,
                                                  std::vector<std::pair<std::uint32_t, float>>& out)
{
    return mParamMappingMgr != nullptr && mParamMappingMgr->Published().CollectReappliedMappedValues(slot, room, out);
}

bool BaseController::GetMappingDestination(std::uint32_t paramId, float value, std::uint32_t& destination,
                                           float& contributions)
{
    return mParamMappingMgr != nullptr &&
           mParamMappingMgr->Published().GetMappingDestination(paramId, value, destination, contributions);
}

void BaseController::LoadCurrentSlotMappings(std::int32_t slot, std::uint64_t macroFilter, bool hasMacroFilter)
{
    if (mParamMappingMgr != nullptr && slot >= 0)
        mParamMappingMgr->LoadCurrentSlot(2, false, false, false, static_cast<std::uint32_t>(slot), macroFilter,
                                          hasMacroFilter);
}

JuceQuilvaneLib::PresetData BaseController::GetCurrentPresetData()
{
    JuceQuilvaneLib::PresetData record;
    if (mPresetManager == nullptr)
    {
        record.id.name = "Unknown";
        record.id.packName = "Custom";
        record.id.instrumentIndex = -1;
        record.id.variationIndex = -1;
        return record;
    }
    record = mStateStore->BuildPresetDataFromParameters();
    record.id = mPresetManager->mCurrentPreset;
    record.parts = mPresetManager->mCurrentParts;
    record.subParts = mPresetManager->mCurrentSubParts;
    return record;
}

void BaseController::RemovePrefixAndTrim(std::string& text, const std::string& prefix)
{
    if (text.rfind(prefix, 0) != 0)
        return;
    text.erase(0, prefix.size());
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos)
    {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

std::function<void(BaseController&)> BaseController::MakeMissingFilePopupJob()
{
    return [](BaseController& controller) {
        PresetManager* manager = controller.GetPresetManager();
        if (manager == nullptr)
            return;
        JuceQuilvaneLib::IBrowserCore& browser = JuceQuilvaneLib::RequireBrowserCore(*manager);
        // The popup is the panel's: a panel on a page not built yet is built for it.
        browser.View().MakeBrowserView();
        if (JuceQuilvaneLib::IPresetBrowserPanel* panel = browser.View().GetPresetBrowser())
            panel->DisplayMissingFilePopup(
                "Some files are missing\nSoftware can be used but you might miss some content.");
    };
}
} // namespace Quilvane::WrapperLib
