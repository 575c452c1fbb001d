// Small operations on preset records shared by the loaders, the browser and
// the state restore: version texts, the preset-player version stamp, the
// variation from a stored value, log summaries, file paths, the comparison
// of a written preset with its read-back copy and the slot-load preset.

#include "Preset/PresetData.h"

#include "Preset/IPresetManager.h"
#include "Preset/PresetLayerTables.h"

#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include "LogLocation.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kLogCategory = "preset";
/** The product version the preset-player fields carry. */
constexpr const char* kProductVersion = "2.0.2.6369";

/** The decimal integer at the start of the text (optional "-"); 0 without digits. */
std::int32_t LeadingInteger(const std::string& text)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-')
    {
        negative = true;
        ++at;
    }
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool SameIdentities(const std::vector<PresetDataId>& a, const std::vector<PresetDataId>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameIdentity(a[i], b[i]))
            return false;
    return true;
}
} // namespace

bool SameIdentity(const PresetDataId& a, const PresetDataId& b)
{
    return a.name == b.name && a.soundDesigner == b.soundDesigner && a.packName == b.packName && a.artist == b.artist &&
           a.type == b.type && a.subtype == b.subtype && a.instrumentIndex == b.instrumentIndex &&
           a.isFavorite == b.isFavorite && a.characteristics == b.characteristics && a.comment == b.comment &&
           a.isFactory == b.isFactory && a.lastSaveTime == b.lastSaveTime &&
           a.instrumentVersion == b.instrumentVersion && a.flagA == b.flagA && a.flagB == b.flagB &&
           a.flagC == b.flagC && a.mode == b.mode;
}

std::pair<std::int32_t, std::int32_t> PresetData::ParseVersionString(const std::string& text)
{
    const std::size_t dot = text.find('.');
    if (text.empty() || dot == std::string::npos)
        return {0, 0};
    const std::pair<std::int32_t, std::int32_t> version{LeadingInteger(text.substr(0, dot)),
                                                        LeadingInteger(text.substr(dot + 1))};
    if (version.first == 0 && version.second == 0)
        QUILVANE_LOG_AT(kLogCategory, CLog::kWarning, "operator()", "Invalid version string : ", text);
    return version;
}

void PresetData::StampPwVersion(std::int32_t catalogIndex, PresetDataId& id, bool alsoLast)
{
    if (catalogIndex != 60)
        return;
    if (id.isFactory && id.pwVersionFirst.empty())
        id.pwVersionFirst = kProductVersion;
    if (alsoLast)
        id.pwVersionLast = kProductVersion;
}

bool PresetData::SetVariationIndexFromParameter(PresetData& record, std::int32_t target)
{
    const std::uint32_t instrument = target == 1   ? record.id.instrumentPart1
                                     : target == 2 ? record.id.instrumentPart2
                                                   : static_cast<std::uint32_t>(record.id.instrumentIndex);
    const auto& table = InstrumentVariationTable();
    const auto entry = table.find(instrument);
    if (entry == table.end())
        return true;
    const std::string key =
        (target == 0 ? std::string() : "_Slot" + std::to_string(target) + "_") + entry->second.parameterName;
    const auto stored = record.values.find(key);
    if (stored == record.values.end())
        return false;
    const auto count = static_cast<std::int32_t>(entry->second.names.size());
    std::int32_t index = 0;
    if (count > 0)
    {
        const float scaled = static_cast<float>(count) * stored->second;
        index = std::isfinite(scaled) ? static_cast<std::int32_t>(std::max(-1.0f, std::min(scaled, 1e6f))) : 0;
        index = std::max(0, std::min(index, count - 1));
    }
    if (target == 0)
    {
        record.id.variationIndex = index;
        return true;
    }
    // A preset without the target's part sets only the identity's field.
    const auto part = static_cast<std::size_t>(target - 1);
    (target == 1 ? record.id.instrumentPart1VariationIdx : record.id.instrumentPart2VariationIdx) = index;
    if (part >= record.parts.size())
        return false;
    record.parts[part].variationIndex = index;
    return true;
}

std::string GetIdentitySummary(const PresetDataId& id)
{
    std::string text = "p : " + id.name + " sd : " + id.soundDesigner + " pk : " + id.packName + " i : ";
    if (id.instrumentIndex >= 0 && id.instrumentIndex < 105)
        text += InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(id.instrumentIndex), false);
    text += " " + std::to_string(id.variationIndex) + " t : " + id.type + " st : " + id.subtype +
            " m : " + (id.mode == 0 ? "Single" : "Multi") + " c : [";
    for (const auto& [kind, names] : id.characteristics)
    {
        text += " [" + kind + ", ";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : ", ") + names[i];
        text += "] ";
    }
    text += std::string("] (") + (id.isFactory ? "Factory" : "User") + ")";
    return text;
}

std::vector<std::pair<std::string, std::string>> GetPresetInfoMap(const PresetDataId& id, bool modified)
{
    std::vector<std::pair<std::string, std::string>> info{
        {"path", PresetData::GetPresetRelativePath(id).generic_string()}};
    if (!id.isFactory)
    {
        info.emplace_back("preset_name", id.name);
        info.emplace_back("type_name", id.type);
        info.emplace_back("instrument_name",
                          id.instrumentIndex >= 0 && id.instrumentIndex < 105
                              ? InstrumentCatalog::GetName(static_cast<std::uint32_t>(id.instrumentIndex))
                              : std::string());
    }
    if (modified)
        info.emplace_back("preset_modified", "1");
    return info;
}

std::string PresetData::GetSummaryText(const PresetData& record)
{
    std::string text = GetIdentitySummary(record.id);
    for (const PresetDataId& part : record.parts)
        text += "\n Single - " + GetIdentitySummary(part);
    return text;
}

boost::filesystem::path PresetData::GetPresetFilePath(const boost::filesystem::path& root, const PresetDataId& id,
                                                      bool factory)
{
    return root / std::string(factory ? FactoryFolderName : UserFolderName) / id.packName / id.name;
}

boost::filesystem::path PresetData::GetPresetRelativePath(const PresetDataId& id)
{
    const std::string instrument =
        id.instrumentIndex >= 0
            ? InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(id.instrumentIndex), true)
            : std::string();
    return GetPresetFilePath(boost::filesystem::path(instrument), id, id.isFactory);
}

bool PresetData::PresetFileExists(const IPresetManager& manager, const PresetDataId& id)
{
    boost::system::error_code ignored;
    return boost::filesystem::exists(boost::filesystem::path(manager.GetPresetFolder()) / GetPresetRelativePath(id),
                                     ignored);
}

std::string StripNumericSuffix(const std::string& text)
{
    const std::size_t underscore = text.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == text.size())
        return text;
    for (std::size_t i = underscore + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return text;
    return text.substr(0, underscore);
}

bool PresetData::IsEquivalentTo(const PresetData& a, const PresetData& b)
{
    if (!SameIdentity(a.id, b.id) || a.values.size() != b.values.size())
        return false;
    for (auto left = a.values.begin(), right = b.values.begin(); left != a.values.end(); ++left, ++right)
    {
        const float difference = std::fabs(left->second - right->second);
        if (left->first == right->first && static_cast<double>(difference) < 1e-5)
            continue;
        if (CLog::GetInstance()->IsEnabled(kLogCategory, CLog::kInfo))
        {
            std::ostringstream line;
            line << "Preset are different " << left->first << " : " << left->second << " =/= " << right->first << " : "
                 << right->second;
            CLog::LogParts(kLogCategory, CLog::kInfo, line.str());
        }
        return false;
    }
    if (a.textValues != b.textValues || !SameIdentities(a.parts, b.parts) || a.subParts.size() != b.subParts.size())
        return false;
    for (std::size_t i = 0; i < a.subParts.size(); ++i)
        if (!SameIdentities(a.subParts[i], b.subParts[i]))
            return false;
    return true;
}

PresetData PresetData::ForSlotLoad(const PresetDataId& id, const PresetData& current, unsigned slot,
                                   unsigned catalogIndex)
{
    PresetData result;
    result.id = current.id;
    result.parts = current.parts;
    result.subParts = current.subParts;
    if (slot >= 1)
    {
        if (current.id.mode == 0)
        {
            result.id = id;
            result.id.instrumentPart1 = static_cast<std::uint32_t>(result.id.instrumentIndex);
            result.id.instVersionPart1 = result.id.instrumentVersion;
            result.id.instrumentIndex = 60;
            result.id.instrumentVersion = result.id.pwVersionLast;
            result.id.mode = 0;
        }
        result.parts.at(slot - 1) = id;
    }
    else
    {
        result.id = id;
        result.id.instrumentIndex = static_cast<std::int32_t>(catalogIndex);
        if (catalogIndex <= 60)
        {
            std::size_t partCount = result.parts.size();
            if (catalogIndex == 1 || catalogIndex == 7 || catalogIndex == 50 || catalogIndex == 60)
                partCount = 2;
            else if (catalogIndex == 13)
                partCount = 12;
            else if (catalogIndex == 26)
            {
                result.id.mode = 1;
                partCount = 10;
            }
            if (result.id.mode == 1)
            {
                result.parts.resize(partCount);
                if (catalogIndex != 60)
                    for (PresetDataId& part : result.parts)
                    {
                        part.mode = 0;
                        part.instrumentIndex = result.id.instrumentIndex;
                    }
            }
        }
    }
    result.id.fromState = false;
    result.id.loadMarker = 0;
    return result;
}
} // namespace Quilvane::JuceQuilvaneLib
