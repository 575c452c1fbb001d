#include "Preset/PresetCheckResults.h"
#include "Preset/PresetExport.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <boost/filesystem/path.hpp>

namespace Quilvane::JuceQuilvaneLib
{
PresetCheckResult::PresetCheckResult(std::int32_t issueCode, std::string text)
    : message(std::move(text)), code(issueCode)
{
}

PresetCheckResult& PresetCheckResultContainer::AddMessage(const std::int32_t& code, const std::string& message)
{
    std::vector<PresetCheckResult>& entries = mResults[code];
    entries.emplace_back(code, message);
    return entries.back();
}

PresetCheckResult& PresetCheckResultContainer::AddEntry(const std::int32_t& code, const std::string& message,
                                                        const PresetData& preset)
{
    PresetCheckResult& entry = AddMessage(code, message);
    const std::string folder =
        mRootFolder + "/" +
        InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(preset.id.instrumentIndex), true);
    const std::string path = PresetData::GetPresetFilePath(folder, preset.id, preset.id.isFactory).generic_string();
    entry.currentPath = path;
    entry.reportedPath = path;
    entry.preset = preset;
    return entry;
}

void PresetCheckResultContainer::MarkFixed(const PresetCheckResult& fixed)
{
    const auto own = mResults.find(fixed.code);
    if (own != mResults.end())
    {
        std::vector<PresetCheckResult>& entries = own->second;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        {
            if (entry->reportedPath != fixed.reportedPath)
                continue;
            entries.erase(entry);
            break;
        }
        if (entries.empty())
            mResults.erase(own);
    }
    for (auto& [code, entries] : mResults)
    {
        if (code == fixed.code)
            continue;
        for (PresetCheckResult& entry : entries)
        {
            if (entry.reportedPath != fixed.reportedPath)
                continue;
            entry.preset = fixed.preset;
            entry.currentPath = fixed.currentPath;
            entry.reportedPath = fixed.currentPath;
        }
    }
}

std::size_t PresetCheckResultContainer::Count(std::int32_t code) const
{
    const auto found = mResults.find(code);
    return found == mResults.end() ? 0 : found->second.size();
}
} // namespace Quilvane::JuceQuilvaneLib
