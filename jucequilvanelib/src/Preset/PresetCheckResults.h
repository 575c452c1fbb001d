#pragma once
// The findings of the sound designers' pack checks: one entry per broken rule,
// filed by issue code. A run fills an error and a warning container; the
// sound-designer mode shows them grouped by code, reports them and fixes some.

#include "Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** One broken rule of one preset. */
struct PresetCheckResult
{
    PresetCheckResult() = default;
    PresetCheckResult(std::int32_t issueCode, std::string text);

    /** The preset's file as last known; a fix that renames the file changes it. */
    std::string currentPath;
    /** The preset's file when the entry was made: the key by which a fix finds the entry. */
    std::string reportedPath;
    std::string message;
    /** The preset as it was when it broke the rule; blank for entries without a preset. */
    PresetData preset;
    std::int32_t code = 0;
};

/** The entries of a run by issue code, ascending; a code is present only while it has
    entries. A plain value: its owner serialises access and clears it before a run. */
class PresetCheckResultContainer
{
public:
    using Results = std::map<std::int32_t, std::vector<PresetCheckResult>>;

    /** Files an entry that carries a copy of the preset and its file path below the root
        folder (root, instrument display name, then Factory or User, pack and name). */
    PresetCheckResult& AddEntry(const std::int32_t& code, const std::string& message, const PresetData& preset);
    /** Files an entry without preset or paths. */
    PresetCheckResult& AddMessage(const std::int32_t& code, const std::string& message);
    /** After a fix of `fixed`: drops the first entry of its code with its reported path,
        and points the other codes' entries of that file at the fixed preset and path. */
    void MarkFixed(const PresetCheckResult& fixed);

    const Results& GetResults() const { return mResults; }
    bool IsEmpty() const { return mResults.empty(); }
    void Clear() { mResults.clear(); }
    /** The number of entries of a code. */
    std::size_t Count(std::int32_t code) const;

    void SetRootFolder(const std::string& folder) { mRootFolder = folder; }
    const std::string& GetRootFolder() const { return mRootFolder; }

private:
    Results mResults;
    std::string mRootFolder;
};
} // namespace Quilvane::JuceQuilvaneLib
