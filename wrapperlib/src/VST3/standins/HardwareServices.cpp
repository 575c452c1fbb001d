#include "VST3/standins/HardwareServices.h"

#include "CLog.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <memory>

namespace Quilvane::WrapperLib
{
ParamMappingMgr::ParamMappingMgr(BaseController* controller, JuceQuilvaneLib::MidiConfigManager* midiConfig,
                                 InstrumentParamDescProxy* descriptors)
    : mController(controller), mMidiConfig(midiConfig), mDescriptors(descriptors)
{
}

bool ParamMappingMgr::Attach(PresetManager* presetManager, std::int32_t instrumentIndex)
{
    (void)instrumentIndex;
    if (mPresetManager != nullptr)
        return true;
    mPresetManager = presetManager;
    return mPresetManager != nullptr;
}

void ParamMappingMgr::InitializeSlot(std::uint32_t slot, std::int32_t instrumentIndex, const SlotData& context)
{
    (void)context;
    if (slot < 3)
        mTables[0][slot] = instrumentIndex;
}

void ParamMappingMgr::SwapSlotTables(std::uint32_t slot)
{
    if (slot < 3)
        std::swap(mTables[0][slot], mTables[1][slot]);
}

void ParamMappingMgr::ApplyPresetMappings(std::uint32_t slot, const std::string& text)
{
    (void)slot;
    (void)text;
    ++mApplyCount;
}

void ParamMappingMgr::ForgetSlot(std::uint32_t slot)
{
    if (slot < 3)
        mTables[0][slot] = -1;
}

bool ParamMappingMgr::GenerateMacro(std::uint32_t paramId, std::int32_t macroIndex, bool withValue)
{
    mLastGenerate = {paramId, macroIndex, withValue ? 1 : 0};
    return false;
}

void ParamMappingMgr::LoadCurrentSlot(std::int32_t kind, std::int32_t first, std::int32_t second, std::int32_t third,
                                      std::int32_t value, std::uint64_t data, bool flag)
{
    mLastLoadCurrentSlot = {kind, first, second, third, value, static_cast<std::int64_t>(data), flag ? 1 : 0};
}
} // namespace Quilvane::WrapperLib
