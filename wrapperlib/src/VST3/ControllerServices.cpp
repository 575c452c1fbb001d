// Small services of the controller for the GUI library and other parts: the
// effect-product test, the reset of the hardware controller selection, the
// parameter bytes of the macro mappings and the process-data manager's way to
// the published mappings.

#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/ParamIds.h"

#include "Preset/PresetManager.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kEffectCategory = 9;
} // namespace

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
} // namespace Quilvane::WrapperLib
