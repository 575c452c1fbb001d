#include "Preset/FactoryBankSource.h"

#include "NumberText.h"
#include "Preset/PresetManager.h"

#include "Params/ParameterDescriptors.h"

#include "InstrumentCatalog/SoundTaxonomy.h"

#include "CLog.h"
#include "CryptoHelpers.h"
#include "stlutils.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
namespace stdfs = std::filesystem;
using JuceQuilvaneLib::PresetData;

std::string Trimmed(const std::string& text)
{
    return stlutils::Trim(text, " \t\r");
}

/** The comma-separated words of a list. */
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        const std::string word =
            Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!word.empty())
            words.push_back(word);
        if (comma == std::string::npos)
            return words;
        start = comma + 1;
    }
}

[[noreturn]] void Fault(const std::string& path, std::size_t line, const std::string& what)
{
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

bool Contains(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

/** Reads a "name = value" line (a normalised number) into the values; the name. */
std::string ReadValueLine(const std::string& path, std::size_t line, const std::string& text,
                          std::map<std::string, float>& values)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        Fault(path, line, "a value line needs \"name = value\"");
    const std::string name = Trimmed(text.substr(0, equals));
    const std::string value = Trimmed(text.substr(equals + 1));
    char* end = nullptr;
    const float number = Quilvane::ParseFloat(value.c_str(), &end);
    if (name.empty() || value.empty() || end == nullptr || *end != '\0' || number < 0.0f || number > 1.0f)
        Fault(path, line, "\"" + value + "\" is no normalised value");
    values[name] = number;
    return name;
}
} // namespace

PresetData DefaultPresetValues(const ParameterDescriptors& set)
{
    PresetData defaults;
    const auto add = [&defaults](const ParameterDescriptor& descriptor) {
        // What an instance saves of itself and a load applies.
        if (!descriptor.HasFlag(ParameterDescriptor::kSavedInPreset) ||
            !descriptor.HasFlag(ParameterDescriptor::kSavedInState) ||
            descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad) || descriptor.mIsMidiCCHelper ||
            descriptor.mName.empty())
            return;
        const ParamValue& value = descriptor.mDefaultValue;
        if (value.IsFloat())
            defaults.values[descriptor.mName] = value.GetFloat();
        else
            defaults.textValues[descriptor.mName] =
                std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
    };
    for (const ParameterDescriptor& descriptor : set.mVstParamDescriptors)
        add(descriptor);
    for (const ParameterDescriptor& descriptor : set.mInternalParamDescriptors)
        add(descriptor);
    return defaults;
}

PresetData FactoryBankBase(const std::string& bankFolder, const ParameterDescriptors& set)
{
    PresetData base = DefaultPresetValues(set);
    const std::string path = (stdfs::path(bankFolder) / kBankEngineDrivenFile).string();
    std::ifstream in(path);
    if (!in.is_open())
        throw std::runtime_error(path + ": cannot be opened");
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
    {
        const std::string name = Trimmed(line);
        if (name.empty() || name[0] == '#')
            continue;
        if (base.values.erase(name) == 0 && base.textValues.erase(name) == 0)
            Fault(path, number, "\"" + name + "\" is no preset parameter of the contents");
    }
    return base;
}

void CompleteFactoryPreset(PresetData& preset, const PresetData& base, const ParameterDescriptors& set)
{
    const PresetData every = DefaultPresetValues(set);
    for (const auto& [name, value] : preset.values)
        if (every.values.count(name) == 0)
            throw std::runtime_error(preset.id.name + ": \"" + name + "\" is no preset parameter of the contents");
    for (const auto& [name, text] : preset.textValues)
        if (every.textValues.count(name) == 0)
            throw std::runtime_error(preset.id.name + ": \"" + name + "\" is no preset parameter of the contents");
    // insert keeps what the preset gives.
    preset.values.insert(base.values.begin(), base.values.end());
    preset.textValues.insert(base.textValues.begin(), base.textValues.end());
}

PresetData ReadFactoryPresetSource(const std::string& path)
{
    std::ifstream in(path);
    if (!in.is_open())
        throw std::runtime_error(path + ": cannot be opened");
    PresetData preset;
    preset.id.isFactory = true;
    preset.id.instrumentIndex = static_cast<std::int32_t>(kFactoryBankInstrument);
    preset.id.instrumentVersion = "2.0";
    preset.id.legacyType = "";
    const auto& family = JuceQuilvaneLib::SoundTaxonomy::InstrumentDescriptors();
    const std::map<std::string, std::string> groups = {
        {"styles", "Styles"}, {"genres", "Genres"}, {"characteristics", "Characteristics"}};
    bool inValues = false;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
    {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (inValues)
        {
            ReadValueLine(path, number, text, preset.values);
            continue;
        }
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            Fault(path, number, "a line needs \"key: value\"");
        const std::string key = Trimmed(text.substr(0, colon));
        const std::string value = Trimmed(text.substr(colon + 1));
        if (key == "values")
            inValues = true;
        else if (key == "name")
            preset.id.name = value;
        else if (key == "pack")
            preset.id.packName = value;
        else if (key == "type")
            preset.id.type = value;
        else if (key == "subtype")
            preset.id.subtype = value;
        else if (key == "designer")
            preset.id.soundDesigner = value;
        else if (key == "comment")
            preset.id.comment = value;
        else if (const auto group = groups.find(key); group != groups.end())
        {
            for (const std::string& word : Words(value))
            {
                if (!Contains(family.at(group->second), word))
                    Fault(path, number, "\"" + word + "\" is not among the " + group->second);
                JuceQuilvaneLib::AddCharacteristicToMap(preset.id.characteristics, group->second, word);
            }
        }
        else
            Fault(path, number, "unknown key \"" + key + "\"");
    }
    if (preset.id.name.empty() || preset.id.packName.empty() || preset.id.soundDesigner.empty())
        Fault(path, 0, "name, pack and designer are needed");
    const std::vector<std::string> subtypes =
        JuceQuilvaneLib::SoundTaxonomy::GetSubtypes(JuceQuilvaneLib::SoundFamily::Instrument, preset.id.type);
    if (subtypes.empty() || !Contains(subtypes, preset.id.subtype))
        Fault(path, 0, "\"" + preset.id.type + "\" / \"" + preset.id.subtype + "\" is no type and subtype");
    return preset;
}

std::size_t WriteFactoryBank(const std::string& bankFolder, const std::string& privateKeyPath,
                             const ParameterDescriptors& set, const std::string& outFolder)
{
    const std::string privateKey = stlutils::ReadFile(privateKeyPath);
    if (privateKey.empty())
        throw std::runtime_error(privateKeyPath + ": no private key");
    const PresetData base = FactoryBankBase(bankFolder, set);
    std::vector<stdfs::path> sources;
    for (const stdfs::directory_entry& entry : stdfs::recursive_directory_iterator(bankFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    for (const stdfs::path& source : sources)
    {
        PresetData preset = ReadFactoryPresetSource(source.string());
        CompleteFactoryPreset(preset, base, set);
        const std::vector<unsigned char> signature = CryptoHelpers::SignRsaSha1(privateKey, PresetSignedText(preset));
        if (signature.empty())
            throw std::runtime_error(source.string() + ": could not be signed");
        preset.id.metadata[kPresetSignatureKey] = CryptoHelpers::EncodeBase64(signature.data(), signature.size());
        const stdfs::path target = stdfs::path(outFolder) / preset.id.packName / preset.id.name;
        stdfs::create_directories(target.parent_path());
        if (!JuceQuilvaneLib::WritePresetFile(target.string(), preset))
            throw std::runtime_error(target.string() + ": could not be written");
    }
    return sources.size();
}

namespace
{
/** Copies every file below `from` to the same place below `to` where nothing is
    there yet; the number copied. A file that cannot be copied is logged and skipped.
    A file's place is its path below `from` as the walk spells it (a file that is a
    link is placed under its own name, not where it points), so no link is followed
    to find it and nothing lands outside `to`. */
std::size_t CopyMissingFiles(const stdfs::path& from, const stdfs::path& to, const char* category, const char* what)
{
    std::size_t copied = 0;
    std::error_code error;
    if (!stdfs::is_directory(from, error))
        return 0;
    for (stdfs::recursive_directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error))
    {
        if (!entry->is_regular_file(error))
            continue;
        const stdfs::path destination = to / entry->path().lexically_relative(from);
        // A user's file (or link) of that name stays.
        if (error || stdfs::symlink_status(destination, error).type() != stdfs::file_type::not_found)
            continue;
        error.clear();
        stdfs::create_directories(destination.parent_path(), error);
        std::error_code copyError;
        if (stdfs::copy_file(entry->path(), destination, stdfs::copy_options::skip_existing, copyError))
            ++copied;
        else if (copyError)
            CLog::LogParts(category, CLog::kError, "Could not install the factory ", what, " ", destination.string(),
                           " : ", copyError.message());
    }
    return copied;
}
} // namespace

std::size_t InstallFactorySamples(const std::string& bankFolder, const std::string& samplesRoot)
{
    if (samplesRoot.empty())
        return 0;
    return CopyMissingFiles(bankFolder, stdfs::path(samplesRoot) / "Factory", "sample", "sample");
}

std::size_t InstallFactoryBank(const std::string& bankFolder, const std::string& presetsRoot)
{
    const std::size_t copied =
        CopyMissingFiles(bankFolder, stdfs::path(presetsRoot) / "Orvella" / "Factory", "preset", "preset");
    const stdfs::path featured = stdfs::path(bankFolder).parent_path() / kFeaturedListFile;
    const stdfs::path featuredTarget = stdfs::path(presetsRoot) / "Orvella" / kFeaturedListFile;
    std::error_code featuredError;
    if (stdfs::is_regular_file(featured, featuredError) && !stdfs::exists(featuredTarget, featuredError))
    {
        stdfs::create_directories(featuredTarget.parent_path(), featuredError);
        if (!stdfs::copy_file(featured, featuredTarget, stdfs::copy_options::skip_existing, featuredError) &&
            featuredError)
            CLog::LogParts("preset", CLog::kError, "Could not install the featured presets list ",
                           featuredTarget.string(), " : ", featuredError.message());
    }
    return copied;
}
} // namespace Quilvane::WrapperLib
