// Small services of the controller for the GUI library and other parts: the
// product's descriptor set, the effect-product test, the reset of the hardware
// controller selection, the macro operations of the preset manager, the
// process-data manager's way to the published mappings, the text helper of
// the preset code and the missing-file popup job.

#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "Preset/PresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/BrowserViewState.h"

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
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(kProductIndex));
    if (set == nullptr)
        throw std::out_of_range("no parameter descriptors for instrument " + std::to_string(kProductIndex));
    return *set;
}

bool BaseController::IsEffect() const
{
    return JuceQuilvaneLib::InstrumentCatalog::GetCategoryCode(kProductIndex) == kEffectCategory;
}

bool BaseController::GetParamBytes(std::uint32_t id, const std::uint8_t*& bytes, std::uint32_t& size)
{
    const ParamDataView data = mSlotEngines->GetParamData(id);
    bytes = data.mBytes;
    size = data.mSize;
    return data.mIsData;
}

IMappingQueries& BaseController::MappingQueries()
{
    if (mParamMappingMgr == nullptr)
        return ControllerProcessDataFace::MappingQueries();
    return mParamMappingMgr->Published();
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
