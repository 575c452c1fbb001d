#include "VST3/standins/HardwareServices.h"

#include "CLog.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
MidiConfigManager::MidiConfigManager() = default;
MidiConfigManager::~MidiConfigManager() = default;

void MidiConfigManager::LoadConfigs(bool withUserFile)
{
    (void)withUserFile;
    mConfigsLoaded = true;
}

bool MidiConfigManager::ConfigFromText(const std::string& text)
{
    try
    {
        std::optional<WrapperLib::MidiConfigEntry> config = WrapperLib::MidiConfigFromXml(text);
        if (!config)
            return false;
        // Assigning keeps the table the processing thread reads in its place.
        mConfigs[0] = config->mAssignments;
        mConfigs[0].mModified = true;
        mCurrentConfigName = config->mName;
        OnCurrentConfigReplaced();
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse midi config text : ", error.what());
    }
    return false;
}

std::string MidiConfigManager::ConfigToText() const
{
    return WrapperLib::MidiConfigToXml(mCurrentConfigName, mConfigs[0]);
}

bool MidiConfigManager::LoadConfigFile(const std::string& path, bool isFactory)
{
    try
    {
        std::optional<std::vector<WrapperLib::MidiConfigEntry>> configs = WrapperLib::ReadMidiConfigFile(path, nullptr);
        if (!configs)
            return false;
        for (WrapperLib::MidiConfigEntry& config : *configs)
        {
            if (isFactory)
            {
                config.mFactory = true;
                if (config.mName == "Default")
                    config.mName = "Generic";
                if (config.mName != "Generic" && config.mName != "Pocora 3" && config.mName != "Talvex")
                {
                    CLog::LogParts("midi", CLog::kError, "The factory midi config ", config.mName,
                                   " is not recognized as one of the expected layout");
                    return false;
                }
            }
            else if (config.mName == "Empty")
                continue;
            const auto same = std::find_if(mConfigList.begin(), mConfigList.end(), [&](const auto& entry) {
                return entry.mName == config.mName && entry.mFactory == config.mFactory;
            });
            if (same != mConfigList.end())
                *same = config;
            else
                mConfigList.push_back(config);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse midi config file ", path, " : ",
                       error.what());
    }
    return false;
}

void MidiConfigManager::SetCurrentMidiConfigName(const std::string& name)
{
    if (name != mCurrentConfigName)
    {
        ClearLearnAssignments();
        OnCurrentConfigReplaced();
    }
    mCurrentConfigName = name;
    CLog::LogParts("midi", CLog::kNotice, "SetCurrentMidiConfigName ", name);
}

WrapperLib::MidiAssignments& MidiConfigManager::SelectConfigForController(const std::string& controllerName)
{
    mSelectedController = controllerName;
    if (mConfigList.empty())
        return mConfigs[0];
    const std::string layout = WrapperLib::LayoutOfControllerName(controllerName);
    auto chosen = std::find_if(mConfigList.begin(), mConfigList.end(),
                               [&](const auto& entry) { return entry.mName == layout && entry.mFactory; });
    if (chosen == mConfigList.end())
        chosen = mConfigList.begin();
    if (layout != mCurrentConfigName)
        ClearLearnAssignments();
    mCurrentConfigName = layout;
    mConfigs[0] = chosen->mAssignments;
    OnCurrentConfigReplaced();
    return mConfigs[0];
}

void MidiConfigManager::ClearLearnAssignments()
{
    mLearnAssignmentCount = 0;
}

bool MidiConfigManager::IsGenericControllerName(const std::string& name)
{
    return name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders";
}
} // namespace Quilvane::JuceQuilvaneLib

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

void LoadFallbackMIDIConfigs(const std::string& descriptionPath, const ParamNameToId& resolver, bool fromTemporary)
{
    (void)resolver;
    (void)fromTemporary;
    if (stlutils::ReadFile(descriptionPath).empty())
        CLog::LogParts("midi", CLog::kError, "Failed to load controller MIDI Config on file ", descriptionPath);
}
} // namespace Quilvane::WrapperLib
