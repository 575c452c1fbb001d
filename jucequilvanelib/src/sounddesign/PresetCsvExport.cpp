// The preset CSV tables: the presets selected in the result list side by side,
// every value of each, or in comparison mode only what differs.

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "Preset/ISamplesManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <boost/filesystem/path.hpp>

#include <cctype>
#include <cstring>
#include <fstream>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string YesNo(bool value)
{
    return value ? "Yes" : "No";
}

std::string InstrumentText(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(InstrumentCatalog::kRowCount))
        return {};
    const auto& aliases = InstrumentCatalog::ShortNames();
    const auto alias = aliases.find(static_cast<std::uint32_t>(index));
    return alias != aliases.end() ? alias->second : InstrumentCatalog::GetName(static_cast<std::uint32_t>(index));
}

std::string VariationText(const PresetDataId& id)
{
    const auto& table = InstrumentCatalog::Variations();
    const auto entry = table.find(static_cast<std::uint32_t>(id.instrumentIndex));
    if (entry == table.end() || id.variationIndex < 0 ||
        static_cast<std::size_t>(id.variationIndex) >= entry->second.names.size())
        return {};
    return entry->second.names[static_cast<std::size_t>(id.variationIndex)];
}

/** The name of a value as the part's column shows it; none when the value is not the part's. */
std::optional<std::string> NameInPart(const std::string& name, std::int32_t part, bool multi,
                                      const std::string& prefix1, const std::string& prefix2)
{
    if (part == 0)
    {
        if (multi && (StartsWith(name, prefix1) || StartsWith(name, prefix2)))
            return std::nullopt;
        return name;
    }
    const std::string& prefix = part == 1 ? prefix1 : prefix2;
    if (!StartsWith(name, prefix))
        return std::nullopt;
    return name.substr(prefix.size());
}
} // namespace

void SoundDesignerModeController::FillPresetSection(const PresetColumn& column, PresetSection& section,
                                                    const PresetDataId& id, std::int32_t part)
{
    const std::size_t at = column.position;
    section.names.push_back(id.name);
    std::string products;
    for (const std::int32_t product : id.productIds)
        products += (products.empty() ? "" : ", ") + std::to_string(product);
    const std::pair<const char*, std::string> info[] = {
        {"Bank", id.packName},
        {"Instrument", InstrumentText(id.instrumentIndex)},
        {"Version", id.instrumentVersion},
        {"Variation", VariationText(id)},
        {"Sound Designer", id.soundDesigner},
        {"Factory", YesNo(id.isFactory)},
        {"Favorite", YesNo(id.isFavorite)},
        {"Mode", id.mode == 0 ? "Single" : "Multi"},
        {"Comment", id.comment},
        {"Timestamp", std::to_string(id.lastSaveTime)},
        {"Store Product Id", products},
    };
    for (const auto& [key, value] : info)
        PresetSection::SetCell(at, section.info, std::string(key), value);

    for (const auto& [key, value] : id.SyncedMetadata())
    {
        if (key != "Characteristics")
        {
            PresetSection::SetCell(at, section.metadata, key, value);
            continue;
        }
        std::size_t start = 0;
        while (start <= value.size())
        {
            const std::size_t end = std::min(value.find(';', start), value.size());
            const std::string item = value.substr(start, end - start);
            start = end + 1;
            if (item.empty())
                continue;
            const std::size_t comma = item.find(',');
            if (comma == std::string::npos)
                PresetSection::SetCell(at, section.metadata, item, std::string());
            else
                PresetSection::SetCell(at, section.metadata, item.substr(0, comma), item.substr(comma + 1));
        }
    }

    const std::string prefix1 = InstrumentCatalog::GetSlotParamPrefix(1, 60).first;
    const std::string prefix2 = InstrumentCatalog::GetSlotParamPrefix(2, 60).first;
    const std::uint32_t instrument = static_cast<std::uint32_t>(std::max(id.instrumentIndex, 0));
    for (const auto& [name, value] : column.preset.values)
        if (const std::optional<std::string> shortName = NameInPart(name, part, column.multi, prefix1, prefix2))
        {
            const auto [display, text] = mPresetManager.GetParameterDisplayTexts(instrument, *shortName, value);
            PresetSection::SetCell(at, section.parameters, DisplayKey(display, *shortName), text);
        }
    for (const auto& [name, bytes] : column.preset.textValues)
        if (const std::optional<std::string> shortName = NameInPart(name, part, column.multi, prefix1, prefix2))
        {
            const std::string display = mPresetManager.GetParameterDisplayNameByName(instrument, *shortName);
            PresetSection::SetCell(at, section.dataParameters, DisplayKey(display, name),
                                   RenderDataParameterValue(*shortName, bytes));
        }
}

std::string SoundDesignerModeController::RenderDataParameterValue(const std::string& name, const std::string& bytes)
{
    if (StartsWith(name, "__Mapped") || StartsWith(name, "__HW_Mapped") ||
        (StartsWith(name, "Macro") && name.find("Mapped") != std::string::npos))
    {
        unsigned char raw[4] = {0, 0, 0, 0};
        std::memcpy(raw, bytes.data(), std::min<std::size_t>(bytes.size(), 4));
        const std::uint32_t number = static_cast<std::uint32_t>(raw[0]) | (static_cast<std::uint32_t>(raw[1]) << 8) |
                                     (static_cast<std::uint32_t>(raw[2]) << 16) |
                                     (static_cast<std::uint32_t>(raw[3]) << 24);
        if (static_cast<std::int32_t>(number) == -1)
            return "None";
        const std::string parameter = mPresetManager.GetParameterName(number);
        return parameter.empty() ? std::to_string(number) : parameter;
    }
    if (name.find("SampleObject") != std::string::npos)
    {
        // Samples are kept as plain path text: the record's two numbers are not stored.
        const std::string path = ISamplesManager::SamplePathFromBytes(bytes);
        return path.empty() ? std::string("AudioSample()") : "AudioSample(\"" + path + "\", 0, 0)";
    }
    bool readable = true;
    for (const char c : bytes)
    {
        const int byte = static_cast<unsigned char>(c);
        if (byte != 0 && (byte >= 128 || (!std::isprint(byte) && !std::isspace(byte))))
            readable = false;
    }
    if (!readable)
    {
        static constexpr const char* kDigits = "0123456789abcdef";
        std::string dump = "(hexdump) ";
        for (const char c : bytes)
        {
            const auto byte = static_cast<unsigned char>(c);
            dump += kDigits[byte >> 4];
            dump += kDigits[byte & 15];
        }
        return dump;
    }
    std::string text;
    bool pendingBlank = false;
    for (const char c : bytes)
    {
        if (c == '\0')
        {
            pendingBlank = !text.empty() || pendingBlank;
            continue;
        }
        if (pendingBlank)
            text += ' ';
        pendingBlank = false;
        text += c;
    }
    return text;
}

void SoundDesignerModeController::ExportPresetsToCsv(const std::string& path, std::int32_t mode)
{
    SetStatus("Exporting to CSV...", StatusKind::Info);
    PresetBrowserController& browser = RequireBrowserController();
    std::vector<std::string> paths;
    bool noView = false;
    // The rows and the selection belong to the message thread: the job works on a copy.
    if (!WithMessageThreadLock([&] {
            if (browser.View().GetBrowserView() == nullptr)
                noView = true;
            else
                paths = browser.Stepping().GetPresetPathsFromRows(browser.View().GetSelectedRows());
        }))
        return;
    if (noView)
    {
        SetStatus("Unable to get presets from the result list selection", StatusKind::Error);
        return;
    }
    const bool comparison = mode != 0;
    if (comparison && paths.size() < 2)
    {
        SetStatus("Need to select at least 2 presets in the result list.", StatusKind::Error);
        return;
    }
    if (!comparison && paths.empty())
    {
        SetStatus("Need to select at least 1 preset in the result list.", StatusKind::Error);
        return;
    }

    PresetSection multiSection;
    PresetSection part1;
    PresetSection part2;
    std::vector<std::string> names;
    std::vector<std::string> unreadable;
    bool anyMulti = false;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        PresetData preset;
        if (!ReadPresetFile(preset, paths[i], 2))
        {
            unreadable.push_back(boost::filesystem::path(paths[i]).filename().string());
            continue;
        }
        names.push_back(preset.id.name);
        const bool multi = preset.id.instrumentIndex == 1 || preset.id.instrumentIndex == 60;
        const PresetColumn column{i, preset, multi};
        if (!multi)
        {
            FillPresetSection(column, part1, preset.id, 0);
            continue;
        }
        anyMulti = true;
        // The parts' display texts come from their instruments' parameter descriptions.
        for (const PresetDataId& part : preset.parts)
            if (part.instrumentIndex != 0)
                mPresetManager.LoadInstrumentParameters(part.instrumentIndex);
        FillPresetSection(column, multiSection, preset.id, 0);
        if (!preset.parts.empty() && preset.parts[0].instrumentIndex != 0)
            FillPresetSection(column, part1, preset.parts[0], 1);
        if (preset.parts.size() > 1 && preset.parts[1].instrumentIndex != 0)
            FillPresetSection(column, part2, preset.parts[1], 2);
    }
    if (!unreadable.empty())
    {
        std::string files;
        for (const std::string& file : unreadable)
            files += (files.empty() ? "" : ", ") + file;
        SetStatus("Failed to read " + files, StatusKind::Error);
        return;
    }
    const bool twoPresets = comparison && names.size() == 2;
    if (comparison)
        for (PresetSection* section : anyMulti ? std::vector<PresetSection*>{&multiSection, &part1, &part2}
                                               : std::vector<PresetSection*>{&part1})
            RemoveUnchangedRows(*section, names.size(), twoPresets);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto anyName = [](const PresetSection& section) {
        for (const std::string& name : section.names)
            if (!name.empty())
                return true;
        return false;
    };
    if (anyMulti)
    {
        out << "Preset,";
        for (std::size_t i = 0; i < names.size(); ++i)
            out << (i == 0 ? "" : ",") << QuoteCell(names[i]);
        out << "\n----------------\n";
        WritePresetSection(out, multiSection, "Patchwell Preset", twoPresets);
        if (anyName(part1))
        {
            out << "\n----------------\n";
            WritePresetSection(out, part1, "Part 1 Preset", twoPresets);
        }
        if (anyName(part2))
        {
            out << "\n----------------\n";
            WritePresetSection(out, part2, "Part 2 Preset", twoPresets);
        }
    }
    else
        WritePresetSection(out, part1, "Preset", twoPresets);
    out.close();
    // A file that could not be written is no success.
    if (!out)
        SetStatus("Error when trying to open file", StatusKind::Error);
    else
        SetStatus("Export done", StatusKind::Success);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
