#include "Midi/MidiConfigManager.h"
#include "Midi/MidiTakeover.h"

#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;
using WrapperLib::MidiAssignments;
using WrapperLib::MidiConfigEntry;
using Node = rapidxml::xml_node<>;

constexpr const char* kConfigFileName = "plugin.prefmidi.xml";
constexpr const char* kControllerConfigFileName = "controllers.prefmidi.xml";
constexpr std::size_t kNameLimit = 127;

bool IsLayoutName(const std::string& name)
{
    return name == "Generic" || name == "Pocora 3" || name == "Talvex";
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

/** Anything is at the path, a link to nothing included: the reader then reads it or logs
    why it does not. */
bool IsEntry(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

/** Two configurations drive the same parameters from the same controller cells, over the same
    ranges and with the same relative flags: all that the state's text carries of a cell (its
    takeover mode and flags, and cells that drive nothing, are never written there). */
bool SameCells(const MidiAssignments& a, const MidiAssignments& b)
{
    for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
        for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
        {
            const WrapperLib::MidiAssignmentCell* x = a.Find(controller, channel);
            const WrapperLib::MidiAssignmentCell* y = b.Find(controller, channel);
            const bool xDrives = x != nullptr && x->mParamId != 0xFFFFFFFFu;
            const bool yDrives = y != nullptr && y->mParamId != 0xFFFFFFFFu;
            if (xDrives != yDrives)
                return false;
            if (xDrives && (x->mParamId != y->mParamId || x->mRelative != y->mRelative || x->mMinimum != y->mMinimum ||
                            x->mMaximum != y->mMaximum))
                return false;
        }
    return true;
}
} // namespace

const std::array<const char*, MidiConfigManager::kControllerModelCount> MidiConfigManager::kControllerModels = {
    "Generic MIDI Controller",
    "Generic 9 Knobs",
    "Generic 9 Knobs + 9 Faders",
    "Mirafon",
    "Kelvora VST",
    "Talvex mk3",
    "Talvex mkII",
    "Talvex",
    "Talvex Essential mk3",
    "Talvex Essential",
    "Pocora 3",
    "Pocora mkII",
    "Pocora",
    "Velkira",
    "Factory",
    "Gorwelt"};

std::vector<std::string> MidiConfigManager::KnownControllerNames()
{
    std::vector<std::string> names{kControllerModels[0]};
    for (std::size_t i = 5; i <= 13; ++i)
        names.emplace_back(kControllerModels[i]);
    return names;
}

std::string MidiConfigManager::NormalizeControllerName(const std::string& name)
{
    static const std::array<std::pair<const char*, const char*>, 8> kSpellings = {{
        {"Talvex 25", "Talvex"},
        {"Talvex 49", "Talvex"},
        {"Talvex 61", "Talvex"},
        {"Talvex 88", "Talvex"},
        {"Talvex 3", "Talvex mk3"},
        {"Talvex mkII 88", "Talvex mkII"},
        {"Talvex mk2", "Talvex mkII"},
        {"Pocora MKII", "Pocora mkII"},
    }};
    for (const auto& [stored, model] : kSpellings)
        if (name == stored)
            return model;
    return name;
}

MidiConfigManager::MidiConfigManager() = default;
MidiConfigManager::~MidiConfigManager() = default;

// ---------------------------------------------------------------------------
// Files

void MidiConfigManager::SetConfigFolders(const std::string& factoryFolder, const std::string& userFolder)
{
    mFactoryFolder = factoryFolder;
    mUserFolder = userFolder;
}

std::string MidiConfigManager::FactoryConfigFilePath() const
{
    const std::string folder = mFactoryFolder.empty() ? Resources::GetInstance()->GetResourcesFolder() : mFactoryFolder;
    return Join(folder, kConfigFileName);
}

std::string MidiConfigManager::UserConfigFilePath() const
{
    const std::string folder = mUserFolder.empty()
                                   ? Resources::GetUserTemporaryFolder(Resources::GetInstance()->GetResourcesFolder())
                                   : mUserFolder;
    return Join(folder, kConfigFileName);
}

std::string MidiConfigManager::UserControllerConfigFilePath() const
{
    return Join(stlutils::GetParentPath(UserConfigFilePath()), kControllerConfigFileName);
}

bool MidiConfigManager::LoadAllMIDIConfigs(bool withFactory)
{
    bool factory = true;
    bool user = true;
    if (withFactory && IsEntry(FactoryConfigFilePath()))
        factory = LoadMIDIConfigs(FactoryConfigFilePath(), true);
    if (IsEntry(UserConfigFilePath()))
        user = LoadMIDIConfigs(UserConfigFilePath(), false);
    mConfigsLoaded = true;
    return factory && user;
}

bool MidiConfigManager::LoadUserControllerConfigs(const WrapperLib::MidiParamNameResolver& resolver)
{
    const std::string path = UserControllerConfigFilePath();
    return !IsEntry(path) || LoadFallbackMIDIConfigs(path, resolver, true);
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool isFactory)
{
    const bool loaded = LoadMIDIConfigs(path, false, nullptr, !isFactory);
    if (!loaded && isFactory)
        CLog::LogParts("midi", CLog::kError, "Failed to load factory MIDI Config on file ", path);
    return loaded;
}

bool MidiConfigManager::LoadFallbackMIDIConfigs(const std::string& path,
                                                const WrapperLib::MidiParamNameResolver& resolver, bool isUser)
{
    const bool loaded = LoadMIDIConfigs(path, true, resolver, isUser);
    if (!loaded)
        CLog::LogParts("midi", CLog::kError, "Failed to load controller MIDI Config on file ", path);
    return loaded;
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool fallback,
                                        const WrapperLib::MidiParamNameResolver& resolver, bool isUser)
{
    const bool factoryMain = !fallback && !isUser;
    const bool loaded = [&] {
        try
        {
            rapidxml::xml_document<> document;
            std::string buffer;
            std::optional<std::vector<MidiConfigEntry>> configs = WrapperLib::ReadMidiConfigFile(path, resolver);
            if (!configs)
                return false;
            // The product's own controller configurations join the controllers' ones.
            if (fallback && !mProductControllerFile.empty() && IsFile(mProductControllerFile))
                if (std::optional<std::vector<MidiConfigEntry>> product =
                        WrapperLib::ReadMidiConfigFile(mProductControllerFile, resolver, false))
                    for (MidiConfigEntry& entry : *product)
                        configs->push_back(std::move(entry));
            ConfigList& list = fallback ? mFallbackConfigs : mConfigList;
            for (MidiConfigEntry& config : *configs)
            {
                if (factoryMain || fallback)
                    config.mFactory = true;
                // A controller's configuration is named after the model; a user's file may
                // still name it by an older spelling.
                if (fallback)
                    config.mName = NormalizeControllerName(config.mName);
                if (factoryMain)
                {
                    if (config.mName == "Default")
                        config.mName = kGenericConfigName;
                    if (!IsLayoutName(config.mName))
                    {
                        CLog::LogParts("midi", CLog::kError, "The factory midi config ", config.mName,
                                       " is not recognized as one of the expected layout");
                        return false;
                    }
                }
                else if (!fallback && config.mName == kEmptyConfigName)
                    continue;
                const int index = FindConfigIndex({config.mName, config.mFactory}, list);
                if (fallback && isUser)
                {
                    // The user's edits of a controller's configuration patch the cells it lets them edit.
                    if (index == -1)
                        continue;
                    config.mAssignments.mModified = false;
                    MidiConfigEntry& entry = list[static_cast<std::size_t>(index)];
                    for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
                        for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel;
                             ++controller)
                        {
                            const WrapperLib::MidiAssignmentCell* cell = entry.mAssignments.Find(controller, channel);
                            if (cell == nullptr || !cell->mEditable)
                                continue;
                            // A cell the user's file leaves out was cleared by the user.
                            const WrapperLib::MidiAssignmentCell* edit = config.mAssignments.Find(controller, channel);
                            const WrapperLib::MidiAssignmentCell copy =
                                edit != nullptr ? *edit : WrapperLib::MidiAssignmentCell{};
                            entry.mAssignments.Update(controller, channel, [&](WrapperLib::MidiAssignmentCell& stored) {
                                stored.mParamId = copy.mParamId;
                                stored.mMinimum = copy.mMinimum;
                                stored.mMaximum = copy.mMaximum;
                                stored.mRelative = copy.mRelative;
                            });
                        }
                    // Its editable RPN and NRPN assignments take the user's where the user's file has one.
                    for (const bool nrpn : {false, true})
                        for (const auto& [key, edit] : config.mAssignments.RpnTable(nrpn))
                            entry.mAssignments.UpdateRpn(key % MidiAssignments::kRpnNumbers,
                                                         key / MidiAssignments::kRpnNumbers, nrpn,
                                                         [&edit = edit](WrapperLib::MidiRpnAssignment& stored) {
                                                             if (!stored.mEditable)
                                                                 return;
                                                             stored.mParamId = edit.mParamId;
                                                             stored.mMinimum = edit.mMinimum;
                                                             stored.mMaximum = edit.mMaximum;
                                                         });
                    continue;
                }
                AddOrReplaceConfig({config.mName, config.mFactory}, config, fallback);
            }
            if (factoryMain && !HasConfig({kEmptyConfigName, true}))
            {
                MidiConfigEntry empty;
                empty.mName = kEmptyConfigName;
                empty.mFactory = true;
                empty.mReadOnly = true;
                mConfigList.push_back(empty);
            }
            if (fallback && isUser)
            {
                SetCurrentFallbackMidiConfigName(GetCurrentFallbackMidiConfigName());
                return true;
            }
            // The defaults: read again, as the list readers do not keep the document.
            const Node* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
            if (root == nullptr)
                return true;
            if (const Node* chosen = root->first_node("defaultmidiconfig"))
            {
                const rapidxml::xml_attribute<>* name = chosen->first_attribute("name");
                const rapidxml::xml_attribute<>* factory = chosen->first_attribute("factory");
                const MidiConfigId id{name != nullptr ? std::string(name->value(), name->value_size()) : std::string(),
                                      factory != nullptr &&
                                          xml_tools::ParseBool({factory->value(), factory->value_size()},
                                                               "defaultmidiconfig", "factory")};
                if (!fallback && isUser)
                {
                    mDefaultConfig = id;
                    SetCurrentMidiConfigName(mDefaultConfig);
                }
                else if (fallback)
                    SetCurrentFallbackMidiConfigName(NormalizeControllerName(id.name));
            }
            for (const Node* entry = root->first_node("defaultconfigcontrollers"); entry != nullptr;
                 entry = entry->next_sibling("defaultconfigcontrollers"))
            {
                const std::string controller = xml_tools::GetRequiredAttributeText(entry, "midicontrollername");
                mDefaultConfigPerController[ControllerIndexOfName(controller)] =
                    xml_tools::GetRequiredAttributeText(entry, "config").substr(0, kNameLimit);
            }
            return true;
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("description", CLog::kError, "[XML] Error on parse midi config file ", path, " : ",
                           error.what());
        }
        return false;
    }();
    if (!loaded && isUser)
        mBrokenFiles.insert(path);
    return loaded;
}

bool MidiConfigManager::WriteConfigFile(const std::string& path, const std::string& text, const char* operation)
{
    const std::string temporary = path + ".saving";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
        {
            out << text;
            out.close();
            written = static_cast<bool>(out);
        }
    }
    std::error_code error;
    if (written)
    {
        fs::rename(temporary, path, error);
        written = !error;
    }
    if (!written)
    {
        fs::remove(temporary, error);
        CLog::LogParts("midi", CLog::kError, "MidiConfigManager.cpp [", operation,
                       "]  Failed to save midi config pref on file ", path);
    }
    return written;
}

void MidiConfigManager::KeepBrokenFileAside(const std::string& path)
{
    if (mBrokenFiles.erase(path) == 0 || !IsFile(path))
        return;
    std::error_code error;
    fs::copy_file(path, path + ".broken", fs::copy_options::overwrite_existing, error);
    if (error)
        CLog::LogParts("midi", CLog::kError, "Cannot keep the unreadable file ", path, " aside : ", error.message());
    else
        CLog::LogParts("midi", CLog::kWarning, "The unreadable file ", path, " is kept as ", path, ".broken");
}

bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, bool fallback)
{
    try
    {
        if (fallback)
            CommitCurrentConfig(true);
        rapidxml::xml_document<> document;
        Node* root = xml_tools::CreateXmlDocument(&document);
        if (root == nullptr)
        {
            CLog::LogParts("midi", CLog::kError,
                           "MidiConfigManager.cpp [SaveMIDIConfigs]  Error on opening XML document.");
            return false;
        }
        xml_tools::AddAttribute(document, root, "version", "2");
        if (!fallback)
        {
            Node* chosen = xml_tools::AddElement(document, "defaultmidiconfig", root);
            xml_tools::AddAttribute(document, chosen, "deprecated", "1");
            xml_tools::AddAttribute(document, chosen, "name", mDefaultConfig.name);
            xml_tools::AddAttribute(document, chosen, "factory", mDefaultConfig.factory ? "1" : "0");
            for (std::size_t index = 0; index < kControllerModelCount; ++index)
                if (!mDefaultConfigPerController[index].empty())
                {
                    Node* entry = xml_tools::AddElement(document, "defaultconfigcontrollers", root);
                    xml_tools::AddAttribute(document, entry, "midicontrollername", kControllerModels[index]);
                    xml_tools::AddAttribute(document, entry, "config", mDefaultConfigPerController[index]);
                }
        }
        const ConfigList list = fallback ? mFallbackConfigs : mConfigList;
        for (const MidiConfigEntry& entry : list)
            if (fallback || !entry.mFactory)
                WrapperLib::WriteMidiConfig(document, root, entry.mName, entry.mFactory, entry.mAssignments, fallback);
        KeepBrokenFileAside(path);
        return WriteConfigFile(path, xml_tools::PrintDocument(document), "SaveMIDIConfigs");
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on write midi config file ", path, " : ",
                       error.what());
    }
    return false;
}

bool MidiConfigManager::SaveAllMIDIConfigs()
{
    const bool main = SaveMIDIConfigs(UserConfigFilePath(), false);
    const bool controllers = SaveMIDIConfigs(UserControllerConfigFilePath(), true);
    return main && controllers;
}

bool MidiConfigManager::StoreAndSelect(const MidiConfigEntry& config, const std::string& path, bool toFallbackList)
{
    // The file is shared by every instance: it is read again before it is written.
    if (IsFile(path))
        LoadMIDIConfigs(path, config.mFactory);
    const MidiConfigId key{config.mName, config.mFactory};
    const bool existed = HasConfig(key);
    AddOrReplaceConfig(key, config, toFallbackList);
    SetCurrentMidiConfigName(key);
    CommitCurrentConfig(false);
    return existed;
}

bool MidiConfigManager::SaveConfigToFile(const MidiConfigEntry& config, const std::string& path, bool toFallbackList)
{
    const bool existed = StoreAndSelect(config, path, toFallbackList);
    SaveMIDIConfigs(path, false);
    return existed;
}

bool MidiConfigManager::SaveConfig(const MidiConfigEntry& config, bool toFactoryFile)
{
    return SaveConfigToFile(config, toFactoryFile ? FactoryConfigFilePath() : UserConfigFilePath(), toFactoryFile);
}

bool MidiConfigManager::SaveCurrentConfigAs(const std::string& name)
{
    MidiConfigEntry config;
    config.mName = name.substr(0, kNameLimit);
    config.mFactory = false;
    config.mAssignments = mConfigs[0];
    StoreAndSelect(config, UserConfigFilePath(), false);
    const bool saved = SaveMIDIConfigs(UserConfigFilePath(), false);
    NotifyConfigsChanged();
    return saved;
}

bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name)
{
    try
    {
        rapidxml::xml_document<> document;
        Node* root = xml_tools::CreateXmlDocument(&document);
        if (root == nullptr)
        {
            CLog::LogParts("midi", CLog::kError,
                           "MidiConfigManager.cpp [ExportCurrentMIDIConfigOnFile]  Error on opening XML document.");
            return false;
        }
        WrapperLib::WriteMidiConfig(document, root, name.substr(0, kNameLimit), false, mConfigs[0]);
        return WriteConfigFile(path, xml_tools::PrintDocument(document), "ExportCurrentMIDIConfigOnFile");
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on write midi config file ", path, " : ",
                       error.what());
    }
    return false;
}

bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path, std::string& outName)
{
    try
    {
        std::optional<std::vector<MidiConfigEntry>> configs = WrapperLib::ReadMidiConfigFile(path, nullptr);
        if (!configs)
            return false;
        for (MidiConfigEntry& config : *configs)
        {
            std::string name = config.mName;
            while (HasConfig({name, config.mFactory}) && name.size() < 100)
                name += "_1";
            const bool readFactory = config.mFactory;
            config.mName = name.substr(0, kNameLimit);
            config.mFactory = false;
            AddOrReplaceConfig({config.mName, readFactory}, config, false);
            outName = config.mName;
        }
        if (configs->size() >= 2)
            outName.clear();
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse midi config file ", path, " : ",
                       error.what());
    }
    return false;
}

std::string MidiConfigManager::GetCurrentConfigAsXml() const
{
    return WrapperLib::MidiConfigToXml(mCurrentConfigName, mConfigs[0], mCurrentConfigFactory);
}

bool MidiConfigManager::SetCurrentConfigFromXml(const std::string& text)
{
    // A state comes from the host: an unreadable text is logged and leaves the current configuration.
    std::optional<MidiConfigEntry> config;
    try
    {
        config = WrapperLib::MidiConfigFromXml(text);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse midi config text : ", error.what());
    }
    if (!config)
        return false;
    const int index = FindConfigIndex({config->mName, config->mFactory}, mConfigList);
    if (index != -1 && SameCells(mConfigList[static_cast<std::size_t>(index)].mAssignments, config->mAssignments))
        SetCurrentMidiConfigName({config->mName, config->mFactory});
    else
    {
        if (config->mName != mCurrentConfigName)
            ClearLearnAssignments();
        // Assigning keeps the table the delivery threads read in its place.
        mConfigs[0] = config->mAssignments;
        mConfigs[0].mModified = true;
        mCurrentConfigName = config->mName;
        mCurrentConfigFactory = false;
        PublishRules();
        OnCurrentConfigReplaced();
    }
    NotifyConfigsChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Lists and selection

int MidiConfigManager::FindConfigIndex(const MidiConfigId& id, const ConfigList& list)
{
    for (std::size_t index = 0; index < list.size(); ++index)
        if (list[index].mName == id.name && list[index].mFactory == id.factory)
            return static_cast<int>(index);
    return -1;
}

const MidiConfigEntry* MidiConfigManager::FindConfig(const MidiConfigId& id) const
{
    const int index = FindConfigIndex(id, mConfigList);
    return index == -1 ? nullptr : &mConfigList[static_cast<std::size_t>(index)];
}

std::vector<std::string> MidiConfigManager::GetConfigNames(bool factory) const
{
    std::vector<std::string> names;
    for (const MidiConfigEntry& entry : mConfigList)
        if (entry.mFactory == factory)
            names.push_back(entry.mName);
    return names;
}

void MidiConfigManager::AddOrReplaceConfig(const MidiConfigId& id, const MidiConfigEntry& config, bool fallback)
{
    ConfigList& list = fallback ? mFallbackConfigs : mConfigList;
    MidiConfigEntry copy = config;
    copy.mAssignments.mModified = false;
    // Only the working copies are read by the delivery threads: a listed one keeps no tables.
    copy.mAssignments.DropPublishedTables();
    const int index = FindConfigIndex(id, list);
    if (index == -1)
        list.push_back(std::move(copy));
    else
        list[static_cast<std::size_t>(index)] = std::move(copy);
}

void MidiConfigManager::RemoveConfigEntry(const MidiConfigId& id)
{
    const int index = FindConfigIndex(id, mConfigList);
    if (index != -1)
    {
        mConfigList.erase(mConfigList.begin() + index);
        if (id.name == mCurrentConfigName)
            SetCurrentMidiConfigName({kEmptyConfigName, true});
    }
    if (!id.factory)
    {
        const auto named = std::find(mDefaultConfigPerController.begin(), mDefaultConfigPerController.end(), id.name);
        if (named != mDefaultConfigPerController.end())
            named->clear();
    }
}

void MidiConfigManager::SelectIntoWorkingCopy(const MidiConfigId& id, bool notifyReplaced)
{
    const bool renamed = id.name != mCurrentConfigName;
    if (renamed)
        ClearLearnAssignments();
    mCurrentConfigName = id.name.substr(0, kNameLimit);
    CLog::LogParts("midi", CLog::kNotice, "SetCurrentMidiConfigName ", mCurrentConfigName);
    int index = FindConfigIndex(id, mConfigList);
    if (index == -1 && !mConfigList.empty())
        index = 0;
    if (index != -1)
    {
        const MidiConfigEntry& entry = mConfigList[static_cast<std::size_t>(index)];
        mConfigs[0] = entry.mAssignments;
        mConfigs[0].mModified = false;
        mCurrentConfigFactory = entry.mFactory;
    }
    PublishRules();
    if (renamed || notifyReplaced)
        OnCurrentConfigReplaced();
}

void MidiConfigManager::SetCurrentMidiConfigName(const MidiConfigId& id)
{
    SelectIntoWorkingCopy(id, false);
}

void MidiConfigManager::MarkConfigChanged(bool fallback)
{
    if (fallback)
    {
        mConfigs[1].mModified = true;
        return;
    }
    if (!mConfigs[0].mModified && mCurrentConfigFactory)
    {
        std::string candidate = mCurrentConfigName;
        for (int suffix = 1; HasConfig({candidate, false}) && suffix < 100; ++suffix)
            candidate = mCurrentConfigName + "_" + std::to_string(suffix);
        mCurrentConfigName = candidate.substr(0, kNameLimit);
        mCurrentConfigFactory = false;
        PublishRules();
    }
    mConfigs[0].mModified = true;
}

void MidiConfigManager::CommitCurrentConfig(bool fallback)
{
    MidiAssignments& working = mConfigs[fallback ? 1 : 0];
    if (!working.mModified)
        return;
    const MidiConfigId key{fallback ? mCurrentFallbackConfigName : mCurrentConfigName, false};
    ConfigList& list = fallback ? mFallbackConfigs : mConfigList;
    working.mModified = false;
    const int index = FindConfigIndex(key, list);
    if (index != -1)
    {
        list[static_cast<std::size_t>(index)].mAssignments = working;
        return;
    }
    MidiConfigEntry entry;
    entry.mName = key.name;
    entry.mFactory = false;
    entry.mAssignments = working;
    list.push_back(std::move(entry));
    CLog::LogParts("midi", CLog::kWarning, "Cannot find current midi config in list. A new one will be created.");
}

void MidiConfigManager::SetAssignmentNonExclusive(bool nonExclusive, std::int32_t controller, std::int32_t channel,
                                                  bool fallback)
{
    GetConfig(fallback ? 1 : 0).Update(controller, channel, [nonExclusive](WrapperLib::MidiAssignmentCell& cell) {
        cell.mNonExclusive = nonExclusive;
    });
}

void MidiConfigManager::SetRpnAssignmentFlag(bool editable, std::int32_t number, std::int32_t channel, bool nrpn,
                                             bool fallback)
{
    GetConfig(fallback ? 1 : 0).UpdateRpn(number, channel, nrpn, [editable](WrapperLib::MidiRpnAssignment& rpn) {
        rpn.mEditable = editable;
    });
}

void MidiConfigManager::SetRpnAssignmentNonExclusive(bool nonExclusive, std::int32_t number, std::int32_t channel,
                                                     bool nrpn, bool fallback)
{
    GetConfig(fallback ? 1 : 0).UpdateRpn(number, channel, nrpn, [nonExclusive](WrapperLib::MidiRpnAssignment& rpn) {
        rpn.mNonExclusive = nonExclusive;
    });
}

void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    const bool changed = name != mCurrentFallbackConfigName;
    if (changed)
    {
        const int previous = FindConfigIndex({mCurrentFallbackConfigName, true}, mFallbackConfigs);
        if (previous != -1)
            mFallbackConfigs[static_cast<std::size_t>(previous)].mAssignments = mConfigs[1];
    }
    CLog::LogParts("midi", CLog::kNotice, "SetCurrentFallbackMidiConfigName ", name);
    const int index = FindConfigIndex({name, true}, mFallbackConfigs);
    if (index != -1)
    {
        mCurrentFallbackConfigName = name;
        mFallbackReadOnly = mFallbackConfigs[static_cast<std::size_t>(index)].mReadOnly;
        mConfigs[1] = mFallbackConfigs[static_cast<std::size_t>(index)].mAssignments;
    }
    else
    {
        mCurrentFallbackConfigName.clear();
        mFallbackReadOnly = false;
        mConfigs[1] = MidiAssignments(MidiAssignments::WithoutPublishedTables{});
    }
    PublishRules();
    if (changed)
    {
        OnCurrentConfigReplaced();
        for (IListener* listener : std::vector<IListener*>(mListeners))
            listener->OnFallbackConfigChanged();
    }
}

WrapperLib::MidiAssignments& MidiConfigManager::SelectConfigForController(const std::string& controllerName)
{
    mSelectedController = controllerName;
    const std::string& chosen = mDefaultConfigPerController[ControllerIndexOfName(controllerName)];
    // Selecting always starts the controllers over, also when the name stays.
    if (!chosen.empty())
        SelectIntoWorkingCopy({chosen, false}, true);
    else
        SelectIntoWorkingCopy({WrapperLib::LayoutOfControllerName(controllerName), true}, true);
    NotifyConfigsChanged();
    return mConfigs[0];
}

bool MidiConfigManager::LookupPublished(std::int32_t controller, std::int32_t channel, bool useFallback,
                                        WrapperLib::MidiAssignmentEntry& out) const noexcept
{
    const std::uint8_t rules = mRules.load(std::memory_order_acquire);
    WrapperLib::MidiAssignmentEntry current;
    const bool hasCurrent = mConfigs[0].ReadPublished(controller, channel, current) && current.mParamId != 0xFFFFFFFFu;
    // A cell of the current configuration without a takeover mode of its own takes the global one.
    const auto answerCurrent = [&] {
        out = current;
        if (out.mTakeoverMode == 0)
            out.mTakeoverMode = WrapperLib::MidiTakeoverMemory::kGlobal;
        return hasCurrent;
    };
    if ((hasCurrent && mCurrentConfigFirst.load(std::memory_order_relaxed)) || !useFallback ||
        (rules & kFallbackNamed) == 0)
        return answerCurrent();
    WrapperLib::MidiAssignmentEntry fallback;
    const bool readOnly = (rules & kFallbackReadOnly) != 0;
    if (mConfigs[1].ReadPublished(controller, channel, fallback))
    {
        const bool yields = (rules & kFallbackYields) != 0 && (rules & kCurrentNamed) != 0;
        if (yields && !readOnly)
            return answerCurrent();
        out = fallback;
        // An ignored cell silences the controller, but for a read-only configuration that yields.
        return fallback.mParamId != 0xFFFFFFFFu && (!fallback.mIgnore || yields);
    }
    if (readOnly)
        return false;
    return answerCurrent();
}

void MidiConfigManager::PublishRules() noexcept
{
    std::uint8_t rules = 0;
    if (!mCurrentFallbackConfigName.empty())
        rules |= kFallbackNamed;
    if (mFallbackReadOnly)
        rules |= kFallbackReadOnly;
    if (mCurrentFallbackConfigName == "Default" || mCurrentFallbackConfigName == "Generic 9 Knobs + 9 Faders")
        rules |= kFallbackYields;
    if (!mCurrentConfigName.empty())
        rules |= kCurrentNamed;
    mRules.store(rules, std::memory_order_release);
}

std::size_t MidiConfigManager::ControllerIndexOfName(const std::string& name)
{
    const std::string model = NormalizeControllerName(name);
    for (std::size_t index = 0; index < kControllerModelCount; ++index)
        if (model == kControllerModels[index])
            return index;
    if (!name.empty())
        CLog::LogParts("midi", CLog::kError, "Unknown midi controller name required ", name);
    return 0;
}

bool MidiConfigManager::IsGenericControllerName(const std::string& name)
{
    return name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders";
}

// ---------------------------------------------------------------------------
// Listeners

void MidiConfigManager::AddConfigListener(IListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void MidiConfigManager::RemoveConfigListener(IListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void MidiConfigManager::NotifyConfigsChanged()
{
    // A listener may remove itself while it is told.
    for (IListener* listener : std::vector<IListener*>(mListeners))
        listener->OnConfigsChanged();
}

void MidiConfigManager::ClearLearnAssignments()
{
    mLearnAssignmentCount = 0;
}
} // namespace Quilvane::JuceQuilvaneLib
