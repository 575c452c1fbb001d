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
std::vector<std::string> ParseControllerNames(const std::string& descriptionPath, bool flag)
{
    (void)flag;
    std::vector<std::string> names;
    const std::string text = stlutils::ReadFile(descriptionPath);
    if (text.empty())
    {
        CLog::LogParts("midi", CLog::kError, "Error on opening XML file : ", descriptionPath);
        return names;
    }
    std::string buffer = text;
    rapidxml::xml_document<> document;
    try
    {
        xml_tools::ParseInPlace(document, buffer, false, descriptionPath);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "Error on opening XML file : ", descriptionPath, " ", error.what());
        return names;
    }
    if (const rapidxml::xml_node<>* root = document.first_node())
        for (const rapidxml::xml_node<>* node = root->first_node("controller"); node != nullptr;
             node = node->next_sibling("controller"))
            if (const rapidxml::xml_attribute<>* name = node->first_attribute("name"))
                names.emplace_back(name->value(), name->value_size());
    if (names.empty())
        CLog::LogParts("midi", CLog::kError, descriptionPath, ": no MIDI controller.");
    return names;
}

void LoadFallbackMIDIConfigs(const std::string& descriptionPath, const ParamNameToId& resolver, bool fromTemporary)
{
    (void)resolver;
    (void)fromTemporary;
    if (stlutils::ReadFile(descriptionPath).empty())
        CLog::LogParts("midi", CLog::kError, "Failed to load controller MIDI Config on file ", descriptionPath);
}

std::vector<std::string> ListConnectedDevices(const std::vector<std::string>& describedControllers)
{
    (void)describedControllers;
    return {};
}
} // namespace Quilvane::WrapperLib
