// The sample-reference check of imported factory presets.

#include "sounddesign/SampleHelper.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/ISamplesManager.h"

#include "CLog.h"
#include "LogLocation.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
namespace fs = std::filesystem;
constexpr const char* kSampleCategory = "sample";

/** The first component names a sample that ships with the instrument. */
bool IsFactorySample(const std::string& path)
{
    const std::string first = path.substr(0, path.find('/'));
    return first == "Factory" || first == "Quilvane" || first == "RovizaruRurade";
}

/** Copies a factory sample the working copy lacks; false (logged) when it could not. */
void CopyFactorySample(const std::string& path, const std::string& source, const std::string& target,
                       const std::string& presetName, const std::string& catalogId)
{
    std::error_code error;
    fs::create_directories(fs::path(target).parent_path(), error);
    if (!error)
        fs::copy_file(source, target, fs::copy_options::none, error);
    if (error)
        CLog::LogParts(kSampleCategory, CLog::kError, "Error when trying to copy sample : ", source, " in ", target,
                       " \nError: ", error.message());
    CLog::LogParts(kSampleCategory, CLog::kNotice, "Copy Factory Sample : ", path, " from preset ", presetName,
                   " in component ", catalogId, " samples folder : ", target);
}

/** The first entry below the folder whose file name is `name`, in iteration order. */
std::optional<fs::path> FindByFileName(const fs::path& folder, const std::string& name)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == name)
            return entry.path();
    return std::nullopt;
}
} // namespace

bool PathResolvesInside(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path relative = resolved.lexically_relative(base);
    return !relative.empty() && relative.is_relative() && *relative.begin() != "..";
}

std::optional<std::vector<SampleSlot>> GetSampleHelper(const std::string& workingCopyRoot, std::uint32_t instrument)
{
    const std::string file = workingCopyRoot + "/jucequilvanelib/data/resources/samples/SamplesParameters.xml";
    std::error_code error;
    if (!fs::exists(file, error))
    {
        QUILVANE_LOG_AT(kSampleCategory, CLog::kError, "GetSampleHelper", "SamplesParameters.xml file not existing.");
        return std::nullopt;
    }
    rapidxml::xml_document<> document;
    std::string buffer;
    xml_tools::ReadXmlFile(file, document, buffer, false);
    const rapidxml::xml_node<>* root = document.first_node("rootnode");
    xml_tools::RequireNode(root, __FILE__, __LINE__, "rootnode", file);
    const std::string instrumentName = InstrumentCatalog::GetName(instrument);
    bool matched = false;
    for (const rapidxml::xml_node<>* manager = root->first_node(); manager != nullptr;
         manager = manager->next_sibling())
    {
        if (std::string(manager->name()) != "samplesmanager")
            continue;
        const rapidxml::xml_attribute<>* value = manager->first_attribute("value");
        if (value == nullptr || instrumentName != value->value())
            continue;
        matched = true;
        std::vector<SampleSlot> slots;
        const rapidxml::xml_node<>* first = manager->first_node();
        if (first != nullptr && std::string(first->name()) == "sample")
            for (const rapidxml::xml_node<>* sample = first; sample != nullptr; sample = sample->next_sibling("sample"))
            {
                SampleSlot slot;
                slot.parameter = xml_tools::GetRequiredAttributeText(sample, "param");
                if (const rapidxml::xml_attribute<>* preview = sample->first_attribute("preview"))
                    slot.preview = std::atoi(preview->value());
                slots.push_back(slot);
            }
        if (!slots.empty())
            return slots;
    }
    if (!matched && UsesSamples(instrument))
    {
        QUILVANE_LOG_AT(kSampleCategory, CLog::kError, "GetSampleHelper", "The instrument ", instrumentName,
                        " has samples but no samplesmanager node defined in SamplesParameters.xml");
        return std::nullopt;
    }
    return std::vector<SampleSlot>{};
}

std::string CheckPresetSamples(PresetData& preset, bool& changed, const SampleCheckFolders& folders)
{
    changed = false;
    const std::uint32_t instrument = static_cast<std::uint32_t>(preset.id.instrumentIndex);
    const std::optional<std::vector<SampleSlot>> slots = GetSampleHelper(folders.workingCopyRoot, instrument);
    if (!slots || slots->empty())
        return {};
    const std::string catalogId = InstrumentCatalog::GetEntry(instrument).id;
    const std::string displayName = InstrumentCatalog::GetDisplayName(instrument, true);
    const std::string instrumentFolder = folders.workingCopyRoot + "/" + catalogId;
    const std::string factoryFolder = instrumentFolder + "/data/sample/" + displayName + "/";
    const std::string installedFolder =
        stlutils::GetParentPath(folders.resourcesFolder) + "/sample/" + displayName + "/";
    std::error_code error;
    if (!fs::is_directory(instrumentFolder, error) || !fs::is_directory(factoryFolder, error))
        return {};

    const std::string& name = preset.id.name;
    std::string report;
    for (const SampleSlot& slot : *slots)
    {
        const auto stored = preset.textValues.find(slot.parameter);
        if (stored == preset.textValues.end())
            continue;
        const std::string path = ISamplesManager::SamplePathFromBytes(stored->second);
        if (path.empty())
            continue;
        if (slot.preview == 1)
        {
            CLog::LogParts(kSampleCategory, CLog::kWarning, "Preview slot not empty for preset ", name, " : removing ",
                           path, " from slot.");
            stored->second = ISamplesManager::SampleBytesFromPath({});
            changed = true;
            continue;
        }
        const std::string target = factoryFolder + path;
        // A path that climbs out of the working copy's samples is never looked up nor written.
        if (!PathResolvesInside(target, factoryFolder))
        {
            report += "Sample " + path + " lies outside the Factory samples folder for preset " + name + "\n";
            continue;
        }
        if (fs::exists(target, error))
            continue;
        if (IsFactorySample(path))
        {
            const std::string source = installedFolder + path;
            if (!fs::exists(source, error))
                report += "Missing Factory Sample : " + source + " not existing for preset " + name + "\n";
            else if (!PathResolvesInside(source, installedFolder))
                report +=
                    "Factory Sample : " + source + " lies outside the installed samples for preset " + name + "\n";
            else
                CopyFactorySample(path, source, target, name, catalogId);
            continue;
        }
        const std::optional<fs::path> found = FindByFileName(factoryFolder, fs::path(path).filename().string());
        if (!found)
        {
            report += "User Sample in preset : " + name + " not found in Factory : " + path + "\n";
            continue;
        }
        std::string relative = found->string();
        relative.erase(relative.find(factoryFolder), factoryFolder.size());
        const std::string installed = installedFolder + path;
        if (!fs::exists(installed, error))
            report += "Fail to find non Factory sample : " + installed + " for preset " + name + "\n";
        else if (fs::file_size(installed) != fs::file_size(*found))
        {
            report +=
                "Sample " + path + " found but file not corresponding to the one in Factory for preset " + name + "\n";
            continue;
        }
        CLog::LogParts(kSampleCategory, CLog::kNotice, "Found User sample in Factory for preset ", name,
                       ", changing path : ", path, " to ", relative);
        stored->second = ISamplesManager::SampleBytesFromPath(relative);
        changed = true;
    }
    if (!report.empty())
        CLog::LogParts(kSampleCategory, CLog::kError, report);
    return report;
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
